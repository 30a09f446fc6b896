#!/usr/bin/env bash
# Builds the host program and runs the example scripts: first on the in-memory registry (the
# default), then, with "jvm" as argument, also on the JVM-backed registry.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null && cmake --build --preset default --target zelisr-host -j "$(nproc 2>/dev/null || echo 2)" >/dev/null || exit 2
host=build/default/tools/zelisr-host
echo "== in-memory registry (container kind 1): examples/inmemory.zel"
"$host" examples/inmemory.zel
status=$?
if [ "${1:-}" = "jvm" ]; then
  echo
  echo "== JVM-backed registry (container kind 2): examples/jvm.zel"
  "$host" --container-kind 2 examples/jvm.zel
fi
exit $status
