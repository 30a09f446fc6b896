#!/usr/bin/env bash
# zelisr-host in a real terminal, typed at as a person types: a tmux pane (200x50) on a socket of
# this test's own, keys sent with send-keys, the screen read with capture-pane.
#   ZelHostTerminalTest.sh HOST TMUX SCRATCH
# Types a command, recalls it with Up and edits it with Left, Home, End and typed characters,
# completes a command name and BTD names with Tab and lists the choices, searches with Ctrl-R, and
# checks the history file: written to the home directory by default, readable by its owner alone,
# without the settings of setRepositoryDetails, read again by the next run, cut back to 1000
# lines, left alone when it is not a history file; --history FILE and --no-history; and a
# standard output that is not the terminal, which reads the terminal plainly. Each step waits for
# what the screen must show; only the overall deadline, there to end a run that hangs, ever fails
# a step on time.
set -u
host=$(realpath "$1") tmux_program=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/home" "$scratch/home2"
deadline=$((SECONDS + 240))

# The socket's path must fit a socket address; a long build directory gets a named one instead.
socket="$scratch/tmux.sock"
if ((${#socket} < 100)); then tmux_socket=(-S "$socket"); else tmux_socket=(-L "zelisr-host-test-$$"); fi
t() { "$tmux_program" "${tmux_socket[@]}" -f /dev/null "$@"; }
trap 't kill-server >/dev/null 2>&1' EXIT

# Each run of the host: in the scratch directory, with no locale (the host must read UTF-8 all
# the same), files created under umask 022 (the history file must still be its owner's alone).
cat >"$scratch/run.sh" <<'EOF'
#!/usr/bin/env bash
cd "$(dirname "$0")" || exit 99
umask 022
host=$1 home=$2 out=$3
shift 3
if [ "$out" = - ]; then out=/dev/stdout; fi
env -u LANG -u LC_ALL -u LC_CTYPE HOME="$home" "$host" "$@" >"$out"
echo "zelisr-host exited with status $?"
exec sleep 3600
EOF
chmod +x "$scratch/run.sh"

screen() { t capture-pane -p -S - -t zelisr 2>/dev/null; }
# The line the cursor is on: the last one that is not blank.
cursor_line() { screen | sed -e 's/[[:space:]]*$//' | awk 'NF { last = $0 } END { print last }'; }

fail() {
  echo "FAILED: $1"
  echo "--- screen ---"
  screen | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
  exit 1
}

# A host that has ended while a step waits for it to show something will never show it.
exited='zelisr-host exited with status'
check_running() {
  if screen | grep -q "^$exited"; then fail "zelisr-host ended while the screen was to show '$1'"; fi
}

# wait_cursor TEXT: until the cursor's line reads TEXT.
wait_cursor() {
  while [ "$(cursor_line)" != "$1" ]; do
    check_running "$1"
    ((SECONDS < deadline)) || fail "the cursor's line never read '$1' (it reads '$(cursor_line)')"
    sleep 0.1
  done
}
# wait_lines TEXT COUNT: until COUNT lines of the screen read TEXT.
wait_lines() {
  while (($(screen | sed -e 's/[[:space:]]*$//' | grep -cxF -- "$1") < $2)); do
    check_running "$1"
    ((SECONDS < deadline)) || fail "the screen never showed '$1' $2 times"
    sleep 0.1
  done
}
prompt() { wait_cursor "zelisr>"; }
keys() { t send-keys -t zelisr "$@"; }
type_line() { prompt; keys -l "$1"; keys Enter; }

# A session that lives as long as the test keeps the tmux server up between runs: killing a run's
# session would otherwise end the server, and the next run's new-session could reach it while it
# exits ("server exited unexpectedly").
t new-session -d -s keep -x 20 -y 5 "exec sleep 3600" || { echo "FAILED: tmux could not start"; exit 1; }

# start HOME [ARGS...]: a run on the pane; start_to FILE HOME [ARGS...]: its output to FILE.
start_to() {
  t kill-session -t zelisr >/dev/null 2>&1
  t new-session -d -s zelisr -x 200 -y 50 "$scratch/run.sh" "$host" "$2" "$1" "${@:3}" ||
    fail "tmux could not start a session"
}
start() {
  start_to - "$@"
  prompt
}
# wait_exit: until the host has ended, which it must do with status 0.
wait_exit() {
  while ! screen | grep -q "^$exited "; do
    ((SECONDS < deadline)) || fail "zelisr-host did not end"
    sleep 0.1
  done
  screen | grep -qx "$exited 0" || fail "zelisr-host did not end with status 0"
}
finish() {
  prompt
  keys C-d
  wait_exit
}
mode_of() { stat -c %a "$1"; }

history="$scratch/home/.zelisr_history"
start "$scratch/home"

type_line 'createBTD orders "<o/>"'
wait_lines "uri: /apiv1/business/businesstransactions/orders" 1
type_line 'createBTD invoices "<i/>"'
wait_lines "uri: /apiv1/business/businesstransactions/invoices" 1
type_line 'btdExists ordrs'
wait_lines "false" 1

# Up brings the line back; Left moves into it, and a typed character goes where the cursor is.
prompt
keys Up
wait_cursor "zelisr> btdExists ordrs"
keys Left Left e
wait_cursor "zelisr> btdExists orders"
keys Enter
wait_lines "true" 1

# Tab: as far as the command names agree, then the choices, then the one command.
prompt
keys -l getB
keys Tab
wait_cursor "zelisr> getBTD"
keys Tab
wait_lines "getBTD       getBTDNames" 1
wait_cursor "zelisr> getBTD"
keys -l N
keys Tab
wait_cursor "zelisr> getBTDNames"
keys Enter
wait_lines "names: invoices orders" 1

# Tab after getBTD: the BTD names of the registry, one not ASCII among them.
type_line 'createBTD größe "<g/>"'
wait_lines "uri: /apiv1/business/businesstransactions/größe" 1
prompt
keys -l 'getBTD inv'
keys Tab
wait_cursor "zelisr> getBTD invoices"
keys Enter
wait_lines "content: <i/>" 1
prompt
keys -l 'getBTD gr'
keys Tab
wait_cursor "zelisr> getBTD größe"
keys Enter
wait_lines "content: <g/>" 1

type_line 'setRepositoryDetails registry.example engineer s3cret-word true db schema 5'
wait_lines "ok" 1

# Ctrl-R finds the last line holding what is typed; Enter runs it.
prompt
keys C-r
keys -l ordrs
wait_cursor "bck:ordrs"
keys Enter
wait_lines "false" 2
finish

# The history file: its owner's alone, each line as typed, no settings of setRepositoryDetails.
[ -f "$history" ] || fail "no history file $history"
[ "$(mode_of "$history")" = 600 ] || fail "the history file's mode is $(mode_of "$history"), not 600"
grep -qxF 'btdExists\040orders' "$history" || fail "the history file lacks 'btdExists orders': $(cat "$history")"
if grep -q 's3cret' "$history"; then fail "the history file holds the settings of setRepositoryDetails"; fi

# The next run starts with that history. Home and End go to either end of the line.
start "$scratch/home"
keys Up
wait_cursor "zelisr> btdExists ordrs"
keys Home
keys -l '# '
keys End
keys -l x
wait_cursor "zelisr> # btdExists ordrsx"
keys C-u
finish

# --history FILE: that file, and the default one is left alone.
start "$scratch/home" --history "$scratch/other.history"
type_line 'btdExists elsewhere'
wait_lines "false" 1
finish
grep -qxF 'btdExists\040elsewhere' "$scratch/other.history" || fail "--history wrote no line to its file"
[ "$(mode_of "$scratch/other.history")" = 600 ] || fail "--history's file is not its owner's alone"
if grep -q elsewhere "$history"; then fail "with --history the default history file was written"; fi

# --no-history: no file at all.
start "$scratch/home2" --no-history
type_line 'btdExists nowhere'
wait_lines "false" 1
finish
[ -e "$scratch/home2/.zelisr_history" ] && fail "--no-history wrote a history file"

# A history longer than the history keeps is cut back to its last 1000 lines when it is read.
mkdir -p "$scratch/home3"
{ echo '_HiStOrY_V2_'; for i in $(seq 1 1005); do echo "btdExists\\040b$i"; done; } >"$scratch/home3/.zelisr_history"
start "$scratch/home3"
keys Up
wait_cursor "zelisr> btdExists b1005"
keys C-u
finish
[ "$(wc -l <"$scratch/home3/.zelisr_history")" = 1001 ] || fail "the long history was not cut back to 1000 lines"
[ "$(sed -n 2p "$scratch/home3/.zelisr_history")" = 'btdExists\040b6' ] || fail "the long history lost other lines than its first"

# A file that is not a history file is read by no one and written by no one: said once.
echo "my notes" >"$scratch/notes.txt"
start "$scratch/home" --history "$scratch/notes.txt"
wait_lines "zelisr-host: cannot read history file '$scratch/notes.txt': it is not a history file; the history is kept for this run only" 1
type_line 'btdExists notes'
wait_lines "false" 1
finish
[ "$(cat "$scratch/notes.txt")" = "my notes" ] || fail "a file that is not a history file was written"

# Standard output that is not the terminal: the terminal is read plainly, and the file gets the
# prompts and the results, with nothing of a line editor's.
start_to "$scratch/out.txt" "$scratch/home"
while [ "$(cat "$scratch/out.txt" 2>/dev/null)" != "zelisr> " ]; do
  check_running "the first prompt in the output file"
  ((SECONDS < deadline)) || fail "no prompt in the output file: '$(cat "$scratch/out.txt")'"
  sleep 0.1
done
keys -l 'btdExists plain'
keys Enter C-d
wait_exit
[ "$(cat "$scratch/out.txt")" = $'zelisr> false\nzelisr> ' ] || fail "the output file holds '$(cat -A "$scratch/out.txt")'"

echo "zelisr-host terminal test passed"
