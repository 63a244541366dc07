#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench), makes the H.264 test clips,
# starts a private Xvfb and the RTSP test server on 127.0.0.1, runs every
# benchmark and writes a short Markdown report (printed as well).
# Usage: scripts/bench.sh [report file]   (default: bench/report.md)
# Environment: LM_BENCH_RUNS (runs per throughput figure, default 3),
#              LM_BENCH_LAG_SECONDS (default 20), LM_BENCH_WORDS (default 1000).
# The figures are printed, never judged: nothing here fails on a slow result;
# the script fails only when a benchmark could not run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
report=$(realpath -m "${1:-$top/bench/report.md}")
build=$top/build/bench
runs=${LM_BENCH_RUNS:-3}
lag_seconds=${LM_BENCH_LAG_SECONDS:-20}
words=${LM_BENCH_WORDS:-1000}

bash scripts/install_deps.sh --test

echo "=== build (Release) in $build ==="
# Rebuilds of unchanged sources come from the compiler cache when there is one.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The compile commands give the compiler load of the latency run its command.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLM_BUILD_BENCH=ON -DLM_BUILD_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target lessonmate bench_components bench_command_latency \
  bench_video_throughput bench_program_startup bench_live_video bench_slide_steps bench_slide_on_screen
bin=$build/bench

work=$(mktemp -d /tmp/lm_bench_XXXXXX)
xvfb_pid=""
server_pid=""
load_pids=()
cleanup() {
  stop_compiler_load
  exec 9>&- 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
# A compiler on every core: each core runs g++ on the main window's source
# (its real command from the build, output thrown away) over and over, each
# loop in a process group of its own so that it ends with its compiler.
start_compiler_load() {
  /usr/bin/python3 - "$build/compile_commands.json" >"$work/compile.sh" <<'EOF'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("ui/main/dlg_boothcast.cpp"):
        args = shlex.split(entry["command"])
        # No compiler cache (it would answer at once) and no object file.
        if "ccache" in args[0]:
            args = args[1:]
        out = args.index("-o")
        args[out + 1] = "/dev/null"
        print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(args))
        break
EOF
  [[ -s "$work/compile.sh" ]] || { echo "no compile command for the compiler load" >&2; return 1; }
  for _ in $(seq "$(nproc)"); do
    setsid bash -c "while :; do bash '$work/compile.sh' >/dev/null 2>&1; done" &
    load_pids+=($!)
  done
  # Let every compiler get going.
  sleep 3
}
stop_compiler_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap cleanup EXIT

echo "=== clips (ffmpeg, libx264) in $work ==="
# testsrc2 with the picture number in three 64 x 64 grey blocks at the top
# left (four bits each, luma 16 + 14 x digit), so that the window benchmark
# can tell which picture a paint shows. No B-frames, a key frame every
# second: the shape of a phone's live stream.
make_clip() {  # name width height seconds bitrate
  local counter="nullsrc=size=192x64:rate=30:duration=$4,geq=lum='16+14*mod(floor(N/pow(16,floor(X/64))),16)':cb=128:cr=128,format=yuv420p"
  ffmpeg -nostdin -loglevel error -y -f lavfi \
    -i "testsrc2=size=$2x$3:rate=30:duration=$4,format=yuv420p[bg];$counter[n];[bg][n]overlay=0:0:format=yuv420" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 -bf 0 -b:v "$5" "$work/$1.mkv"
}
make_clip clip720 1280 720 15 4M
make_clip clip1080 1920 1080 15 8M
# The live stream: long enough for the lag run and the memory run.
make_clip live1080 1920 1080 $((lag_seconds + 20)) 8M

# A private X server on the first free display number.
source "$top/scripts/xvfb.sh"
start_private_xvfb 140 200 1920x1080x24 || { echo "no free X display number" >&2; exit 1; }
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

# The RTSP test server on 127.0.0.1; it runs until its standard input closes.
mkfifo "$work/server.in"
/usr/bin/python3 tests/video/rtsp_test_server.py "live1080=video:$work/live1080.mkv" \
  <"$work/server.in" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
exec 9>"$work/server.in"
for _ in $(seq 200); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
rtsp_port=$(awk '/^port /{print $2}' "$work/server.out")
[[ -n "$rtsp_port" ]] || { echo "the RTSP test server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
live="rtsp://127.0.0.1:$rtsp_port/live1080"

{
  echo "# LessonMate benchmark report"
  echo
  echo "Written by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)."
  echo "Release build; $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')),"
  echo "$(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo) of memory, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
  echo "(the machine is shared); Xvfb $DISPLAY at 1920x1080x24 without a GPU (every paint is done by the CPU);"
  echo "FFmpeg $(ffmpeg -hide_banner -version | awk 'NR==1{print $3}'). Clips: testsrc2 with a picture number, H.264 High"
  echo "(libx264 veryfast, no B-frames, key frame every 30), 30 fps; 1280x720 at 4 Mb/s and 1920x1080 at 8 Mb/s, 450 frames each."
  echo
} >"$report"

status=0
echo "=== components (Google Benchmark) ==="
if "$bin/bench_components" --benchmark_min_time=0.5 --benchmark_color=false >"$work/components.txt" 2>&1; then
  {
    echo "## Components (Google Benchmark, time per call)"
    echo
    echo '```'
    sed -n '/^-----/,$p' "$work/components.txt"
    echo '```'
    echo
  } >>"$report"
else
  cat "$work/components.txt" >&2
  status=1
fi

echo "=== command latency: idle, beside a compiler on every core, while a 1080p stream plays ==="
"$bin/bench_command_latency" "$report" --header --words "$words" --condition "(a) idle" --goal-p99 5 \
  >"$work/latency.out" || status=1
start_compiler_load || status=1
"$bin/bench_command_latency" "$report" --words "$words" --goal-p99 15 \
  --condition "(b) beside $(nproc) compilers (g++ of the main window's source, one per core)" \
  >>"$work/latency.out" || status=1
stop_compiler_load
"$bin/bench_command_latency" "$report" --words "$words" --goal-p99 15 --rtsp "$live" \
  --condition "(c) while a 1920x1080 30 fps RTSP stream plays in the window" >>"$work/latency.out" || status=1
echo >>"$report"

echo "=== slide shows: where the office drops a step; nextpage and the office's Right key to the screen ==="
"$bin/bench_slide_steps" "$report" >"$work/slide_steps.out" 2>&1 || { status=1; tail -5 "$work/slide_steps.out" >&2; }
"$bin/bench_slide_on_screen" "$report" >"$work/slide_screen.out" 2>&1 || {
  status=1
  tail -5 "$work/slide_screen.out" >&2
}

echo "=== web remote latency ==="
"$bin/bench_command_latency" "$report" --words 500 --web >"$work/web_latency.out" || status=1

echo "=== video throughput and lag ==="
"$bin/bench_video_throughput" "$report" --clip "1280x720=$work/clip720.mkv" --clip "1920x1080=$work/clip1080.mkv" \
  --rtsp "$live" --lag-seconds "$lag_seconds" --runs "$runs" >"$work/video.out" 2>"$work/video.err" || {
  status=1
  tail -20 "$work/video.err" >&2
}
# FFmpeg's own stream descriptions stay in the log; the figures were noted.
grep '^\[bench\]' "$work/video.err" || true

echo "=== live video: first picture and CPU beside ffmpeg and ffplay ==="
"$bin/bench_live_video" "$report" "$build/ui/main/lessonmate" --rtsp "$live" --runs 5 \
  --seconds 10 >"$work/live.out" || status=1

echo "=== start-up and memory ==="
"$bin/bench_program_startup" "$report" "$build/ui/main/lessonmate" --rtsp "$live" --runs 5 \
  --play-seconds 15 >"$work/startup.out" || status=1

echo
cat "$report"
echo "report written to $report"
exit "$status"
