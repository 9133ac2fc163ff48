#!/usr/bin/env bash
# Runs the examples of a README, in order, in one scratch folder, as a user would type them:
# every line "$ COMMAND" of a fenced block, the built orbiform and wld first on the PATH, with
# no display and nothing on standard input. What a command prints (standard output and error
# together) must be the lines shown under it up to the next "$ " or the end of the block,
# blanks at the ends of lines aside; a command that fails must be followed by "$ echo $?",
# which shows its status. A fenced line that calls orbiform or wld without "$ " is an example
# that would escape this test, and fails it. A block whose opening names a file after its
# language ("```python sphere.py") is that file's text, written into the folder for the
# commands after it. Arguments: README, orbiform, wld, and optionally the build folder (its
# liborbiform installed into a scratch prefix that CMake and pkg-config find, its Python
# module on PYTHONPATH) and the python3 the module is built for, and the tree's picture tool.
set -uo pipefail
readme=$1 orbiform=$(realpath "$2") wld=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/run"
ln -s "$orbiform" "$scratch/bin/orbiform"
ln -s "$wld" "$scratch/bin/wld"
if [ $# -ge 5 ]; then
  build=$(realpath "$4")
  for component in library dev; do
    cmake --install "$build" --prefix "$scratch/prefix" --component "$component" >/dev/null
  done
  libdir=$(dirname "$(find "$scratch/prefix" -name 'liborbiform.so.1' | head -1)")
  export CMAKE_PREFIX_PATH="$scratch/prefix" PKG_CONFIG_PATH="$libdir/pkgconfig"
  export LD_LIBRARY_PATH="$libdir" PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1
  ln -s "$5" "$scratch/bin/python3"
fi
# The tree's own picture tool, for the test map the README's globe wears.
if [ $# -ge 6 ]; then
  ln -s "$(realpath "$6")" "$scratch/bin/orbiform-pictures"
fi
failures=0

fail() {
  echo "README line $1: $2" >&2
  failures=$((failures + 1))
}

without_trailing_blanks() {
  sed 's/[[:space:]]*$//'
}

# Runs the command given at README line $1 with the status of the one before it as $?, and
# compares its output with the lines shown under it.
status=0
command=""
expected=""
at=0
finish() {
  [ -n "$command" ] || return 0
  local shown got
  got=$(cd "$scratch/run" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$scratch/bin:$PATH" \
    bash -c "(exit $status); $command" </dev/null 2>&1)
  local ran=$?
  if [[ "$command" != "echo \$?" ]] && [ "$ran" -ne 0 ] && [ "$1" != "status shown" ]; then
    fail "$at" "'$command' ended with status $ran, and no '\$ echo \$?' follows it"
  fi
  shown=$(printf '%s' "$expected" | without_trailing_blanks)
  got=$(printf '%s\n' "$got" | without_trailing_blanks)
  if [ "$got" != "$shown" ]; then
    fail "$at" "'$command' printed what README does not show:"
    diff <(printf '%s\n' "$shown") <(printf '%s\n' "$got") | sed 's/^/    /' >&2
  fi
  status=$ran
  command=""
  expected=""
}

fenced=0
number=0
examples=0
file=""
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  if [[ "$line" == '```'* ]]; then
    finish ""
    fenced=$((1 - fenced))
    file=""
    if [ "$fenced" -eq 1 ] && [[ "$line" =~ ^\`\`\`[a-z+]+\ ([A-Za-z0-9._-]+)$ ]]; then
      file=${BASH_REMATCH[1]}
      : >"$scratch/run/$file"
    fi
    continue
  fi
  [ "$fenced" -eq 1 ] || continue
  if [ -n "$file" ]; then
    printf '%s\n' "$line" >>"$scratch/run/$file"
    continue
  fi
  if [[ "$line" == '$ '* ]]; then
    next=${line#\$ }
    finish "$([[ "$next" == "echo \$?" ]] && echo "status shown")"
    command=$next
    at=$number
    examples=$((examples + 1))
  elif [ -n "$command" ]; then
    expected+="$line"$'\n'
  elif [[ "$line" =~ ^(sudo[[:space:]]+)?(orbiform|wld)([[:space:]]|$) ]]; then
    fail "$number" "an example without '\$ ', which this test cannot run: $line"
  fi
done <"$readme"
finish ""

if [ "$examples" -eq 0 ]; then
  fail "$number" "no example found"
fi
[ "$failures" -eq 0 ] || exit 1
echo "every example of $(basename "$readme") ran as shown ($examples commands)"
