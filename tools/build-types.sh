#!/usr/bin/env bash
# tools/build-types.sh [OUTDIR]
#
# Builds everything (engines, commands, command line, tests, benchmarks)
# in each CMake build type with GCC and with clang, warnings as errors, and
# says which builds failed. Nothing is run. The trees go under OUTDIR
# (default build-types/).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh test
out=${1:-build-types}
failed=()
for compiler in gcc clang; do
  if [ "$compiler" = gcc ]; then cc=gcc cxx=g++; else cc=clang cxx=clang++; fi
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    tree=$out/$compiler-$type
    printf '== %s %s\n' "$compiler" "$type" >&2
    if ! CC=$cc CXX=$cxx cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DTOVANE_WERROR=ON \
        -DTOVANE_FIXTURE_DIR="$PWD/build/fixtures" >/dev/null || ! cmake --build "$tree" >"$tree.log" 2>&1; then
      failed+=("$compiler $type (see $tree.log)")
    fi
  done
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "every build type built with gcc and clang" >&2
