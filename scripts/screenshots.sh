#!/usr/bin/env bash
# Shows every dialog (message box, login, About, go-on-air chooser, lock
# overlay) on a private X server and saves each as a PNG file, so that anyone
# can look at them. Builds the screenshot program first when needed.
# Usage: scripts/screenshots.sh [output folder]   (default: build/screenshots)
# Environment: LM_BUILD_DIR picks the build folder (default: build/screenshots-build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/build/screenshots}")
build=${LM_BUILD_DIR:-$top/build/screenshots-build}
mkdir -p "$out"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target ui_dialogs_screenshots -j"$(nproc)" >/dev/null
program=$(find "$build" -name ui_dialogs_screenshots -type f -perm -u+x | head -n 1)

# A private X server on the first free display number.
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
source "$top/scripts/xvfb.sh"
start_private_xvfb 160 220 1280x800x24 || { echo "no free X display number" >&2; exit 1; }

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
"$program" "$out"
echo "screenshots in: $out"
