#!/usr/bin/env bash
# Builds the fuzz targets with clang, under the address and undefined-behaviour sanitizers, and
# runs each one for a while on its seed corpus (tests/fuzz/corpus/<target>, and the starting
# text files for the file readers). A crash, a sanitizer report or a hang fails the run; the
# input that caused it is kept in build-fuzz/crashes/. What a run learns is kept in
# build-fuzz/corpus/ and used by the next run.
#   scripts/fuzz.sh              every target for 20 s (scripts/test.sh runs this)
#   scripts/fuzz.sh 600          every target for 10 minutes
#   scripts/fuzz.sh 600 gbk      only the targets whose name holds "gbk"
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
only="${2:-}"
"$top/scripts/setup.sh"

dir="$top/build-fuzz"
echo "== fuzz build"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESMAR_FUZZ=ON -DTESMAR_GUI=OFF -DTESMAR_TESTS=OFF >/dev/null
cmake --build "$dir" --target fuzzers -j"$(nproc)"
mkdir -p "$dir/crashes"

# Each target runs on one processor: as many run at once as there are processors.
echo "== fuzzing, ${seconds} s per target, $(nproc) at once"
fuzz_target() {  # binary, target; what it found goes to $dir/fuzz_<target>.result
  local bin="$1" target="$2"
  local seeds=("$top/tests/fuzz/corpus/$target")
  case "$target" in
    type_list|profile|saved_settings|support_info|settings_file) seeds+=("$top/res/ini") ;;
  esac
  local learned="$dir/corpus/$target" log="$dir/fuzz_$target.log" result="$dir/fuzz_$target.result"
  mkdir -p "$learned"
  # New inputs go to the first folder only: the seeds in the repository stay as they are.
  if "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$dir/crashes/$target-" "$learned" "${seeds[@]}" >"$log" 2>&1; then
    local runs
    runs="$(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    printf '%-16s %12s runs\n' "$target" "${runs:-?}" >"$result"
  else
    { echo "$target: FAILED; the input is in $dir/crashes/, the whole log in $log"
      tail -n 40 "$log"; } >"$result"
    return 1
  fi
}
failed=0
running=()
finish_oldest() {
  local target="${running[0]%%:*}" pid="${running[0]##*:}"
  wait "$pid" || failed=1
  cat "$dir/fuzz_$target.result" 2>/dev/null || echo "$target: no result (see $dir/fuzz_$target.log)"
  running=("${running[@]:1}")
}
for bin in "$dir"/bin/fuzz_*; do
  target="${bin##*/fuzz_}"
  [[ -n "$only" && "$target" != *"$only"* ]] && continue
  rm -f "$dir/fuzz_$target.result"
  fuzz_target "$bin" "$target" &
  running+=("$target:$!")
  if [ ${#running[@]} -ge "$(nproc)" ]; then finish_oldest; fi
done
while [ ${#running[@]} -gt 0 ]; do finish_oldest; done
exit "$failed"
