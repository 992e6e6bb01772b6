#!/usr/bin/env bash
# tools/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the fuzzing tree (build-fuzz: clang, libFuzzer, ASan and UBSan) and
# runs every fuzz target (or the ones named) for SECONDS each (default 60).
# A crash, a property the target checks, a leak, a unit slower than 10 s or
# more than 2 GiB of memory is a finding: the input is kept under
# build-fuzz/findings/TARGET/ and the script fails.
#
# Starting inputs are made afresh by tovane_fuzz_seeds (from the test
# builders and, when they are there, the fixture volumes in
# $TOVANE_FIXTURE_DIR, default build/fixtures), plus the inputs of earlier
# findings under tests/hostile/inputs/TARGET/. What a run learns is kept in
# build-fuzz/corpus/TARGET/ for the next one.
#
# FUZZ_JOBS targets run side by side (default 2), each at low priority.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-2}
fixtures=${TOVANE_FIXTURE_DIR:-$root/build/fixtures}
tree=$root/build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVANE_FUZZ=ON -DTOVANE_WERROR=ON -DTOVANE_TESTS=OFF >/dev/null
nice cmake --build "$tree" -j "$jobs" >/dev/null

targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <"$tree/fuzz_targets.txt"

rm -rf "$tree/seeds"
if [ -d "$fixtures" ]; then
  "$tree/fuzz/tovane_fuzz_seeds" "$tree/seeds" "$fixtures" >/dev/null
else
  echo "fuzz: no fixture volumes in $fixtures; seeds from the builders only" >&2
  "$tree/fuzz/tovane_fuzz_seeds" "$tree/seeds" >/dev/null
fi
for t in "${targets[@]}"; do
  mkdir -p "$tree/seeds/$t" "$tree/corpus/$t" "$tree/findings/$t" "$tree/logs"
  if [ -d "tests/hostile/inputs/$t" ]; then cp tests/hostile/inputs/"$t"/* "$tree/seeds/$t/"; fi
done

run_one() {
  local t=$1
  local log=$tree/logs/$t.log
  local start=$SECONDS rc=0
  # libFuzzer runs in the findings folder: what it leaves there is a finding.
  (cd "$tree/findings/$t" &&
    LSAN_OPTIONS="suppressions=$root/tools/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      nice "$tree/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
      -print_final_stats=1 -artifact_prefix="$tree/findings/$t/" "$tree/corpus/$t" "$tree/seeds/$t" \
      >"$log" 2>&1) || rc=$?
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-24s %6ss %12s execs  exit %s\n' "$t" "$((SECONDS - start))" "${execs:-?}" "$rc"
  return $rc
}

failed=0
pids=()
names=()
wait_one() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if ! wait "$pid"; then
    failed=1
    echo "fuzz: $name failed; see $tree/logs/$name.log" >&2
  fi
}
for t in "${targets[@]}"; do
  [ ${#pids[@]} -lt "$jobs" ] || wait_one
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

for t in "${targets[@]}"; do
  if compgen -G "$tree/findings/$t/*" >/dev/null; then
    failed=1
    echo "fuzz: findings of $t:" "$tree/findings/$t"/* >&2
  fi
done
exit $failed
