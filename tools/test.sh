#!/usr/bin/env bash
# Runs every test: the native build plain and under ASan+UBSan (the command
# line's end-to-end tests included), a bounded run of every fuzz target, and
# the Windows build's tests under Wine. Installs what it needs first.
# TOVANE_FUZZ_SECONDS sets the time per fuzz target (default 20, so that the
# whole run stays well under half an hour on two cores; fuzz longer by hand).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh test

jobs=$(nproc)
# One set of fixture volumes for the three build trees.
fixtures=$PWD/build/fixtures
step() { printf '\n== %s ==\n' "$*" >&2; }

step "native build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANE_WERROR=ON -DTOVANE_FIXTURE_DIR="$fixtures" >/dev/null
cmake --build build
step "native tests"
(cd build && ctest --output-on-failure -j "$jobs")

step "native build with ASan and UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVANE_SANITIZE=ON -DTOVANE_WERROR=ON -DTOVANE_FIXTURE_DIR="$fixtures" >/dev/null
cmake --build build-asan
step "native tests under ASan and UBSan"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/../tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs")

step "fuzzing: every target for ${TOVANE_FUZZ_SECONDS:-20} s"
FUZZ_JOBS=$jobs TOVANE_FIXTURE_DIR="$fixtures" tools/fuzz.sh "${TOVANE_FUZZ_SECONDS:-20}"

step "Windows build (mingw-w64)"
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DTOVANE_WERROR=ON -DTOVANE_FIXTURE_DIR="$fixtures" >/dev/null
cmake --build build-win
step "Windows tests under Wine"
(cd build-win && ctest --output-on-failure -j "$jobs")

step "all tests passed"
