#!/usr/bin/env bash
# Debian's checks of the packages that zelisr_deb_package built (WORK_DIR/debs), with the
# overrides the packages ship: any error or warning fails.
#   ZelDebLintian.sh WORK_DIR
# While libzelplatform loads libjvm directly (NEEDED libjvm.so), the libraries and the host
# program keep the JDK's private library directory in their run path, and lintian reports that
# as custom-library-search-path: that tag is set aside then, for the run path into the JDK alone.
# Once the libraries find the JVM at run time, the tag counts like every other.
set -euo pipefail
work="$1"
fail() { echo "lintian test failed: $*" >&2; exit 1; }
debs=("$work"/debs/*.deb)
[ -f "${debs[0]}" ] || fail "no packages in $work/debs (zelisr_deb_package builds them)"

lib="$(find "$work/root/usr/lib" -name 'libzelplatform.so.*.*' -type f | head -n 1)"
[ -n "$lib" ] || fail "no libzelplatform in $work/root"
jdk_runpath=no
if readelf -d "$lib" | grep -q 'NEEDED.*\[libjvm\.so\]'; then
  jdk_runpath=yes
fi

# lintian refuses nothing as root, but says so on standard error.
out="$(lintian --fail-on error,warning --display-level '>=warning' --info "${debs[@]}" 2>&1)" && status=0 || status=$?
echo "$out"
if [ "$status" -ne 0 ] && [ "$jdk_runpath" = yes ]; then
  # Every finding must be a run path into the JDK.
  others="$(grep -E '^[EW]: ' <<<"$out" | grep -Ev '^E: [a-z0-9.+-]+: custom-library-search-path RUNPATH /usr/lib/jvm/[^ ]*/lib/server ' || true)"
  [ -n "$others" ] || { echo "lintian: only the run path into the JDK (libjvm linked)"; exit 0; }
  fail "lintian found:"$'\n'"$others"
fi
[ "$status" -eq 0 ] || fail "lintian exited with $status"
echo "lintian test passed"
