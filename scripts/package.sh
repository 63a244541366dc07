#!/usr/bin/env bash
# Makes the Debian package lessonmate_<version>_<arch>.deb from a Release
# build (build/package, reused between runs) and prints its path as the last
# line. Installs the build's Debian packages first when run as root.
# Usage: scripts/package.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${1:-build/package}

if [[ $(id -u) -eq 0 ]]; then
  bash scripts/install_deps.sh
fi

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Debian's hardening flags (stack protector, fortified calls, read-only
# relocations, immediate binding); -g is left out since the package ships a
# stripped binary, and -Wdate-time because the About box shows the build date.
hardening() {
  local flags
  flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
  flags=" $flags "
  flags=${flags// -g / }
  flags=${flags// -Wdate-time / }
  echo "$flags" | xargs
}
cxxflags="$(hardening CXXFLAGS) $(hardening CPPFLAGS)"
cflags="$(hardening CFLAGS) $(hardening CPPFLAGS)"
ldflags=$(hardening LDFLAGS)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLM_BUILD_TESTS=OFF -DLM_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_C_FLAGS=$cflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/lessonmate_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/lessonmate_*.deb)
echo "$(realpath "$deb")"
