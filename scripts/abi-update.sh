#!/usr/bin/env bash
# Records the ABI of libzelplatform and libzelisr as the sources build now as the baseline that
# the ABI guard (the zelisr_abi test, cmake/ZelAbi.cmake) compares every build against:
# abi/<SONAME>.abi, for example abi/libzelisr.so.1.abi.
#   scripts/abi-update.sh                 records; refuses a baseline that breaks the recorded one
#                                         of the same SONAME
#   scripts/abi-update.sh --allow-break   records it all the same (a major version not released yet)
# The build is build/pkg-abi: GCC, RelWithDebInfo with GCC's "-O2 -g -DNDEBUG" and no flags of
# its own, the build the guard reads (ZELISR_ABI_BUILD_TYPE, ZELISR_ABI_CXX_FLAGS). Commit the
# files under abi/ that it writes or removes.
set -euo pipefail
cd "$(dirname "$0")/.."
allow_break=OFF
case "${1:-}" in
  "") ;;
  --allow-break) allow_break=ON ;;
  *) echo "usage: scripts/abi-update.sh [--allow-break]" >&2; exit 2 ;;
esac
build=build/pkg-abi
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS= -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" \
      -DZELISR_BUILD_TESTS=OFF -DZELISR_BUILD_TOOLS=OFF -DZELISR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
cmake -DMODE=update -DBUILD_DIR="$build" -DWORK_DIR="$build/abi-update" -DALLOW_BREAK="$allow_break" \
      -P cmake/ZelAbi.cmake
git status --short -- abi/ 2>/dev/null || true
