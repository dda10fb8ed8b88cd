#!/usr/bin/env bash
# The core test suite once more on an emulated processor without the
# 512-bit registers (qemu-x86_64 -cpu Haswell-noTSX: AVX2, no AVX-512), so
# that production code takes the plain backends of the fast paths that this
# machine's processor would not choose, and the tests check them there. The
# tests of a wide twin this processor cannot run say so and skip, as on any
# such machine; the korvane-convert the tests start runs under the same
# processor model, through a wrapper they are given (KORVANE_CLI).
#   scripts/emulated-cpu-tests.sh [BUILD_DIR] [GTEST_FILTER]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/native}")
filter=${2:-}
# Less the features of a whole system that user-mode emulation has not,
# which qemu 7.2 would warn of on every start (on the converter's standard
# error, which the tests compare).
cpu=Haswell-noTSX,-pcid,-x2apic,-tsc-deadline,-invpcid
command -v qemu-x86_64 >/dev/null || { echo "emulated-cpu-tests: no qemu-x86_64 (scripts/setup.sh installs it)" >&2; exit 1; }

wrapper_dir=$(mktemp -d "${TMPDIR:-/tmp}/korvane-emulated.XXXXXX")
trap 'rm -rf "$wrapper_dir"' EXIT
cat >"$wrapper_dir/korvane-convert" <<EOF2
#!/bin/sh
exec qemu-x86_64 -cpu $cpu '$build/cli/korvane-convert' "\$@"
EOF2
chmod +x "$wrapper_dir/korvane-convert"

export KORVANE_CLI=$wrapper_dir/korvane-convert
qemu-x86_64 -cpu "$cpu" "$build/tests/korvane_tests" --gtest_brief=1 ${filter:+"--gtest_filter=$filter"}
