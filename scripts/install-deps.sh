#!/usr/bin/env bash
# Installs the Debian packages a command needs, only those that are missing.
#   scripts/install-deps.sh            building the libraries and the host program, and running
#                                      them (the README's first command): CMake, make, GCC, the
#                                      JDK, libedit
#   scripts/install-deps.sh --package  also building the Debian packages (scripts/package.sh)
#   scripts/install-deps.sh --bench    also the benchmarks (scripts/bench.sh)
#   scripts/install-deps.sh --dev      everything the tests, the static analysis and CI need
set -euo pipefail

# cmake, make, g++: the build; openjdk-17-jdk-headless: jni.h, libjvm and javac for the reference
# registry jar; nlohmann-json3-dev: the host program's JSON format (--format json), header only;
# libedit-dev: the host program's line editing, history and completion on a terminal (libedit,
# BSD licence).
pkgs=(cmake make g++ openjdk-17-jdk-headless nlohmann-json3-dev libedit-dev)
# dpkg-dev: dpkg-shlibdeps for cpack -G DEB, which also reads the binaries with file; doxygen:
# the reference documentation in the documentation package.
package=(dpkg-dev file doxygen)
# libbenchmark-dev: Google Benchmark; python3: the benchmark report.
bench=(libbenchmark-dev python3)
# clang, libclang-rt-14-dev: the Clang and sanitizer builds; clang-tidy-14: scripts/tidy.sh;
# clang-format-14: scripts/format.sh (CI's formatting check);
# libgtest-dev, libgmock-dev: the test suites; abigail-tools: the ABI guard (abidw, abidiff);
# pkgconf, meson, ninja-build: the hosts that read the packages' pkg-config files; lintian:
# Debian's checks of the packages (doxygen, with the packaging tools: also scripts/docs.sh and the
# zelisr_docs test); tmux: the terminal in which the host program's line editing is tested.
dev=("${package[@]}" "${bench[@]}" clang libclang-rt-14-dev clang-tidy-14 clang-format-14
     libgtest-dev libgmock-dev abigail-tools pkgconf meson ninja-build lintian tmux)

for arg in "$@"; do
  case "$arg" in
    --package) pkgs+=("${package[@]}") ;;
    --bench) pkgs+=("${bench[@]}") ;;
    --dev) pkgs+=("${dev[@]}") ;;
    *) echo "usage: scripts/install-deps.sh [--package] [--bench] [--dev]" >&2; exit 2 ;;
  esac
done

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in "${pkgs[@]}"; do
  have_pkg "$pkg" || need+=("$pkg")
done
# googletest's CMake package comes with libgtest-dev on Debian 12; nothing else to build.
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
