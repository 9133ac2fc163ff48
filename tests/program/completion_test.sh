#!/usr/bin/env bash
# The bash completion of both programs, run as bash runs it: each line typed, what is offered,
# with "=" a word break (bash's default) and without; and every option the programs' --help
# names is one that completion offers. Arguments: the completion file, orbiform, wld.
set -uo pipefail
completion=$1 orbiform=$2 wld=$3
# shellcheck source=/dev/null
source "$completion"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" && touch a.wld
failures=0

# Completes LINE (the cursor at its end) with the given word breaks; prints the offers.
offers() {
  local breaks=$1 line=$2
  COMP_WORDBREAKS=$breaks
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" 2>/dev/null
  echo "${COMPREPLY[*]}"
}

expect() {
  local breaks=$1 line=$2 wanted=$3
  local got
  got=$(offers "$breaks" "$line")
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: '$line' (breaks '$breaks'): offered '$got', expected '$wanted'"
    failures=$((failures + 1))
  fi
}

split=$' \t\n"\'><=;|&(:'
whole=$' \t\n"\'><;|&(:'
expect "$split" "orbiform --ty" "--type="
expect "$split" "orbiform --type=" "1 2 3 4"
expect "$split" "orbiform --type 3" "3"
expect "$split" "orbiform --w" "--window"
expect "$split" "orbiform --te" "--terminal --text"
expect "$split" "orbiform --output=" "a.wld -"
expect "$split" "orbiform --output=-" "-"
expect "$split" "orbiform --output " "a.wld -"
expect "$split" "orbiform --precision=" ""
expect "$split" "orbiform --ra" "--radius="
expect "$split" "orbiform --radius " ""
expect "$split" "orbiform --to=" "wld obj ply stl glb gltf"
expect "$split" "orbiform --up " "y z"
expect "$split" "orbiform --zone=" "north south"
expect "$split" "orbiform --zone n" "north"
expect "$split" "orbiform --sector=" ""
expect "$split" "orbiform --cl" "--closed"
expect "$split" "orbiform --ce" "--centre= --center="
expect "$split" "wld " "check convert help"
expect "$split" "wld -" "--help --version -h -V"
expect "$split" "wld check --j" "--json"
expect "$split" "wld check --o" "--open"
expect "$split" "wld check --from=" "obj ply stl glb gltf wld"
expect "$split" "wld check --from p" "ply"
expect "$split" "wld check " "a.wld -"
expect "$split" "wld check --json a" "a.wld"
expect "$split" "wld convert --" "--normals --binary --triangles --up= --from= --to= --help --version"
expect "$split" "wld convert --to=g" "glb gltf"
expect "$split" "wld convert --to=" "obj ply stl glb gltf wld"
expect "$split" "wld convert --from=s" "stl"
# The same values as the format table's, which the help lists.
listed=$("$wld" --help | sed -n 's/^ *--to=FORMAT *\(.*\),.*$/\1/p' | sed 's/,//g; s/ or / /')
expect "$split" "wld convert --to=" "$listed"
# Every list of formats the completion offers holds the table's rows, in any order: a row
# added to the table fails here until the completion offers it too.
table=$(tr ' ' '\n' <<<"$listed" | sort | tr '\n' ' ')
for line in "wld convert --from=" "wld check --from=" "orbiform --to=" "orbiform --to "; do
  got=$(offers "$split" "$line" | tr ' ' '\n' | sort | tr '\n' ' ')
  if [[ $got != "$table" ]]; then
    echo "FAIL: '$line' offers '$got'; the format table holds '$table'"
    failures=$((failures + 1))
  fi
done
expect "$split" "wld convert --up=" "y z"
expect "$split" "wld convert --up " "y z"
expect "$split" "wld convert --up=y a.wld " "a.wld -"
expect "$whole" "orbiform --type=" "--type=1 --type=2 --type=3 --type=4"
expect "$whole" "orbiform --output=-" "--output=-"
expect "$whole" "wld convert --to=o" "--to=obj"
expect "$whole" "wld convert --from=p" "--from=ply"

# What each program's help names, offered for its command line.
offered=" $(offers "$split" "orbiform -") "
# The options each help lists, one a line: "  -h, --help", "      --type=TYPE".
listed() {
  sed -nE 's/^ +((-[a-zA-Z], )?--[a-z-]+).*/\1/p' | tr -d ',' | tr ' ' '\n' | sort -u
}
named=$("$orbiform" --help | listed)
[ "$(wc -w <<<"$named")" -gt 10 ] || { echo "FAIL: orbiform --help names no options"; exit 1; }
for option in $named; do
  if [[ $offered != *" $option "* && $offered != *" $option= "* ]]; then
    echo "FAIL: orbiform's help names $option, which completion does not offer"
    failures=$((failures + 1))
  fi
done
offered=" $(offers "$split" "wld -") $(offers "$split" "wld check --") $(offers "$split" "wld convert --") "
named=$("$wld" --help | listed)
[ "$(wc -w <<<"$named")" -gt 7 ] || { echo "FAIL: wld --help names no options"; exit 1; }
for option in $named; do
  if [[ $offered != *" $option "* && $offered != *" $option= "* ]]; then
    echo "FAIL: wld's help names $option, which completion does not offer"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
