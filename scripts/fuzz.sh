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

echo "== fuzzing, ${seconds} s per target"
failed=0
for bin in "$dir"/bin/fuzz_*; do
  target="${bin##*/fuzz_}"
  [[ -n "$only" && "$target" != *"$only"* ]] && continue
  seeds=("$top/tests/fuzz/corpus/$target")
  case "$target" in
    type_list|profile|saved_settings|support_info|settings_file) seeds+=("$top/res/ini") ;;
  esac
  learned="$dir/corpus/$target"
  log="$dir/fuzz_$target.log"
  mkdir -p "$learned"
  # New inputs go to the first folder only: the seeds in the repository stay as they are.
  if "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$dir/crashes/$target-" "$learned" "${seeds[@]}" >"$log" 2>&1; then
    runs="$(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    printf '%-16s %12s runs\n' "$target" "${runs:-?}"
  else
    failed=1
    echo "$target: FAILED; the input is in $dir/crashes/, the whole log in $log"
    tail -n 40 "$log"
  fi
done
exit "$failed"
