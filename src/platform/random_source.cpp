// The random source is header-only; this file keeps the build list stable.
