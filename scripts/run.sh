#!/usr/bin/env bash
# Installs what LessonMate needs (Debian 12, as root), builds it in Release
# mode and starts it in the current desktop session. Arguments go to the
# program, e.g.: bash scripts/run.sh --command-port 4321
# Without a display, run it under a virtual one: xvfb-run -a bash scripts/run.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/install_deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLM_BUILD_TESTS=OFF
cmake --build "$build" --target lessonmate -j"$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no display; on a machine without one use: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec "$build/ui/main/lessonmate" "$@"
