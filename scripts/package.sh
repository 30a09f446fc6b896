#!/usr/bin/env bash
# Builds the Debian packages (cmake/ZelPackaging.cmake), under /usr (libraries in
# /usr/lib/<multiarch>):
#   libzelplatform1, libzelisr1   the runtime libraries
#   libzelisr-dev                 headers, .so links, CMake package config, pkg-config files
#   zelisr-host                   the host program and its manual page
#   zelisr-reference              the reference registry jar
#   zelisr-doc                    README and CHANGELOG
#   scripts/package.sh [BUILD_DIR]     build tree build/pkg-deb unless given
# Configures a RelWithDebInfo build afresh, without tests, for the /usr prefix with Debian's build
# flags (dpkg-buildflags: hardening, reproducible paths), builds it and runs cpack -G DEB
# (stripped binaries); prints the packages' paths last, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/pkg-deb}"
jobs="$(nproc 2>/dev/null || echo 2)"
packages=(libzelplatform1 libzelisr1 libzelisr-dev zelisr-host zelisr-reference zelisr-doc)

# CMake reads CXXFLAGS and LDFLAGS from the environment on the first configure; CPPFLAGS go with
# the compiler flags.
rm -rf "$build"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DZELISR_BUILD_TESTS=OFF -DZELISR_BUILD_TOOLS=ON -DZELISR_BUILD_BENCH=OFF \
      -DZELISR_BUILD_DOCS=ON -DCMAKE_INSTALL_DOCDIR=share/doc/zelisr-doc >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
for package in "${packages[@]}"; do
  deb="$(find "$build" -maxdepth 1 -name "${package}_${version}_*.deb")"
  [ -n "$deb" ] || { echo "package.sh: cpack made no ${package}_${version}_*.deb" >&2; exit 1; }
  echo "$deb"
done
