#!/usr/bin/env bash
# Cross-builds zelplatform.dll and zelisr.dll for Windows x86-64 with MinGW-w64, checks their
# export tables, runs the tests that need no JVM under Wine (ctest through the emulator), then
# installs the build and cross-builds the package-consumer project (tests/package/consumer)
# against the installed package alone, with no JDK, and runs it under Wine on the installed DLLs.
#   scripts/windows.sh          build tree build/windows (preset "windows")
#   ZELISR_WINDOWS_BUILD_DIR=<dir> scripts/windows.sh    the same preset in another build tree
# Installs the Debian packages it needs when they are missing; exits non-zero on any failure.
# WINEPREFIX defaults to one prefix per user in the temporary directory, reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
need=()
for pkg in cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 openjdk-17-jdk-headless \
           googletest util-linux nlohmann-json3-dev; do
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
build="${ZELISR_WINDOWS_BUILD_DIR:-build/windows}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zelisr-wine-$(id -u)}"
wineserver=/usr/lib/wine/wineserver
# The Wine server that this run's programs started lingers for a few seconds; end it with the run.
stop_wine() { [ -x "$wineserver" ] && [ -d "$WINEPREFIX" ] && "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

echo "== configure ($build)"
if grep -q '"windows"' <<<"$(cmake --list-presets 2>/dev/null)"; then
  cmake --preset windows -B "$build" >/dev/null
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

echo "== the installed package: a Windows host builds against it alone"
# The package brings jni.h with its jni_md.h, the JVM launcher and the MinGW runtime; the
# host's build is told of no JDK (JAVA_HOME names none, and the MinGW sysroot has none).
pkg="$build/package-consumer"
rm -rf "$pkg"
cmake --install "$build" --prefix "$pkg/prefix" >/dev/null
JAVA_HOME="$pkg/no-jdk" cmake -S tests/package/consumer -B "$pkg/build" \
      --toolchain "$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZelISR_DIR="$pkg/prefix/lib/cmake/ZelISR" >/dev/null
cmake --build "$pkg/build" -j "$jobs"
if grep -q '^JAVA_INCLUDE_PATH' "$pkg/build/CMakeCache.txt"; then
  echo "windows.sh: the consumer's build looked for a JDK" >&2
  exit 1
fi
# Under Wine, with the installed DLLs (and the MinGW runtime beside them) on WINEPATH and no
# jvm.dll anywhere: the DLLs import nothing from it, and the in-memory registry needs no JVM.
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
out="$(WINEPATH="Z:$pkg/prefix/bin" "$wine" "$pkg/build/consumer.exe" 2>&1 | tr -d '\r')" ||
  { echo "$out" >&2; echo "windows.sh: the consumer failed under Wine" >&2; exit 1; }
echo "$out"
grep -q '^uri: /apiv1/business/businesstransactions/orders$' <<<"$out" &&
  grep -q '^raised: 0xC0000840' <<<"$out" ||
  { echo "windows.sh: the consumer's output is not the in-memory registry's" >&2; exit 1; }
