#!/usr/bin/env bash
# Installs what LessonMate needs (Debian 12, as root), builds it in Release
# mode and starts it in the current desktop session. Arguments go to the
# program, e.g.: bash scripts/run.sh --command-port 4321
# Without a display it starts the program on a virtual one (xvfb-run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/install_deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLM_BUILD_TESTS=OFF
cmake --build "$build" --target lessonmate -j"$(nproc)"

program="$build/ui/main/lessonmate"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # No desktop session (a server, a container): run on a virtual display.
  for p in xvfb xauth; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth
      break
    fi
  done
  echo "run.sh: no display; starting LessonMate on a virtual one (xvfb-run)" >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$program" "$@"
fi
exec "$program" "$@"
