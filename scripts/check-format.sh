#!/usr/bin/env bash
# Every C++ file of the tree laid out as Debian's clang-format 14 lays it out
# with the repository's .clang-format. Prints each file that drifts and the
# command that fixes them; exit status 1 when there is one.
# The files are git's (tracked, and new ones not ignored), else every C++ file
# outside build/ and dist/.
# Usage: scripts/check-format.sh [SOURCE_DIR]
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$source_dir"

clang_format=$(command -v clang-format-14 || true)
if [[ -z $clang_format ]]; then
  echo "check-format: clang-format-14 is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard \
    -- '*.cpp' '*.h' '*.inc' | sort -zu)
else
  mapfile -d '' files < <(find . \( -path ./build -o -path ./dist \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -printf '%P\0' | sort -z)
fi

drifting=()
for file in "${files[@]}"; do
  [[ -f $file ]] || continue  # deleted in the work tree, not yet in git
  if ! "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    drifting+=("$file")
  fi
done

if ((${#drifting[@]})); then
  echo "check-format: ${#drifting[@]} of ${#files[@]} C++ files drift from clang-format 14:"
  printf '  %s\n' "${drifting[@]}"
  echo "check-format: fix them with: clang-format-14 -i ${drifting[*]}"
  exit 1
fi
echo "check-format: all ${#files[@]} C++ files as clang-format 14 lays them out"
