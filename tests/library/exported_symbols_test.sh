#!/usr/bin/env bash
# liborbiform exports the public header's names and nothing of the rooms inside it: every
# dynamic symbol it defines is one of orbiform.h's calls, its exception types' type
# information and vtables, or a template instance of the standard library or its type
# information (GNU unique; a build without optimisation keeps more of them).
# Argument: the library.
set -euo pipefail
symbols=$(nm -DC --defined-only "$1" | cut -d' ' -f3-)
public='^(orbiform::(validate|counts|stream|fill|write|check)\(|(typeinfo|typeinfo name|vtable) for orbiform::(SettingsError|IoError|MalformedFile|Stopped|MeshSink)$|((typeinfo|typeinfo name|vtable) for )?std::)'
stray=$(grep -Ev "$public" <<<"$symbols" || true)
if [ -n "$stray" ]; then
  echo "liborbiform exports what its header does not name:" >&2
  echo "$stray" >&2
  exit 1
fi
grep -q '^orbiform::stream(' <<<"$symbols" || { echo "no orbiform::stream exported" >&2; exit 1; }
echo "exported_symbols_test: $(wc -l <<<"$symbols") symbols, each public"
