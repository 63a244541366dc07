#!/usr/bin/env bash
# Installs the Debian 12 packages LessonMate needs to build, run and test.
# Packages already present are skipped; apt-get runs only when something is missing.
# Usage: scripts/install_deps.sh [--test]   (--test adds the tools the test suite drives)
set -euo pipefail

build_pkgs=(
  build-essential cmake pkg-config ccache
  libjsoncpp-dev librapidxml-dev rapidjson-dev
  libsqlite3-dev libsqlitecpp-dev libinih-dev
  libqrencode-dev libasio-dev libcurl4-openssl-dev libcpp-httplib-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libcairo2-dev
  libwxgtk3.2-dev libglib2.0-dev
  libreoffice-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
run_pkgs=( xdg-utils libreoffice-impress )
test_pkgs=(
  xvfb xauth xdotool libxtst-dev sqlite3 zbar-tools openssl python3 ffmpeg imagemagick tesseract-ocr
  python3-gi gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  clang libclang-rt-14-dev
  lintian appstream desktop-file-utils man-db
  chromium chromium-driver
)

want=("${build_pkgs[@]}" "${run_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${test_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "all packages present"
fi
