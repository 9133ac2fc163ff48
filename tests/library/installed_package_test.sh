#!/usr/bin/env bash
# Builds a program against liborbiform as installed, the way a user outside the tree would:
# through the CMake package and through pkg-config, and runs both. Arguments: the build folder
# to install from, or "system" for what the packages installed under /usr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$1" != "system" ]; then
  for component in library dev; do
    cmake --install "$1" --prefix "$scratch/prefix" --component "$component" >/dev/null
  done
  libdir=$(dirname "$(find "$scratch/prefix" -name 'liborbiform.so.1' | head -1)")
  export CMAKE_PREFIX_PATH="$scratch/prefix"
  export PKG_CONFIG_PATH="$libdir/pkgconfig"
  export LD_LIBRARY_PATH="$libdir"
fi
expected="counts 1986 2048
streamed 1986 2048
checked sound
refused: lines of latitude must be a whole number, 1 or more; 15.5 was given"

cmake -S "$here/consumer" -B "$scratch/cmake" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
got=$("$scratch/cmake/consumer" "$scratch/by-cmake.glb")
[ "$got" = "$expected" ] || { echo "the CMake package's build said: $got" >&2; exit 1; }

# shellcheck disable=SC2046
c++ -o "$scratch/by-pkg-config" "$here/consumer/consumer.cpp" $(pkg-config --cflags --libs orbiform)
got=$("$scratch/by-pkg-config" "$scratch/by-pkg-config.glb")
[ "$got" = "$expected" ] || { echo "the pkg-config build said: $got" >&2; exit 1; }
cmp "$scratch/by-cmake.glb" "$scratch/by-pkg-config.glb"
echo "installed_package_test: built and ran against liborbiform by its CMake package and pkg-config"
