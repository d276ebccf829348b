#!/usr/bin/env bash
# Runs the fuzz targets built by the fuzz preset, each for SECONDS (default
# 30) from a scratch copy of its seed corpus in tests/fuzz/corpus/, so that
# the inputs it adds do not pile up in the repository; as many targets at a
# time as the machine has cores. A crash, a hang, a leak or a failed check
# fails the run and names the saved input (under build/fuzz/findings/).
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]    targets: observer controller auv experiment readings
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
((${#targets[@]})) || targets=(observer controller auv experiment readings)
bin=build/fuzz/tests/fuzz
findings=build/fuzz/findings
for t in "${targets[@]}"; do
  [ -x "$bin/fuzz_$t" ] || { echo "No fuzz target $bin/fuzz_$t: build the fuzz preset first" >&2; exit 2; }
done

# libFuzzer's stacks with file and line; undefined behaviour stops the run.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Writes a one-line summary, or what failed, to $scratch/<target>.summary.
fuzz_one() {
  local t=$1 work="$scratch/$1"
  mkdir -p "$work/corpus" "$findings/$t"
  cp tests/fuzz/corpus/"$t"/* "$work/corpus/"
  # A single input running for 10 s counts as a hang.
  if "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$findings/$t/" \
    "$work/corpus" >"$work/log" 2>&1; then
    echo "fuzz_$t: $(grep -o 'Done [0-9]* runs' "$work/log" | tail -1), no finding" >"$work.summary"
    return 0
  fi
  cp "$work/log" "$findings/$t/fuzz.log"
  {
    echo "fuzz_$t FAILED:"
    grep -E 'ERROR|fuzz finding|runtime error|SUMMARY' "$work/log" | head -5 | sed 's/^/  /'
    grep -o "Test unit written to .*" "$work/log" | sed 's/Test unit written to/  input saved as/'
    echo "  whole log: $findings/$t/fuzz.log; rerun: $bin/fuzz_$t INPUT"
  } >"$work.summary"
  return 1
}

parallel=$(nproc)
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do sleep 1; done
  (fuzz_one "$t" || touch "$scratch/failed") &
done
wait
for t in "${targets[@]}"; do cat "$scratch/$t.summary"; done
[ ! -e "$scratch/failed" ]
