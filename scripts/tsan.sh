#!/usr/bin/env bash
# Builds the core, adapter, command server and session tests with
# ThreadSanitizer in their own build folder and runs them with ctest.
# Usage: scripts/tsan.sh [build-dir]   (default build/tsan)
# Exits non-zero when a build fails, a test fails or ThreadSanitizer reports.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build/tsan}
targets=(core_tests remote_tests service_tests)
[[ -f "$top/tests/core/CMakeLists.txt" ]] && grep -q core_app_tests "$top/tests/core/CMakeLists.txt" &&
  targets+=(core_app_tests)

cmake -S "$top" -B "$dir" -DLM_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
  { echo "tsan: FAILED to configure"; exit 1; }
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" || { echo "tsan: FAILED to build"; exit 1; }

# Any report fails its test: the process exits with 66 at the first one.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# Only the targets built here have tests; the others are placeholders.
# Left out: the SimpleThread case whose runaway procedure is cancelled inside
# a sleep. ThreadSanitizer does not follow a cancellation that unwinds from
# inside an intercepted blocking call (it stops seeing that thread's mutex
# operations), so it reports the unwinding thread's locked write as a race.
# The case runs in the normal and AddressSanitizer suites.
excluded='_NOT_BUILT$|^SimpleThread\.ProcedureIgnoringStopIsEndedAfterTheWaitWithExitCodeOne$'
if (cd "$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600 -E "$excluded"); then
  echo "tsan: passed (${targets[*]})"
else
  echo "tsan: FAILED"
  exit 1
fi
