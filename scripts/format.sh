#!/usr/bin/env bash
# Formatting: clang-format-14 with the project's .clang-format over every C and C++ source and
# header that git tracks. Those are all the project's own: nothing third-party or generated is
# committed (build trees are ignored), and an untracked file is left alone.
#   scripts/format.sh            formats them in place and names the files it changed
#   scripts/format.sh --check    names the files that would change and fails (status 1) if there
#                                are any; changes nothing
# Status 2: a wrong argument, no clang-format 14, not a git checkout, or a file clang-format cannot
# read.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "$*" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

# Another version formats differently: only 14, which .clang-format is written for, decides.
format=""
for candidate in clang-format-14 clang-format; do
  path="$(command -v "$candidate" || true)"
  if [ -n "$path" ] && grep -q 'version 14\.' <<<"$("$path" --version)"; then
    format="$path"
    break
  fi
done
if [ -z "$format" ]; then
  echo "format.sh: clang-format 14 is needed (scripts/install-deps.sh --dev installs clang-format-14)" >&2
  exit 2
fi
if [ ! -f .clang-format ]; then
  echo "format.sh: no .clang-format in $(pwd)" >&2
  exit 2
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format.sh: $(pwd) is not a git checkout: the files to format are those git tracks" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx')
if [ "${#files[@]}" -eq 0 ]; then
  exit 0
fi

# The files whose formatting would change, in git's order: clang-format's list of replacements for
# each is empty when the file is formatted already.
changed=()
for file in "${files[@]}"; do
  if ! replacements="$("$format" --style=file --fallback-style=none --output-replacements-xml -- "$file")"; then
    echo "format.sh: clang-format failed on $file" >&2
    exit 2
  fi
  if grep -q '<replacement ' <<<"$replacements"; then
    changed+=("$file")
  fi
done

if [ "${#changed[@]}" -eq 0 ]; then
  exit 0
fi
printf '%s\n' "${changed[@]}"
if [ "$check" -eq 1 ]; then
  echo "format.sh: ${#changed[@]} file(s) not formatted; scripts/format.sh formats them" >&2
  exit 1
fi
"$format" --style=file --fallback-style=none -i -- "${changed[@]}"
echo "format.sh: formatted ${#changed[@]} file(s)" >&2
