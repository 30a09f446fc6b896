#!/usr/bin/env bash
# The Debian packages as a machine that installs them sees them:
#   ZelDebTest.sh SOURCE_DIR WORK_DIR CXX
# 1. builds the packages with scripts/package.sh (the README's command): libzelplatform1,
#    libzelisr1, libzelisr-dev, zelisr-host, zelisr-reference, zelisr-doc;
# 2. checks their control data: names, versions, sections; every dependency is one this Debian
#    system resolves (each is met by an installed package of the named version, or by one of these
#    packages); the packages of this build depend on each other at the same version; a package
#    whose binaries load libjvm depends on the JDK's runtime, and only then; the runtime library
#    packages declare their shared libraries (shlibs), have ldconfig run by dpkg's trigger and
#    have no maintainer scripts; every file is under /usr, each in one package, and every file a
#    full install of the build installs is in one of them; each package has its copyright and its
#    compressed changelog;
# 3. installs them into a scratch root (dpkg-deb -x; nothing touches the real system), which the
#    tests zelisr_deb_lintian and zelisr_deb_example use after this one (WORK_DIR/debs, /root);
# 4. builds the package-consumer project against that root through CMake (find_package), and
#    through pkg-config with make and with Meson, and runs each on the in-memory and the
#    JVM-backed registry (with the installed reference registry jar);
# 5. runs the installed host program from the root on the JVM-backed registry.
set -euo pipefail
src="$1" work="$2" cxx="$3"
consumer="$src/tests/package/consumer"
packages=(libzelplatform1 libzelisr1 libzelisr-dev zelisr-host zelisr-reference zelisr-doc)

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
mkdir -p "$work/debs"

step "build the packages: scripts/package.sh"
"$src/scripts/package.sh" "$work/build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "scripts/package.sh"; }
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake")"
arch="$(dpkg --print-architecture)"
declare -A deb
for package in "${packages[@]}"; do
  path="$(grep -E "/${package}_${version}_(${arch}|all)\.deb$" "$work/package.log" || true)"
  [ -f "$path" ] || fail "scripts/package.sh printed no ${package}_${version}_{${arch},all}.deb:"$'\n'"$(cat "$work/package.log")"
  mv "$path" "$work/debs/"
  deb[$package]="$work/debs/$(basename "$path")"
  echo "${deb[$package]}"
done
extra="$(find "$work/build" -maxdepth 1 -name '*.deb')"
[ -z "$extra" ] || fail "cpack made packages of no known component:"$'\n'"$extra"

step "control data"
field() { dpkg-deb --field "${deb[$1]}" "$2"; }
# Each group of alternatives (a | b (>= v)) is met by one installed package or by one of these.
satisfied() {
  local alternative name op want installed
  IFS='|' read -ra alternatives <<<"$1"
  for alternative in "${alternatives[@]}"; do
    if [[ "$alternative" =~ ^[[:space:]]*([a-z0-9.+-]+)(:[a-z0-9]+)?[[:space:]]*(\(([<>=]+)[[:space:]]*([^\)]+)\))?[[:space:]]*$ ]]; then
      name="${BASH_REMATCH[1]}" op="${BASH_REMATCH[4]}" want="${BASH_REMATCH[5]}"
    else
      fail "malformed dependency '$alternative'"
    fi
    if [ -n "${deb[$name]:-}" ]; then
      installed="$version"
    else
      installed="$(dpkg-query -W -f='${Status} ${Version}\n' "$name" 2>/dev/null | sed -n 's/^install ok installed //p' | head -n 1)"
    fi
    [ -n "$installed" ] || continue
    [ -z "$op" ] && return 0
    dpkg --compare-versions "$installed" "$op" "$want" && return 0
  done
  return 1
}
# has_dependency PACKAGE FIELD NAME [CONSTRAINT]: FIELD names NAME, with exactly CONSTRAINT if given.
has_dependency() {
  local list; list="$(field "$1" "$2")"
  if [ -n "${4:-}" ]; then
    grep -Eq "(^|, )$3 \\($4\\)(,|$)" <<<"$list"
  else
    grep -Eq "(^|, )$3( \\([^)]*\\))?(,|$)" <<<"$list"
  fi
}
declare -A section=([libzelplatform1]=libs [libzelisr1]=libs [libzelisr-dev]=libdevel [zelisr-host]=utils
                    [zelisr-reference]=java [zelisr-doc]=doc)
for package in "${packages[@]}"; do
  dpkg-deb --field "${deb[$package]}" Package Version Architecture Section Depends Recommends
  [ "$(field "$package" Package)" = "$package" ] || fail "$package: package name"
  [ "$(field "$package" Version)" = "$version" ] || fail "$package: version"
  [ "$(field "$package" Section)" = "${section[$package]}" ] || fail "$package: section $(field "$package" Section)"
  IFS=',' read -ra groups <<<"$(field "$package" Depends)"
  for group in "${groups[@]}"; do
    satisfied "$group" || fail "$package: nothing satisfies '$group'"
  done
  contents="$(dpkg-deb --fsys-tarfile "${deb[$package]}" | tar -t)"
  outside="$(grep -Ev '^\./(usr/.*)?$' <<<"$contents" || true)"
  [ -z "$outside" ] || fail "$package: files outside /usr:"$'\n'"$outside"
  for file in copyright changelog.gz; do
    grep -qx "\./usr/share/doc/$package/$file" <<<"$contents" || fail "$package has no /usr/share/doc/$package/$file"
  done
  grep -v '/$' <<<"$contents" >>"$work/packaged.txt"
done
# The reference documentation: the HTML of the public headers, with a page per operation's class.
docs="$(dpkg-deb --fsys-tarfile "${deb[zelisr-doc]}" | tar -t)"
for page in index.html classZelISRAdapter.html; do
  grep -qx "\./usr/share/doc/zelisr-doc/html/$page" <<<"$docs" || fail "zelisr-doc has no html/$page"
done
for lib in libc6 'libstdc\+\+6'; do
  has_dependency libzelplatform1 Depends "$lib" || fail "libzelplatform1 does not depend on $lib (dpkg-shlibdeps)"
done
has_dependency libzelisr1 Depends libzelplatform1 "= $version" || fail "libzelisr1 does not depend on libzelplatform1 (= $version)"
for package in libzelisr-dev zelisr-host; do
  for lib in libzelisr1 libzelplatform1; do
    has_dependency "$package" Depends "$lib" "= $version" || fail "$package does not depend on $lib (= $version)"
  done
done
has_dependency zelisr-host Recommends zelisr-reference "= $version" || fail "zelisr-host does not recommend the reference jar"
has_dependency libzelisr-dev Depends openjdk-17-jdk-headless || fail "libzelisr-dev does not depend on the JDK (jni.h)"
for package in libzelplatform1 libzelisr1; do
  control="$work/control/$package"
  mkdir -p "$work/control"
  dpkg-deb --control "${deb[$package]}" "$control"
  lib="${package%1}"
  [ "$(cat "$control/shlibs")" = "$lib 1 $package (>= $version)" ] || fail "$package: shlibs is '$(cat "$control/shlibs")'"
  grep -qx 'activate-noawait ldconfig' "$control/triggers" || fail "$package does not trigger ldconfig"
  for script in preinst postinst prerm postrm; do
    [ ! -e "$control/$script" ] || fail "$package has a $script script:"$'\n'"$(cat "$control/$script")"
  done
done
# Every file of a full install (as cpack staged it, with the prefix /usr) is in one package, and
# no file in two.
DESTDIR="$work/full" cmake --install "$work/build" >/dev/null
installed="$(cd "$work/full" && find . ! -type d | sort)"
packaged="$(sort "$work/packaged.txt")"
twice="$(uniq -d <<<"$packaged")"
[ -z "$twice" ] || fail "files in two packages:"$'\n'"$twice"
missing="$(comm -23 <(echo "$installed") <(echo "$packaged"))"
[ -z "$missing" ] || fail "files installed but in no package:"$'\n'"$missing"

step "install into a scratch root: dpkg-deb -x"
# The build tree goes: nothing installed may lean on it.
rm -rf "$work/build" "$work/full"
root="$work/root"
for package in "${packages[@]}"; do
  dpkg-deb -x "${deb[$package]}" "$root"
done
# A package whose binaries load libjvm depends on the JDK's runtime; the others do not.
for package in libzelplatform1 libzelisr1 zelisr-host; do
  loads_jvm=no
  for binary in $(dpkg-deb --fsys-tarfile "${deb[$package]}" | tar -t | grep -E '\.so\.[0-9.]+$|/bin/'); do
    [ -f "$root/$binary" ] && [ ! -L "$root/$binary" ] || continue
    if grep -q 'NEEDED.*\[libjvm\.so\]' <<<"$(readelf -d "$root/$binary")"; then loads_jvm=yes; fi
  done
  if has_dependency "$package" Depends openjdk-17-jre-headless; then depends_jre=yes; else depends_jre=no; fi
  [ "$loads_jvm" = "$depends_jre" ] || fail "$package: loads libjvm: $loads_jvm, depends on openjdk-17-jre-headless: $depends_jre"
done
multiarch="$("$cxx" -print-multiarch)"
libdir="$root/usr/lib/$multiarch"
jar="$root/usr/share/zelisr/zelisr-reference.jar"
[ -f "$jar" ] || fail "no reference registry jar in the packages"
step "the installed libraries and host program link no JVM"
for elf in "$libdir/libzelisr.so.1" "$libdir/libzelplatform.so.1" "$root/usr/bin/zelisr-host"; do
  dynamic="$(readelf -d "$elf")" || fail "readelf -d $elf"
  grep -E '\((NEEDED|RUNPATH|RPATH)\)' <<<"$dynamic" | sed "s|^|$(basename "$elf"): |"
  ! grep -Eq '\(NEEDED\).*libjvm' <<<"$dynamic" || fail "$elf needs libjvm"
  ! grep -Eq '\((RUNPATH|RPATH)\).*(lib/server|/jvm/)' <<<"$dynamic" || fail "$elf has a run path into a JDK"
done
consumer_expect=("^uri: /apiv1/business/businesstransactions/orders$" "^raised: 0xC0000840"
                 "^jvm: <btd>jvm</btd> at /apiv1/business/businesstransactions/orders$")

step "CMake consumer: find_package(ZelISR) from the root"
cmake -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$root/usr" \
      >"$work/cmake-consumer.log" 2>&1 || { cat "$work/cmake-consumer.log"; fail "configure"; }
found="$(sed -n 's/^ZelISR_DIR:PATH=//p' "$work/cmake-consumer/CMakeCache.txt")"
[ "$found" = "$libdir/cmake/ZelISR" ] || fail "find_package found ZelISR in '$found', not in the root"
[ "$(cat "$work/cmake-consumer/reference-jar.txt")" = "$jar" ] ||
  fail "ZelISR_REFERENCE_JAR is '$(cat "$work/cmake-consumer/reference-jar.txt")', not $jar"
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
libs="$("${pkg_config[@]}" --libs zelisr zelisr-jvmlauncher)"
! grep -Eq -- "-ljvm|lib/server|/jvm/" <<<"$libs" || fail "the link line carries a JVM or a run path into a JDK: $libs"
grep -q -- "/include/linux" <<<"$("${pkg_config[@]}" --cflags zelisr)" || fail "zelisr's Cflags lack jni.h's directories"
[ "$("${pkg_config[@]}" --variable=referencejar zelisr)" = "$jar" ] ||
  fail "pkg-config --variable=referencejar zelisr is '$("${pkg_config[@]}" --variable=referencejar zelisr)', not $jar"
mkdir -p "$work/make-consumer"
make -C "$work/make-consumer" -f "$consumer/Makefile" CXX="$cxx" PKG_CONFIG="${pkg_config[*]}" \
     >"$work/make-consumer.log" 2>&1 || { cat "$work/make-consumer.log"; fail "make"; }
# The root's libraries are not on the loader's path as /usr/lib/<multiarch> would be; libjvm is
# loaded by the consumer's JVM launcher (JAVA_HOME, else the JDK of the package's build).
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
