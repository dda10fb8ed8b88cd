#!/usr/bin/env bash
# Sets up a fresh machine, builds the native tree and both Windows trees, and
# runs every test: natively, and the x86_64 Windows programs under Wine; then
# builds the release packages into dist/ and installs and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)
for preset in native windows-x64 windows-i686; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

echo "== native tests"
ctest --preset native -j "$jobs"

echo "== core tests, x86_64 Windows build under Wine"
scripts/wine-run.sh build/windows-x64/tests/korvane_tests.exe

echo "== sanitizers"
scripts/sanitize.sh

echo "== fuzzing"
scripts/fuzz.sh "${KORVANE_FUZZ_SECONDS:-60}"

if [[ -x tests/windows/run_wine_tests.sh ]]; then
  echo "== Windows program tests under Wine"
  tests/windows/run_wine_tests.sh build/windows-x64 build/windows-i686
fi

echo "== release"
scripts/release.sh
scripts/check-release.sh
