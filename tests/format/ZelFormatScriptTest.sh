#!/usr/bin/env bash
# scripts/format.sh on a scratch checkout (a path with a space) holding the project's script and
# .clang-format: a formatted source, two that are not (one in a folder, one with a space in its
# name), an untracked source and a text file that are not formatted either. --check names the two
# tracked ones, fails and changes nothing; a run without it formats those two alone; --check then
# passes quietly; a wrong argument is refused.
#   ZelFormatScriptTest.sh <source dir> <work dir>
set -euo pipefail
source_dir="$1"
work="$2/scratch checkout"
fail() { echo "check failed: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/scripts" "$work/sub dir"
cp "$source_dir/scripts/format.sh" "$work/scripts/"
cp "$source_dir/.clang-format" "$work/"
cd "$work"
printf 'int formatted() {\n    return 1;\n}\n' >good.cpp
printf 'int  unformatted( ){return 2;}\n' >bad.hpp
printf 'struct  S{int x;};\n' >"sub dir/odd name.cc"
printf 'int  untracked( ){return 3;}\n' >untracked.cpp
printf 'int  notCode( ){return 4;}\n' >notes.txt
git init -q .
git add good.cpp bad.hpp "sub dir/odd name.cc" notes.txt scripts .clang-format
snapshot() { md5sum good.cpp bad.hpp "sub dir/odd name.cc" untracked.cpp notes.txt; }
before="$(snapshot)"

set +e
listed="$(scripts/format.sh --check 2>/dev/null)"
status=$?
set -e
[ "$status" -eq 1 ] || fail "--check on unformatted files exited $status, not 1"
[ "$listed" = "$(printf 'bad.hpp\nsub dir/odd name.cc')" ] || fail "--check listed: $listed"
[ "$(snapshot)" = "$before" ] || fail "--check changed a file"

listed="$(scripts/format.sh 2>/dev/null)" || fail "formatting exited $?"
[ "$listed" = "$(printf 'bad.hpp\nsub dir/odd name.cc')" ] || fail "formatting listed: $listed"
[ "$(cat bad.hpp)" = "int unformatted() {
    return 2;
}" ] || fail "bad.hpp became: $(cat bad.hpp)"
[ "$(cat "sub dir/odd name.cc")" = "struct S {
    int x;
};" ] || fail "odd name.cc became: $(cat "sub dir/odd name.cc")"
after="$(snapshot)"
for file in good.cpp untracked.cpp notes.txt; do
  [ "$(grep -F " $file" <<<"$after")" = "$(grep -F " $file" <<<"$before")" ] || fail "$file was changed"
done

listed="$(scripts/format.sh --check 2>&1)" || fail "--check on formatted files exited $?"
[ -z "$listed" ] || fail "--check on formatted files printed: $listed"

set +e
scripts/format.sh --fix >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "a wrong argument exited $status, not 2"
echo "format.sh: check, format and refusal as expected"
