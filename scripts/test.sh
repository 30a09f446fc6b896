#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
#   scripts/test.sh           GCC
#   scripts/test.sh clang     Clang
#   scripts/test.sh asan      AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/test.sh tsan      ThreadSanitizer, over the tests whose concurrency is native
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
