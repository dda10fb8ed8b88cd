#!/usr/bin/env bash
# Sets up a fresh machine, builds the native tree and both Windows trees, and
# runs every test: natively, and the x86_64 and i686 Windows programs under
# Wine; then builds the release packages into dist/ and installs and runs them.
# scripts/setup.sh is the one step that changes the machine; the release
# check installs and removes the .deb. Every script is run with bash, so that
# one that has lost its run bit fails or runs, never is left out.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."

echo "== setup: changes the machine (scripts/setup.sh): Debian packages and apt"
echo "   sources, i386 programs through qemu (binfmt_misc), zlib1.dll in Wine's"
echo "   folders, locales, the Windows libraries' cache in /var/cache"
bash scripts/setup.sh

jobs=$(nproc)
for preset in native windows-x64 windows-i686; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# With the Python package's tests (python.pytest, again on NumPy alone as
# python.pytest_pure, and python.package: pip into a fresh venv, a wheel,
# mypy) and the layout check (style.clang_format) in the same summary.
echo "== native tests"
ctest --preset native -j "$jobs"

echo "== core tests again on an emulated processor without AVX-512 (a minute or two)"
bash scripts/emulated-cpu-tests.sh build/native

echo "== korvane-convert --whole over more than 4 GiB of samples (a minute or two)"
build/native/tests/korvane_whole_file_tests

echo "== core tests, x86_64 Windows build under Wine"
bash scripts/wine-run.sh build/windows-x64/tests/korvane_tests.exe

echo "== sanitizers"
bash scripts/sanitize.sh

echo "== fuzzing"
bash scripts/fuzz.sh "${KORVANE_FUZZ_SECONDS:-60}"

# With the i686 build: its Korvane.exe converts the demo through the dialogs
# too, checked against the native converter's table.
echo "== Windows program tests under Wine"
bash tests/windows/run_wine_tests.sh build/windows-x64 build/windows-i686 build/native

# The shipped build is the 32-bit one: its core suite, and its
# korvane-convert's tables against the native build's, byte for byte, up to
# one of over 4 GiB (KORVANE_LARGE_SAMPLE_BYTES=0 leaves that one out).
echo "== core tests, i686 Windows build under Wine"
bash scripts/wine-run.sh build/windows-i686/tests/korvane_tests.exe
echo "== tables of the i686 korvane-convert against the native build's"
bash tests/windows/compare_tables.sh build/native build/windows-i686 "${KORVANE_LARGE_SAMPLE_BYTES:-268435456}"

echo "== file names under Wine: code pages 1252 and 936, x86_64 and (fewer) i686"
bash tests/windows/file_names.sh build/native build/windows-x64 build/windows-i686

# Every format of korvane-convert.exe against the native build's: x86_64 on
# the demo and 10 million samples, i686 (the shipped build) on the demo.
echo "== formats of the x86_64 korvane-convert.exe against the native build's"
bash tests/windows/compare_formats.sh build/native build/windows-x64 10000000
echo "== formats of the i686 korvane-convert.exe against the native build's (the demo)"
bash tests/windows/compare_formats.sh build/native build/windows-i686 0

echo "== release"
bash scripts/release.sh
echo "== release check: installs the .deb with apt-get, converts with it, removes it"
bash scripts/check-release.sh
