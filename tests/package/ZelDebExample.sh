#!/usr/bin/env bash
# The in-memory host example (examples/inmemory-host) built against the packages that
# zelisr_deb_package installed into its scratch root (WORK_DIR/root), and run:
#   ZelDebExample.sh SOURCE_DIR WORK_DIR CXX
set -euo pipefail
src="$1" work="$2" cxx="$3"
fail() { echo "example test failed: $*" >&2; exit 1; }
root="$work/root"
[ -d "$root/usr" ] || fail "no scratch root $root (zelisr_deb_package installs it)"
build="$work/example"
rm -rf "$build"
cmake -S "$src/examples/inmemory-host" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$root/usr" \
      -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "configure"; }
cmake --build "$build" >>"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "build"; }
ldd "$build/inmemory-host" | grep -q "libzelisr.so.1 => $root/" || fail "the example does not load the root's libzelisr"
out="$("$build/inmemory-host" 2>&1)" || fail "the example failed:"$'\n'"$out"
echo "$out"
for line in "BTD orders: <btd name='orders'/> at /apiv1/business/businesstransactions/orders" \
            "BTD orders exists after deleteBTD: false" \
            "policy WorkloadManagement/gold: <policy/> at /apiv1/policy/WorkloadManagement/gold"; do
  grep -qxF "$line" <<<"$out" || fail "the example printed no line '$line'"
done
grep -q "^getBTD of a deleted BTD raised message 0xC0000840 in ZelISRAdapterStub::getBTD: " <<<"$out" ||
  fail "the example printed no message number of the raised exception"
echo "example test passed"
