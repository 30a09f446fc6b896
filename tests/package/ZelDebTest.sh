#!/usr/bin/env bash
# The Debian package as a machine that installs it sees it:
#   ZelDebTest.sh SOURCE_DIR WORK_DIR CXX
# 1. builds zelisr_<version>_<arch>.deb with scripts/package.sh (the README's command);
# 2. checks its control data: every dependency is one this Debian system resolves (each is met by
#    an installed package of the named version; the JDK's runtime among them), and every file is
#    under /usr;
# 3. installs it into a scratch root (dpkg-deb -x; nothing touches the real system);
# 4. builds the package-consumer project against that root through CMake (find_package), and
#    through pkg-config with make and with Meson, and runs each on the in-memory and the
#    JVM-backed registry (with the installed reference registry jar);
# 5. runs the installed host program from the root on the JVM-backed registry.
set -euo pipefail
src="$1" work="$2" cxx="$3"
consumer="$src/tests/package/consumer"

fail() { echo "deb package test failed: $*" >&2; exit 1; }
step() { echo "== $*"; }
# expect_output NAME TEXT REGEX...: each extended regex must match a line of TEXT.
expect_output() {
  local name="$1" text="$2"; shift 2
  for regex in "$@"; do
    grep -Eq -- "$regex" <<<"$text" || fail "$name printed no line matching '$regex':"$'\n'"$text"
  done
}

rm -rf "$work"
mkdir -p "$work"

step "build the package: scripts/package.sh"
"$src/scripts/package.sh" "$work/build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "scripts/package.sh"; }
deb="$(tail -n 1 "$work/package.log")"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake")"
arch="$(dpkg --print-architecture)"
[ "$(basename "$deb")" = "zelisr_${version}_${arch}.deb" ] || fail "the package is $deb, not zelisr_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb"
echo "$deb"

step "control data"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
[ "$(dpkg-deb --field "$deb" Package)" = zelisr ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
depends="$(dpkg-deb --field "$deb" Depends)"
grep -Eq '(^|, )openjdk-17-jre-headless( |,|$)' <<<"$depends" || fail "Depends lacks the JDK's runtime: $depends"
for lib in libc6 libstdc\\+\\+6; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done
# Each group of alternatives (a | b (>= v)) is met by one installed package.
satisfied() {
  local alternative name op version installed
  IFS='|' read -ra alternatives <<<"$1"
  for alternative in "${alternatives[@]}"; do
    if [[ "$alternative" =~ ^[[:space:]]*([a-z0-9.+-]+)(:[a-z0-9]+)?[[:space:]]*(\(([<>=]+)[[:space:]]*([^\)]+)\))?[[:space:]]*$ ]]; then
      name="${BASH_REMATCH[1]}" op="${BASH_REMATCH[4]}" version="${BASH_REMATCH[5]}"
    else
      fail "malformed dependency '$alternative'"
    fi
    installed="$(dpkg-query -W -f='${Status} ${Version}\n' "$name" 2>/dev/null | sed -n 's/^install ok installed //p' | head -n 1)"
    [ -n "$installed" ] || continue
    [ -z "$op" ] && return 0
    dpkg --compare-versions "$installed" "$op" "$version" && return 0
  done
  return 1
}
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  satisfied "$group" || fail "no installed package satisfies '$group'"
done
outside="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -Ev '^\./(usr/.*)?$' || true)"
[ -z "$outside" ] || fail "files outside /usr:"$'\n'"$outside"

step "install into a scratch root: dpkg-deb -x"
# The build tree goes: nothing installed may lean on it.
mv "$deb" "$work/"
deb="$work/$(basename "$deb")"
rm -rf "$work/build"
root="$work/root"
dpkg-deb -x "$deb" "$root"
multiarch="$("$cxx" -print-multiarch)"
libdir="$root/usr/lib/$multiarch"
jar="$root/usr/share/zelisr/zelisr-reference.jar"
[ -f "$jar" ] || fail "no reference registry jar in the package"
consumer_expect=("^uri: /apiv1/business/businesstransactions/orders$" "^raised: 0xC0000840"
                 "^jvm: <btd>jvm</btd> at /apiv1/business/businesstransactions/orders$")

step "CMake consumer: find_package(ZelISR) from the root"
cmake -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$root/usr" \
      >"$work/cmake-consumer.log" 2>&1 || { cat "$work/cmake-consumer.log"; fail "configure"; }
found="$(sed -n 's/^ZelISR_DIR:PATH=//p' "$work/cmake-consumer/CMakeCache.txt")"
[ "$found" = "$libdir/cmake/ZelISR" ] || fail "find_package found ZelISR in '$found', not in the root"
cmake --build "$work/cmake-consumer" >>"$work/cmake-consumer.log" 2>&1 || { cat "$work/cmake-consumer.log"; fail "build"; }
# Captured before grep reads it: grep -q leaves at its first match, and a writer still writing into
# the closed pipe dies of SIGPIPE, which pipefail would take for a failure.
libs="$(ldd "$work/cmake-consumer/consumer")" || fail "ldd cannot read the CMake consumer"
grep -q "libzelisr.so.1 => $libdir/" <<<"$libs" || fail "the CMake consumer does not load the root's libzelisr:"$'\n'"$libs"
out="$("$work/cmake-consumer/consumer" "$jar" 2>&1)" || fail "the CMake consumer failed:"$'\n'"$out"
echo "$out"
expect_output "the CMake consumer" "$out" "${consumer_expect[@]}"

step "pkg-config consumer: make with pkg-config --cflags --libs zelisr"
pkg_config=(pkg-config "--define-variable=prefix=$root/usr")
export PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
"${pkg_config[@]}" --exists --print-errors "zelisr = $version" || fail "pkg-config does not find zelisr $version"
echo "cflags: $("${pkg_config[@]}" --cflags zelisr)"
echo "libs:   $("${pkg_config[@]}" --libs zelisr)"
grep -q -- "-ljvm" <<<"$("${pkg_config[@]}" --libs zelisr)" || fail "zelisr's link line lacks the JVM"
mkdir -p "$work/make-consumer"
make -C "$work/make-consumer" -f "$consumer/Makefile" CXX="$cxx" PKG_CONFIG="${pkg_config[*]}" \
     >"$work/make-consumer.log" 2>&1 || { cat "$work/make-consumer.log"; fail "make"; }
# The root's libraries are not on the loader's path as /usr/lib/<multiarch> would be; libjvm is
# found through the run path that the pkg-config link line gives.
out="$(LD_LIBRARY_PATH="$libdir" "$work/make-consumer/consumer" "$jar" 2>&1)" || fail "the make consumer failed:"$'\n'"$out"
echo "$out"
expect_output "the make consumer" "$out" "${consumer_expect[@]}"

step "pkg-config consumer: Meson with dependency('zelisr')"
printf "[binaries]\npkgconfig = ['pkg-config', '--define-variable=prefix=%s/usr']\n" "$root" >"$work/meson-native.ini"
CXX="$cxx" meson setup "$work/meson-consumer" "$consumer" --native-file "$work/meson-native.ini" \
      >"$work/meson-consumer.log" 2>&1 || { cat "$work/meson-consumer.log"; fail "meson setup"; }
ninja -C "$work/meson-consumer" >>"$work/meson-consumer.log" 2>&1 || { cat "$work/meson-consumer.log"; fail "ninja"; }
out="$(LD_LIBRARY_PATH="$libdir" "$work/meson-consumer/consumer" "$jar" 2>&1)" || fail "the Meson consumer failed:"$'\n'"$out"
echo "$out"
expect_output "the Meson consumer" "$out" "${consumer_expect[@]}"

step "the installed host program on the JVM-backed registry"
printf 'createBTD orders "<btd>host</btd>"\ngetBTD orders\n' >"$work/host.zel"
out="$("$root/usr/bin/zelisr-host" --container-kind 2 "$work/host.zel" 2>&1)" || fail "zelisr-host failed:"$'\n'"$out"
echo "$out"
expect_output "zelisr-host" "$out" "<btd>host</btd>"
echo "deb package test passed"
