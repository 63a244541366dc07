#!/usr/bin/env bash
# The Debian package, checked as a teacher's PC would get it:
#   1. scripts/package.sh makes lessonmate_<version>_<arch>.deb (Release build,
#      build/package, reused between runs);
#   2. lintian finds no error and no warning in it (dist/lintian-overrides
#      says why the one overridden tag stands); its dependencies are the
#      program's libraries, LibreOffice Impress only recommended;
#   3. apt installs it; desktop-file-validate and appstreamcli pass on the
#      installed desktop entry and metadata, `man lessonmate` renders without
#      a warning, `lessonmate --version` prints the project's version;
#   4. /usr/bin/lessonmate starts on a private Xvfb with a fresh home: its
#      window shows the PC's address as the heading and as the pairing code
#      (read back with tesseract and zbarimg), so the installed resource
#      folder was found; SIGTERM closes it with status 0;
#   5. apt purges the package and nothing of it is left under /usr.
# Installing needs root: as another user the script says so and skips.
# A screenshot of the installed program's window is kept as
# build/package/installed-window.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

if [[ $(id -u) -ne 0 ]]; then
  echo "package test: SKIPPED (installing a package needs root)"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
bash scripts/install_deps.sh --test

work=$(mktemp -d /tmp/lessonmate-package-test.XXXXXX)
app_pid="" xvfb_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  # A run that failed half-way leaves no package behind.
  if dpkg-query -W -f='${Status}' lessonmate 2>/dev/null | grep -q 'installed'; then
    apt-get purge -y -qq lessonmate >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package test: FAILED: $*" >&2
  exit 1
}
step() { echo "--- package test: $*"; }

# A package of an earlier, interrupted run would make the /usr comparison
# below meaningless.
if dpkg-query -W -f='${Status}' lessonmate 2>/dev/null | grep -q 'installed'; then
  apt-get purge -y -qq lessonmate >/dev/null
fi

step "building the package"
deb=$(bash scripts/package.sh build/package | tail -n 1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
[[ -n "$version" ]] || fail "no project version in build/package/CMakeCache.txt"
[[ $(basename "$deb") == "lessonmate_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "package file $(basename "$deb") is not named after version $version"
echo "$deb"

step "lintian"
# (--show-overrides is left out: with it this lintian counts an overridden
# error as one that fails the run.)
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[[ $lintian_status -eq 0 ]] || fail "lintian reports errors or warnings"

step "dependencies"
# Computed from the program's libraries; the office only recommended.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for lib in libwxgtk3.2 libavcodec libqrencode libuno-cppu3; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done
[[ "$recommends" == *libreoffice-impress* ]] || fail "libreoffice-impress is not recommended"
[[ "$depends" != *libreoffice-impress* ]] || fail "libreoffice-impress is a hard dependency"

step "installing with apt"
find /usr -xdev | sort >"$work/usr-before"
apt-get install -y -qq "$deb" >"$work/apt-install.log" 2>&1 || { cat "$work/apt-install.log"; fail "apt install"; }
dpkg-query -W -f='${Version}' lessonmate | grep -qx "$version" || fail "installed version is not $version"
dpkg -L lessonmate | sort >"$work/files"

for f in /usr/bin/lessonmate /usr/share/applications/lessonmate.desktop /usr/share/man/man1/lessonmate.1.gz \
  /usr/share/lessonmate/res/resource_table_string.json /usr/share/lessonmate/res/images/logo_main.png \
  /usr/share/icons/hicolor/48x48/apps/lessonmate.png /usr/share/icons/hicolor/scalable/apps/lessonmate.svg \
  /usr/share/doc/lessonmate/copyright; do
  [[ -f "$f" ]] || fail "$f is not installed"
done
metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/files") || fail "no AppStream metainfo file"

step "desktop entry, metadata, manual page, version"
desktop-file-validate /usr/share/applications/lessonmate.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
[[ $(man -w lessonmate) == /usr/share/man/man1/lessonmate.1.gz ]] || fail "man does not find lessonmate(1)"
LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings lessonmate >"$work/man.txt" 2>"$work/man.err" ||
  fail "man lessonmate: $(cat "$work/man.err")"
[[ ! -s "$work/man.err" ]] || fail "man lessonmate warns: $(cat "$work/man.err")"
for heading in NAME SYNOPSIS OPTIONS "THE PHONE'S WORDS" FILES ENVIRONMENT; do
  grep -q "^$heading" "$work/man.txt" || fail "the manual page has no section $heading"
done
for word in stopplay nextpage lastpage rtsp://; do
  grep -q "$word" "$work/man.txt" || fail "the manual page's table lacks $word"
done
grep -q "LessonMate $version" "$work/man.txt" || fail "the manual page does not carry version $version"
[[ $(/usr/bin/lessonmate --version) == "LessonMate $version" ]] ||
  fail "lessonmate --version prints '$(/usr/bin/lessonmate --version)', not 'LessonMate $version'"

step "starting /usr/bin/lessonmate under Xvfb"
source scripts/xvfb.sh
start_private_xvfb 230 290 1280x800x24 || fail "no free X display number"
home="$work/home"
mkdir -p "$home"
# A fresh home, as on a first start; port 0: any free port for the phone.
(cd "$home" && exec env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$home" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  /usr/bin/lessonmate --command-port 0 >"$work/out.log" 2>"$work/err.log") &
app_pid=$!

# The window, its heading (the address, at 20,10 of the client area) and its
# pairing code (180 x 180 pixels at the client area's bottom left). The code
# may follow the first paint by a moment.
shot=$top/build/package/installed-window.png
address="" decoded="" window=""
for _ in $(seq 100); do
  sleep 0.3
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/err.log"; fail "lessonmate ended at start"; }
  window=$(xdotool search --onlyvisible --name '^LessonMate$' 2>/dev/null | head -n 1) || true
  [[ -n "$window" ]] || continue
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$work/screen.png" 2>/dev/null || continue
  convert "$work/screen.png" -crop "180x180+$X+$((Y + HEIGHT - 180))" +repage "$work/code.png"
  decoded=$(zbarimg -q --raw "$work/code.png" 2>/dev/null) || continue
  [[ -n "$decoded" ]] && break
done
[[ -n "$window" ]] || { cat "$work/err.log"; fail "no LessonMate window"; }
cp "$work/screen.png" "$shot"
convert "$work/screen.png" -crop "240x30+$((X + 20))+$((Y + 10))" +repage -resize 400% -colorspace Gray \
  "$work/heading.png"
address=$(tesseract "$work/heading.png" - --psm 7 -c tessedit_char_whitelist=0123456789. 2>/dev/null |
  head -n 1 | tr -d '[:space:]')
echo "window $WIDTH x $HEIGHT at $X,$Y; heading '$address'; pairing code '$decoded'; screenshot $shot"
if hostname -I 2>/dev/null | grep -q '[0-9]'; then
  [[ "$decoded" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the pairing code does not read as an IPv4 address"
  [[ "$address" == "$decoded" ]] || fail "the heading '$address' is not the pairing code's address '$decoded'"
  hostname -I | tr ' ' '\n' | grep -qx "$decoded" || fail "$decoded is not an address of this PC"
else
  # Without a LAN address the window has no address to show or encode.
  echo "package test: this PC has no IPv4 address: heading and pairing code NOT checked (the window was)"
fi
if grep -q "json file read failed" "$work/out.log" "$work/err.log"; then
  fail "the installed program did not find its resource tables"
fi

step "closing the window"
kill -TERM "$app_pid"
status=0
for _ in $(seq 150); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "lessonmate still runs 15 s after SIGTERM"
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || { cat "$work/err.log"; fail "lessonmate ended with status $status"; }
grep -qx "app_instance quit done:quit UI done" "$work/out.log" || fail "the quit sequence did not finish"

step "removing with apt"
apt-get purge -y -qq lessonmate >"$work/apt-purge.log" 2>&1 || { cat "$work/apt-purge.log"; fail "apt purge"; }
while read -r f; do
  [[ -d "$f" ]] && continue  # shared folders such as /usr/share stay
  [[ -e "$f" || -L "$f" ]] && fail "$f is left after removal"
done <"$work/files"
# Anything else new under /usr must belong to a package apt pulled in, or be
# a cache that the desktop's triggers rebuild for every package, or Python's
# byte code that any Python program run as root meanwhile may have written.
find /usr -xdev | sort >"$work/usr-after"
comm -13 "$work/usr-before" "$work/usr-after" >"$work/usr-new"
while read -r f; do
  case "$f" in
    /usr/share/applications/mimeinfo.cache | /usr/share/icons/hicolor/icon-theme.cache) continue ;;
    */__pycache__ | */__pycache__/*) continue ;;
  esac
  dpkg -S "$f" >/dev/null 2>&1 || fail "$f appeared under /usr and belongs to no package"
done <"$work/usr-new"
echo "package test: lessonmate $version built, checked, installed, started, closed and removed"
