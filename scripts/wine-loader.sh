#!/usr/bin/env bash
# Prints the Wine loader for a Windows program: /usr/lib/wine/wine for a
# 32-bit one (machine i386 in its PE header), /usr/lib/wine/wine64 otherwise.
#   scripts/wine-loader.sh PROGRAM.exe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
# The PE header's offset is at 0x3c; its machine field follows "PE\0\0".
pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')
if [[ $machine == 014c ]]; then
  echo /usr/lib/wine/wine
else
  echo /usr/lib/wine/wine64
fi
