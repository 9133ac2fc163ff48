#!/usr/bin/env bash
# Installs the locked glTF validator into this folder (npm ci), from npm's cache when the
# registry cannot be reached. Where neither serves, it says so and the test is skipped (status
# 77), leaving the reason in not-installed for the validator's own test; under CI (CI=true)
# that is a failure.
set -uo pipefail
cd "$(dirname "$0")"
rm -f not-installed
if npm ping --fetch-timeout=10000 --fetch-retries=0 >/dev/null 2>&1; then
  exec npm ci --no-audit --no-fund --prefer-offline
fi
# No registry: what npm's cache holds may do.
if npm ci --offline --no-audit --no-fund >/dev/null 2>&1; then
  exit 0
fi
registry=$(npm config get registry 2>/dev/null || echo "of npm")
reason="the npm registry $registry cannot be reached, so the glTF validator cannot be installed"
echo "$reason" >not-installed
if [ "${CI:-}" = true ]; then
  echo "install_validator: $reason, and CI needs it" >&2
  exit 1
fi
echo "install_validator: $reason; its test is skipped" >&2
exit 77
