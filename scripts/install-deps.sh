#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# abigail-tools: the ABI guard (abidw, abidiff); dpkg-dev, pkgconf and meson: the Debian package
# (dpkg-shlibdeps) and its pkg-config files, which a Meson host reads too. clang-tidy-14: the
# static analysis (scripts/tidy.sh; with run-clang-tidy-14). doxygen: the reference documentation
# (scripts/docs.sh, the zelisr_docs test).
for pkg in cmake make g++ clang libclang-rt-14-dev clang-tidy-14 openjdk-17-jdk-headless libgtest-dev libgmock-dev \
           libbenchmark-dev abigail-tools dpkg-dev pkgconf meson ninja-build doxygen; do
  have_pkg "$pkg" || need+=("$pkg")
done
command -v python3 >/dev/null 2>&1 || need+=(python3)  # the benchmark report
# googletest's CMake package comes with libgtest-dev on Debian 12; nothing else to build.
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
