#!/usr/bin/env bash
# Runs one Windows console program under the 64-bit Wine loader in a fresh,
# throwaway prefix, and returns its exit status.
set -euo pipefail
prefix=$(mktemp -d /tmp/korvane-wine.XXXXXX)
cleanup() { WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"; }
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 "$@"
