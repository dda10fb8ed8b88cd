#!/usr/bin/env bash
# Runs one Windows console program under Wine in a fresh, throwaway prefix,
# and returns its exit status. A 32-bit program (PE32) gets Wine's 32-bit
# loader, a 64-bit one the 64-bit loader.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
loader=$("$here/wine-loader.sh" "$1")
prefix=$(mktemp -d /tmp/korvane-wine.XXXXXX)
cleanup() { WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$prefix"; }
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$loader" "$@"
