#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (coverage +
# AddressSanitizer + UndefinedBehaviorSanitizer) in their own build folder and
# runs each one for a bounded time against its committed seeds (and its
# dictionary of tokens, tests/fuzz/<target>.dict, where there is one).
# Usage: scripts/fuzz.sh [build-dir]   (default build/fuzz)
# FUZZ_SECONDS sets each target's time (default 20). New inputs the fuzzer
# finds go to <build-dir>/corpus/<target>, never into the committed seeds; a
# crashing input is kept as <build-dir>/artifacts/<target>-crash-... and its
# log is printed. Exits non-zero when a target fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build/fuzz}
seconds=${FUZZ_SECONDS:-20}
targets=(fuzz_app_config fuzz_xml_json fuzz_command_batch fuzz_url_decode fuzz_base64_decode)

CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DLM_FUZZ=ON -DLM_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null ||
  { echo "fuzz: FAILED to configure"; exit 1; }
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" || { echo "fuzz: FAILED to build"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Set here, not inherited: the suppressions are part of the fuzz run.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$top/tests/fuzz/ubsan.supp"
failed=()
for t in "${targets[@]}"; do
  work="$dir/corpus/$t"
  mkdir -p "$work" "$dir/artifacts"
  log="$dir/$t.log"
  dict=()
  [[ -f "$top/tests/fuzz/$t.dict" ]] && dict=(-dict="$top/tests/fuzz/$t.dict")
  if "$dir/tests/fuzz/$t" "$work" "$top/tests/fuzz/corpus/$t" \
       -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$dir/artifacts/$t-" "${dict[@]}" >"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1)
    echo "fuzz: $t passed (${runs:-no summary})"
  else
    echo "fuzz: $t FAILED, log follows"
    tail -n 60 "$log"
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets passed (${seconds} s each)"
