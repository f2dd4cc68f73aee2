#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one from its seed corpus
# for SECONDS seconds (default 5). Exits non-zero if any target fails: a
# property that does not hold, a sanitizer report, a crash or a timeout.
#
#   fuzz/run.sh [SECONDS]
#
# Everything the runs write stays under the build directory (build-fuzz, or
# $QUILLOTRAX_FUZZ_BUILD): per target, the grown corpus in
# fuzz-out/<target>/corpus, the input of a failure in fuzz-out/<target>/
# crashes and the fuzzer's log in fuzz-out/<target>/log. To replay a failing
# input: build-fuzz/fuzz/<target> <file>.
set -euo pipefail

seconds="${1:-5}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLOTRAX_FUZZ_BUILD:-$root/build-fuzz}"
targets=(json_text_fuzzer parse_integer_fuzzer quote_text_fuzzer
         timestamp_forms_fuzzer)

# clang and its libFuzzer runtime, installed with apt-get when missing.
"$root/tools/apt-install-missing.sh" clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQUILLOTRAX_FUZZ=ON \
  -DQUILLOTRAX_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target fuzz_targets

failed=()
for target in "${targets[@]}"; do
  out="$build/fuzz-out/$target"
  mkdir -p "$out/corpus" "$out/crashes"
  # New inputs go to the first directory, so the seeds stay as committed.
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$out/crashes/" \
      "$out/corpus" "$root/fuzz/corpus/$target" >"$out/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")
    echo "$target: ${runs:-?} runs, no failure"
  else
    echo "$target: FAILED; the end of its log ($out/log):"
    tail -n 40 "$out/log"
    failed+=("$target")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
