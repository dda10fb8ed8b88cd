#!/usr/bin/env bash
# Builds the release packages into dist/, each from a fresh build folder
# (build/release/...) without tests or benchmarks:
#   dist/korvane_<version>_<arch>.deb   korvane-convert, its manual page and
#                                       bash completion, for Debian
#   dist/Korvane-<version>-win32.zip    the 32-bit Korvane.exe,
#                                       KorvaneConvert.exe and
#                                       korvane-convert.exe, README, LICENSE,
#                                       THIRD-PARTY.md, the licences of the
#                                       libraries linked in, the relink kit
#   dist/Korvane-<version>-win64.zip    the same, 64-bit
# scripts/check-release.sh then installs and runs what is in dist/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."

jobs=${KORVANE_JOBS:-$(nproc)}
if [[ -n $(git status --porcelain --untracked-files=no 2>/dev/null) ]]; then
  echo "warning: the work tree has uncommitted changes; they go into the packages" >&2
fi

rm -rf build/release dist
mkdir -p dist

package() {  # NAME [CMAKE-ARGUMENTS...]
  local name=$1 dir=build/release/$1
  shift
  echo "== release: $name"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && cpack >/dev/null)
  find "$dir/packages" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \) -exec cp {} dist/ \;
}

package linux
package windows-i686 --toolchain cmake/toolchain-mingw-i686.cmake
package windows-x64 --toolchain cmake/toolchain-mingw-x86_64.cmake

echo "== release: dist/"
ls -l dist/
