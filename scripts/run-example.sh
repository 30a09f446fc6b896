#!/usr/bin/env bash
# Builds the host program and runs the example scripts: first on the in-memory registry (the
# default container kind, 1), then on the JVM-backed registry (container kind 2: a JVM started in
# the host process with the reference registry on its class path).
#   scripts/run-example.sh            both
#   scripts/run-example.sh inmemory   the in-memory registry only
# Each example fails some commands on purpose, to show the system's own exceptions; the host then
# exits with status 1. This script exits 0 when both runs behaved that way.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null &&
  cmake --build --preset default --target zelisr-host -j "$(nproc 2>/dev/null || echo 2)" >/dev/null || exit 2
host=build/default/tools/zelisr-host

echo "== in-memory registry (container kind 1): examples/inmemory.zel"
"$host" examples/inmemory.zel
memory=$?
[ "${1:-}" = "inmemory" ] && { [ $memory -eq 1 ]; exit $?; }

echo
echo "== JVM-backed registry (container kind 2): examples/jvm.zel"
"$host" --container-kind 2 examples/jvm.zel
jvm=$?
[ $memory -eq 1 ] && [ $jvm -eq 1 ]
