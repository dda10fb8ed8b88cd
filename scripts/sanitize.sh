#!/usr/bin/env bash
# Every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# unit suites (label unit: every gtest case, so every threaded one, and the
# converter they start) under ThreadSanitizer; the tsan test preset holds
# that filter.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in asan tsan; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
echo "== tests under ASan + UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan_suppressions.txt:print_suppressions=0 \
  ctest --preset asan -j "$jobs"
echo "== unit suites under TSan"
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs"
