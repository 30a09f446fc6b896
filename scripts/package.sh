#!/usr/bin/env bash
# Builds the Debian package zelisr_<version>_amd64.deb: both libraries, the public headers, the
# CMake package config, the pkg-config files, the host program and the reference registry jar,
# under /usr (libraries in /usr/lib/<multiarch>), depending on the JDK's runtime.
#   scripts/package.sh [BUILD_DIR]     build tree build/pkg-deb unless given
# Configures a RelWithDebInfo build without tests for the /usr prefix, builds it and runs
# cpack -G DEB (stripped binaries); prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/pkg-deb}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DZELISR_BUILD_TESTS=OFF -DZELISR_BUILD_TOOLS=ON -DZELISR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
arch="$(dpkg --print-architecture)"
deb="$build/zelisr_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
