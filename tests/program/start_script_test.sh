#!/usr/bin/env bash
# scripts/start as a newcomer runs it, its set-up and build stood in for: standard output is
# the run's alone, the set-up's log goes to a file, and a failed set-up names that file on
# standard error and starts nothing. Argument: scripts/start.
set -uo pipefail
start=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# A checkout of scripts/start alone, whose set-up says what apt would, whose build does
# nothing, and whose program says it ran.
mkdir -p "$scratch/tree/scripts" "$scratch/tree/build/release/src" "$scratch/bin"
cp "$start" "$scratch/tree/scripts/start"
printf '#!/bin/sh\necho "apt: Reading package lists..."\necho "apt: warning" >&2\nexit "${SETUP_STATUS:-0}"\n' \
  >"$scratch/tree/scripts/setup"
printf '#!/bin/sh\necho "the run"\n' >"$scratch/tree/build/release/src/orbiform"
printf '#!/bin/sh\necho "cmake: building"\n' >"$scratch/bin/cmake"
chmod +x "$scratch/tree/build/release/src/orbiform" "$scratch/bin/cmake"
log="$scratch/tree/build/setup.log"

run() {
  (cd "$scratch" && PATH="$scratch/bin:$PATH" bash tree/scripts/start >out 2>err)
}

run
status=$?
[ "$status" -eq 0 ] || fail "a set-up that works: status $status"
[ "$(cat "$scratch/out")" = "the run" ] || fail "standard output holds more than the run: $(cat "$scratch/out")"
grep -q "apt: Reading package lists" "$log" || fail "the set-up's log is not in $log"
grep -q "apt: warning" "$log" || fail "the set-up's errors are not in $log"
if grep -q "apt:" "$scratch/err"; then fail "a set-up that works printed its log"; fi

SETUP_STATUS=100 run
status=$?
[ "$status" -ne 0 ] || fail "a failed set-up ended with status 0"
[ ! -s "$scratch/out" ] || fail "a failed set-up printed on standard output: $(cat "$scratch/out")"
grep -q "$log" "$scratch/err" || fail "a failed set-up does not name its log: $(cat "$scratch/err")"
if grep -q "the run" "$scratch/out"; then fail "the program ran after a failed set-up"; fi

[ "$failures" -eq 0 ] && echo "scripts/start: the run alone on standard output, the set-up's log in its file"
exit "$failures"
