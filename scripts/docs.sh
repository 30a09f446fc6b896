#!/usr/bin/env bash
# Builds the HTML reference documentation (Doxygen over the installed public headers; any warning
# fails) into build/<preset>/docs/html.
#   scripts/docs.sh           the ci preset's build tree
#   scripts/docs.sh PRESET    another preset's
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target docs
echo "reference documentation: $PWD/build/$preset/docs/html/index.html"
