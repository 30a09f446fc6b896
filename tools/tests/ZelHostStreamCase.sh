#!/usr/bin/env bash
# Runs zelisr-host in one situation of its standard streams or its input, for the host run tests
# (tools/tests/CMakeLists.txt), and exits with the host's status.
#   ZelHostStreamCase.sh CASE HOST SCRATCH [ARGS...]
# ARGS (the registry's options) go to the host first; SCRATCH is an empty directory of the
# test's own. What the host writes to standard output and standard error comes out as it is,
# unless the case says otherwise.
set -u
case_name=$1 host=$2 scratch=$3
shift 3
script="$scratch/script.zel"
printf 'createBTD b1 "<b/>"\nbtdExists b1\n' >"$script"

case "$case_name" in
  stdin-closed)
    exec "$host" "$@" <&- ;;
  stdout-closed)
    exec "$host" "$@" "$script" >&- ;;
  stdout-full)
    exec "$host" "$@" "$script" >/dev/full ;;
  stderr-closed)
    # The trace file, opened after the start, must not become standard error: the message of
    # the failed write is dropped, not written into it. The trace file comes out as the output.
    "$host" "$@" --trace-file "$scratch/trace" <"$script" >/dev/full 2>&-
    status=$?
    cat "$scratch/trace"
    exit "$status" ;;
  reader-gone)
    # Far more output than a pipe holds, read by a reader that leaves after the first line: the
    # host must stop there, so that the last command never runs (its trace record says if it did).
    { yes 'btdExists b' | head -n 20000; echo 'createBTD last "<b/>"'; } >"$script"
    "$host" "$@" --trace-level 4 --trace-file "$scratch/trace" "$script" | head -n 1
    status=${PIPESTATUS[0]}
    if grep -q '"last"' "$scratch/trace"; then echo "the last command ran"; fi
    exit "$status" ;;
  long-line)
    # One byte over the limit, made as it is read: the host must refuse it without taking it all.
    { echo 'btdExists b'; head -c $((64 * 1024 * 1024 + 1)) /dev/zero | tr '\0' x; } | "$host" "$@"
    exit "${PIPESTATUS[1]}" ;;
  out-of-memory)
    # A document under the input limit whose command needs more memory than the host may have.
    head -c $((60 * 1024 * 1024)) /dev/zero | tr '\0' x >"$scratch/big.xml"
    printf 'btdExists b\ncreateBTD big @big.xml\nbtdExists big\n' >"$script"
    (ulimit -v 400000 && exec "$host" "$@" "$script")
    status=$?
    rm -f "$scratch/big.xml"
    exit "$status" ;;
  fifo-document)
    # Nobody writes to the FIFO: opening it would wait for ever.
    mkfifo "$scratch/doc.fifo"
    printf 'createBTD b1 @doc.fifo\nbtdExists b1\n' >"$script"
    exec "$host" "$@" "$script" ;;
  broker-name-not-utf8)
    exec "$host" "$@" --broker-name "$(printf 'ab\377c')" -c listBTDs ;;
  fifo-script)
    exec "$host" "$@" <(cat "$script") ;;
  *)
    echo "ZelHostStreamCase.sh: unknown case '$case_name'" >&2
    exit 99 ;;
esac
