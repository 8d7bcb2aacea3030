#!/usr/bin/env bash
# The interactive prompt on a real terminal: vorn runs in a tmux pane of a
# private tmux server, keys are sent with send-keys and the screen is read
# with capture-pane. Every check polls the screen until the expected text
# shows or a deadline passes; no fixed pause decides a result.
#
#   prompt_tmux.sh VORN
#
# Exits 77 (skipped) when tmux is not installed.
set -u

vorn=$(realpath "$1") || exit 1
command -v tmux >/dev/null 2>&1 || { echo "tmux not found: skipped"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-prompt-XXXXXX") || exit 1
home="$scratch/home"
mkdir -p "$home/.config/vorn"
socket="$scratch/tmux.sock"
tmux_() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  echo "--- screen"
  tmux_ capture-pane -p -t vorn 2>/dev/null
  exit 1
}

# Starts vorn in a fresh pane; its exit status goes to $scratch/status.
start() {
  rm -f "$scratch/status"
  tmux_ kill-session -t vorn >/dev/null 2>&1
  for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
    unset "$name"
  done
  tmux_ new-session -d -s vorn -x 120 -y 40 \
    "cd '$home' && HOME='$home' '$vorn' --no-color; echo \$? >'$scratch/status'; sleep 600" ||
    fail "tmux could not start a session"
}

# wait_for REGEX [SECONDS]: polls the screen until a line matches.
wait_for() {
  local deadline=$((SECONDS + ${2:-10}))
  while [ $SECONDS -le $deadline ]; do
    tmux_ capture-pane -p -t vorn 2>/dev/null | grep -Eq -- "$1" && return 0
    [ -s "$scratch/status" ] && fail "vorn ended while waiting for '$1'"
    sleep 0.1
  done
  fail "no line matching '$1' on the screen"
}

# wait_for_exit [SECONDS]: prints vorn's exit status once it has ended.
wait_for_exit() {
  local deadline=$((SECONDS + ${1:-10}))
  while [ $SECONDS -le $deadline ]; do
    if [ -s "$scratch/status" ]; then
      cat "$scratch/status"
      return 0
    fi
    sleep 0.1
  done
  fail "vorn did not end"
}

# A start-up script of the configuration directory runs before the prompt.
echo 'Clock.new name=fromInit' >"$home/.config/vorn/init.vorn"

start
wait_for '^vorn> ?$'
# The working directory's script is not even looked for unless asked for.
tmux_ capture-pane -p -t vorn | grep -q "vorn-init.vorn" &&
  fail "./vorn-init.vorn was looked for without being asked for"

# Tab on "var-p" offers var-print and var-print-all, in that order.
tmux_ send-keys -t vorn 'var-p' Tab
wait_for '(^|[[:space:]])var-print[[:space:]]+var-print-all([[:space:]]|$)'
tmux_ send-keys -t vorn C-u

# Tab after "var-set " offers the option names.
tmux_ send-keys -t vorn 'var-set ' Tab
wait_for '(^|[[:space:]])val=[[:space:]]+var=([[:space:]]|$)'
tmux_ send-keys -t vorn C-u

# The object made by init.vorn exists at the prompt.
tmux_ send-keys -t vorn 'fromInit.Name' Enter
wait_for '^fromInit$'

# complete TYPED REGEX: Tab after TYPED must leave a line matching REGEX
# (one candidate is inserted, several are listed); the line is then cleared.
complete() {
  tmux_ send-keys -t vorn "$1" Tab
  wait_for "$2"
  tmux_ send-keys -t vorn C-u
  tmux_ send-keys -t vorn C-l
  wait_for '^vorn> ?$'
}
tmux_ send-keys -t vorn 'var-set var=myCount val=7' Enter
wait_for '^vorn> ?$'
# Objects and classes at the start of a line, each with its ".".
complete 'fromI' '^vorn> fromInit\.$'
complete 'Cloc' '^vorn> Clock\.$'
# After "object." its properties and its commands.
complete 'fromInit.fre' '^vorn> fromInit\.freq$'
complete 'fromInit.dele' '^vorn> fromInit\.delete$'
# A property option takes object names, then the object's properties.
complete 'object-prop-read prop=fromI' '^vorn> object-prop-read prop=fromInit\.$'
complete 'object-prop-read prop=fromInit.fre' '^vorn> object-prop-read prop=fromInit\.freq$'
# Variables after "$" and for the variable commands' "var=".
complete 'echo $myC' '^vorn> echo \$myCount$'
complete 'var-print var=myC' '^vorn> var-print var=myCount$'

# An open block shows the continuation prompt until it is closed.
tmux_ send-keys -t vorn 'if 1 {' Enter
wait_for '^\.\.\.> ?$'
tmux_ send-keys -t vorn 'var-set var=inBlock val=7' Enter
wait_for '^\.\.\.> var-set var=inBlock val=7$'
tmux_ send-keys -t vorn '} else {' Enter '}' Enter
tmux_ send-keys -t vorn 'var-print var=inBlock' Enter
wait_for '^inBlock : int = 7$'

# A multi-line block is one entry of the history.
tmux_ send-keys -t vorn 'if 1 {' Enter
wait_for '^\.\.\.> ?$'
tmux_ send-keys -t vorn 'echo block ran' Enter '}' Enter
wait_for '^block ran ?$'

# Ctrl-C during a run stops it with a line of its own and the time.
tmux_ send-keys -t vorn 'run obj=fromInit' Enter
sleep 0.5
tmux_ send-keys -t vorn C-c
wait_for '^stopped at simulated time [0-9.e+-]+ s$'
wait_for '^vorn> ?$'

# Ctrl-D on an empty line leaves with status 0.
tmux_ send-keys -t vorn C-d
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status after Ctrl-D, expected 0"

# The history was saved in the configuration directory...
history="$home/.config/vorn/replxx-command-history"
[ -f "$history" ] || fail "no history file $history"
grep -qx 'var-print var=inBlock' "$history" ||
  fail "the last command is not in the history: $(cat "$history")"

# The block was saved as one entry: its three lines under one stamp.
awk '/^### /{n++} END{exit !(n >= 3)}' "$history" ||
  fail "the history has no stamped entries: $(cat "$history")"
grep -Pzq '### [^\n]*\nif 1 \{\necho block ran\n\}\n' "$history" ||
  fail "the block is not one history entry: $(cat "$history")"

# ... and the next session recalls the last command with the Up key, and
# the block before it whole, which runs again.
start
wait_for '^vorn> ?$'
tmux_ send-keys -t vorn Up
wait_for '^vorn> run obj=fromInit$'
tmux_ send-keys -t vorn Up
wait_for '^vorn> if 1 \{$'
wait_for '^echo block ran$'
tmux_ send-keys -t vorn Enter
wait_for '^block ran ?$'
wait_for '^vorn> ?$'
tmux_ send-keys -t vorn C-d
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status of the second session"

echo "prompt checks passed"
exit 0
