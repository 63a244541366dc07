#!/usr/bin/env bash
# Shows every dialog (message box, login, About, go-on-air chooser, lock
# overlay) on a private X server and saves each as a PNG file, so that anyone
# can look at them. Builds the screenshot program first when needed. Then runs
# the web remote's end-to-end test (headless Chromium, LibreOffice) and keeps
# its pictures: the page in portrait and landscape, the main window with both
# codes.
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
cmake --build "$build" --target ui_dialogs_screenshots web_remote_page_tests -j"$(nproc)" >/dev/null
program=$(find "$build" -name ui_dialogs_screenshots -type f -perm -u+x | head -n 1)
web_test=$(find "$build" -name web_remote_page_tests -type f -perm -u+x | head -n 1)

# A private X server on the first free display number.
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
source "$top/scripts/xvfb.sh"
start_private_xvfb 160 220 1280x800x24 || { echo "no free X display number" >&2; exit 1; }

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
"$program" "$out"
# The web remote's pictures (web_remote_screens/ of the build folder).
rm -rf "$build/web_remote_screens"
if "$web_test" >"$out/web_remote_test.log" 2>&1; then
  cp "$build"/web_remote_screens/*.png "$out"/
else
  echo "the web remote's test failed (see $out/web_remote_test.log); its pictures may be missing" >&2
fi
echo "screenshots in: $out"
