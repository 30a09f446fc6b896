#!/usr/bin/env bash
# Static analysis: clang-tidy-14 with the checks of .clang-tidy over every translation unit of the
# library, the host program, the JVM launcher, the tests and the benchmarks, as build/tidy compiles
# them (Clang, so that the flags are the ones clang-tidy understands). Every check is an error: the
# script fails on any finding, and on a file that clang-tidy cannot parse.
#   scripts/tidy.sh              every translation unit
#   scripts/tidy.sh REGEX...     only the sources whose path matches one of the regexes
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build=build/tidy
jobs="$(nproc 2>/dev/null || echo 2)"
start=$SECONDS

tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
runner="$(command -v run-clang-tidy-14 || true)"
cxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$tidy" ] || [ -z "$cxx" ]; then
  echo "tidy.sh: clang-tidy-14 and clang++ are needed (scripts/install-deps.sh --dev installs them)" >&2
  exit 2
fi

if ! grep -q 'version 14\.' <<<"$("$tidy" --version)"; then
  echo "tidy.sh: $tidy is not clang-tidy 14, for which .clang-tidy is written; findings may differ" >&2
fi

# Configuring is enough: no source includes a generated file. Debug keeps assert() in the code.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DZELISR_BUILD_TESTS=ON -DZELISR_REQUIRE_TEST_TOOLS=ON -DZELISR_BUILD_TOOLS=ON \
      -DZELISR_BUILD_BENCH=ON >/dev/null

# The project's own sources in the compilation database, each once; nothing generated (nothing
# under a build directory).
mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" "$@" <<'EOF'
import json, os, re, sys
database, root, patterns = sys.argv[1], sys.argv[2], sys.argv[3:]
own = re.compile(re.escape(root) + r"/(platform|registry|tools|tests|bench)/")
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path in seen or not own.match(path) or path.startswith(os.path.join(root, "build") + "/"):
        continue
    if patterns and not any(re.search(p, path) for p in patterns):
        continue
    seen.add(path)
    print(path)
EOF
)
if [ "${#files[@]}" -eq 0 ]; then
  echo "tidy.sh: no translation unit to check" >&2
  exit 2
fi

# run-clang-tidy-14 runs the files in parallel; without it, xargs does. Its colours, its command
# lines and clang's counts of suppressed warnings are dropped from the log.
log="$build/tidy.log"
set +e
if [ -n "$runner" ]; then
  regex="^($(printf '%s\n' "${files[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd '|'))\$"
  "$runner" -clang-tidy-binary "$tidy" -p "$build" -j "$jobs" -quiet "$regex" >"$log" 2>&1
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" "$tidy" -p "$build" --quiet >"$log" 2>&1
fi
status=$?
set -e
sed -E -e 's/\x1b\[[0-9;]*m//g' "$log" |
  sed -E -e "\\#^${tidy}( |\$)#d" -e '/^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$/d' \
         -e '/^Suppressed [0-9]+ warnings/d' -e '/^Use -header-filter=/d' >"$log.clean"
cat "$log.clean"
findings="$({ grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$log.clean" || true; } | sort -u | wc -l)"
elapsed=$((SECONDS - start))
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  echo "clang-tidy: $findings finding(s) in ${#files[@]} translation units (${elapsed}s); see above" >&2
  exit 1
fi
echo "clang-tidy: no findings in ${#files[@]} translation units (${elapsed}s)"
