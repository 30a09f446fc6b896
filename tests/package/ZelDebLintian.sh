#!/usr/bin/env bash
# Debian's checks of the packages that zelisr_deb_package built (WORK_DIR/debs), with the
# overrides the packages ship: any error or warning fails.
#   ZelDebLintian.sh WORK_DIR
set -euo pipefail
work="$1"
fail() { echo "lintian test failed: $*" >&2; exit 1; }
debs=("$work"/debs/*.deb)
[ -f "${debs[0]}" ] || fail "no packages in $work/debs (zelisr_deb_package builds them)"

# lintian refuses nothing as root, but says so on standard error.
out="$(lintian --fail-on error,warning --display-level '>=warning' --info "${debs[@]}" 2>&1)" && status=0 || status=$?
echo "$out"
[ "$status" -eq 0 ] || fail "lintian exited with $status"
echo "lintian test passed"
