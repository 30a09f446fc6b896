#!/usr/bin/env bash
# Cross-builds zelplatform.dll and zelisr.dll for Windows x86-64 with MinGW-w64, checks their
# export tables, and runs the tests that need no JVM under Wine (ctest through the emulator).
#   scripts/windows.sh          build tree build/windows (preset "windows")
# Installs the Debian packages it needs when they are missing; exits non-zero on any failure.
# WINEPREFIX defaults to one prefix per user in the temporary directory, reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
need=()
for pkg in cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 openjdk-17-jdk-headless \
           googletest util-linux; do
  have_pkg "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "== installing: ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
fi

jobs="$(nproc 2>/dev/null || echo 2)"
build=build/windows
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zelisr-wine-$(id -u)}"
wineserver=/usr/lib/wine/wineserver
# The Wine server that this run's programs started lingers for a few seconds; end it with the run.
stop_wine() { [ -x "$wineserver" ] && [ -d "$WINEPREFIX" ] && "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

echo "== configure ($build)"
if cmake --list-presets 2>/dev/null | grep -q '"windows"'; then
  cmake --preset windows >/dev/null
else
  cmake -S . -B "$build" --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELISR_WERROR=ON >/dev/null
fi

echo "== build"
cmake --build "$build" -j "$jobs"

echo "== export tables"
ctest --test-dir "$build" -R '_windows_exports$' -V

echo "== JVM-free tests under Wine"
ctest --test-dir "$build" -E '_windows_exports$' -j "$jobs" --output-on-failure
