#!/usr/bin/env bash
# The host examples (examples/inmemory-host, examples/jvm-host) built against the packages that
# zelisr_deb_package installed into its scratch root (WORK_DIR/root), and run:
#   ZelDebExample.sh SOURCE_DIR WORK_DIR CXX
set -euo pipefail
src="$1" work="$2" cxx="$3"
fail() { echo "example test failed: $*" >&2; exit 1; }
root="$work/root"
[ -d "$root/usr" ] || fail "no scratch root $root (zelisr_deb_package installs it)"

# build NAME: configures and builds examples/NAME against the root into WORK_DIR/example-NAME.
build() {
  local name="$1" dir="$work/example-$1"
  rm -rf "$dir"
  cmake -S "$src/examples/$name" -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$root/usr" \
        -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$dir.log" 2>&1 || { cat "$dir.log"; fail "configure $name"; }
  cmake --build "$dir" >>"$dir.log" 2>&1 || { cat "$dir.log"; fail "build $name"; }
  grep -q "libzelisr.so.1 => $root/" <<<"$(ldd "$dir/$name")" || fail "$name does not load the root's libzelisr"
}
# expect OUTPUT LINE...: every line must be printed whole.
expect() {
  local out="$1"; shift
  for line in "$@"; do
    grep -qxF "$line" <<<"$out" || fail "no line '$line' in:"$'\n'"$out"
  done
}

build inmemory-host
out="$("$work/example-inmemory-host/inmemory-host" 2>&1)" || fail "the in-memory example failed:"$'\n'"$out"
echo "$out"
expect "$out" "BTD orders: <btd name='orders'/> at /apiv1/business/businesstransactions/orders" \
              "BTD orders exists after deleteBTD: false" \
              "policy WorkloadManagement/gold: <policy/> at /apiv1/policy/WorkloadManagement/gold"
grep -q "^getBTD of a deleted BTD raised message 0xC0000840 in ZelISRAdapterStub::getBTD: " <<<"$out" ||
  fail "the in-memory example printed no message number of the raised exception"

# The JVM-backed example finds the root's reference jar through the package config
# (ZelISR_REFERENCE_JAR) and loads the JVM itself; -Xcheck:jni must find nothing to warn of.
build jvm-host
if grep -q 'NEEDED.*libjvm' <<<"$(readelf -d "$work/example-jvm-host/jvm-host")"; then fail "jvm-host links libjvm"; fi
out="$("$work/example-jvm-host/jvm-host" 2>&1)" || fail "the JVM-backed example failed:"$'\n'"$out"
echo "$out"
expect "$out" "BTD orders: <btd name='orders'/> at /apiv1/business/businesstransactions/orders"
grep -q "^getBTD of a deleted BTD raised message 0xC0002A04 (the Java side's) in ZelISRAdapterImpl::getBTD: " <<<"$out" ||
  fail "the JVM-backed example printed no Java-side message number"
if grep -E "WARNING in native method|WARNING: JNI local refs|FATAL ERROR in native method" <<<"$out"; then
  fail "the JVM reported a JNI fault"
fi
echo "example test passed"
