#!/usr/bin/env bash
# Checks the bash completion of korvane-convert as bash-completion loads it:
# each case completes one command line in a folder of sample files and
# compares the offered words. The options offered for "-" and the formats
# offered for -f must be the ones --help names.
#   bash_completion_test.sh PATH/korvane-convert COMPLETION_FILE
# Exits 0 when every case passes, 1 otherwise, 77 without bash-completion.
set -uo pipefail

program=$(realpath "$1")
completion=$(realpath "$2")
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
  echo "SKIP: bash-completion is not installed ($framework)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir tables "with space"
touch cap1.wfm cap2.wfm notes.txt picture.svg tables/old.csv tables/cap3.wfm

# The helpers work in a script too once loaded; the loader itself complains
# about the missing terminal, which does not matter here.
source "$framework" >/dev/null 2>&1
source "$completion"

failed=0
# complete WORD...: the sorted words offered for the last WORD, the cursor at
# its end. Words are as typed, quoting and all, the way bash passes them.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_LINE=${COMP_LINE// = /=}  # "--output=FILE" is three words, one on the line
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _korvane_convert korvane-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

check() {  # EXPECTED WORD...
  local expected=$1 offered
  shift
  offered=$(complete_words "$@")
  if [[ $offered == "$expected" ]]; then
    echo "PASS '$*' -> $offered"
  else
    echo "FAIL '$*' -> '$offered', expected '$expected'"
    failed=1
  fi
}

help_options=$("$program" --help | grep -oE '(^|[^[:alnum:]-])--?[A-Za-z][a-z-]*' |
  grep -oE -- '--?[A-Za-z][a-z-]*' | sort -u | tr '\n' ' ' | sed 's/ $//')

check "$help_options" korvane-convert -
check "--info" korvane-convert --i
check "--json" korvane-convert --info --j
check "cap1.wfm cap2.wfm tables with space" korvane-convert ""
check "cap1.wfm cap2.wfm" korvane-convert cap1.wfm c
check "tables/cap3.wfm" korvane-convert tables/
check "cap1.wfm cap2.wfm notes.txt picture.svg tables with space" korvane-convert -o ""
check "notes.txt" korvane-convert --output = n
check "tables with space" korvane-convert -d ""
check "picture.svg tables with space" korvane-convert --plot ""
# The formats offered for -f are the ones --help lists.
help_formats=$("$program" --help | sed -n '/^Formats (-f, --format FORMAT):$/,/^[^ F]/p' |
  grep -oE '^  [a-z0-9]+ ' | tr -d ' ' | sort | tr '\n' ' ' | sed 's/ $//')
check "$help_formats" korvane-convert -f ""
check "sr" korvane-convert --format = s
check "" korvane-convert --version ""
exit $failed
