#!/usr/bin/env bash
# Installs what the tests need, then builds and runs the whole suite twice:
# a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build;
# then the engine alone without the window toolkit (-DLM_BUILD_GUI=OFF), the
# fuzz targets (scripts/fuzz.sh) and a ThreadSanitizer run of the threaded
# suites (scripts/tsan.sh), and the Debian package (scripts/package_test.sh).
# Tests that need a display get a private Xvfb started here.
#
# scripts/test.sh --quick: the inner loop. No package step, one normal build
# (build/ci-normal, reused), and only the engine tests (ctest -L engine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

jobs=$(nproc)
# Rebuilds of unchanged sources come from the compiler cache when there is one.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

if ((quick)); then
  cmake -S . -B build/ci-normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLM_WERROR=ON "${launcher[@]}"
  cmake --build build/ci-normal -j"$jobs"
  cd build/ci-normal
  exec ctest -L engine --output-on-failure -j"$jobs" --timeout 300
fi

bash scripts/install_deps.sh --test

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A private X server for the window tests, on the first free display number.
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
  source scripts/xvfb.sh
  start_private_xvfb 90 140 1920x1080x24 || echo "no free X display number: window tests will skip" >&2
fi

run_suite() {
  local dir=$1; shift
  local ctest_args=()
  if [[ "${1:-}" == --ctest=* ]]; then ctest_args=("${1#--ctest=}"); shift; fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLM_WERROR=ON "${launcher[@]}" "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 ${ctest_args[@]+"${ctest_args[@]}"})
}

echo "=== normal build ==="
# The benchmarks are built too (not run), so that they keep compiling warning-free.
run_suite build/ci-normal -DLM_BUILD_BENCH=ON
echo "=== AddressSanitizer + UndefinedBehaviorSanitizer build ==="
run_suite build/ci-asan -DLM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "=== engine alone, without the window toolkit ==="
# No wxWidgets target or include path exists in this build, so a window
# header included by the engine fails it; its engine tests run once more.
run_suite build/ci-engine --ctest=-Lengine -DLM_BUILD_GUI=OFF
if grep -rqi wx build/ci-engine/compile_commands.json; then
  echo "engine build: a wxWidgets path or flag reached the engine's compile commands" >&2
  exit 1
fi

# Robustness runs, each bounded (a few minutes on two cores): the libFuzzer
# targets for a fixed time each, then the threaded suites under
# ThreadSanitizer, then the Debian package (built, checked with lintian,
# installed with apt, started from /usr/bin under its own Xvfb and removed;
# it skips with a line saying so when not run as root). Each runs even when
# an earlier one fails; any failing fails the whole run.
robust_status=0
echo "=== libFuzzer targets (clang, bounded time) ==="
bash scripts/fuzz.sh build/fuzz || robust_status=1
echo "=== ThreadSanitizer build (core, adapter, command server, session) ==="
bash scripts/tsan.sh build/tsan || robust_status=1
echo "=== Debian package: build, lintian, install, start, remove ==="
bash scripts/package_test.sh || robust_status=1
exit "$robust_status"
