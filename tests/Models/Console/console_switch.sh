#!/usr/bin/env bash
# Boots a LEON3 guest with -D console=KIND and checks where its output went:
#
#   console_switch.sh KIND VORN BOARD_SCRIPT IMAGE EXPECTED
#
#   ui     ttyview, started without a terminal, shows the line on standard
#          error; nothing of it reaches standard output
#   ui_terminal  on a terminal (made by script(1)) ttyview shows the line
#          there, not on the simulator's standard error
#   xterm  the xterm window (on a virtual X server) shows the line, as its
#          log records it
#   bad    an unknown kind stops the script with its message
#
# Exits with 77 (skipped) without the LEON3 plug-in, and for xterm without
# xvfb-run or /usr/bin/xterm.
set -u
kind=$1 vorn=$2 board=$3 image=$4 expected=$5
. "$(dirname "$0")/guest_env.sh"
run() {
  HOME="$scratch/home" setsid -w "$@" --no-color -D elf="$image" "$board" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
}
failed=0
fail() { echo "FAILED: $*"; cat "$scratch/err"; failed=1; }
# Every line the guest printed is a whole line of FILE.
shows_guest() {
  while IFS= read -r line; do
    grep -qxF -- "$line" "$1" || return 1
  done <"$expected"
}
case $kind in
ui)
  run "$vorn" -D console=ui
  status=$?
  [ $status -eq 0 ] || fail "exit status $status"
  shows_guest "$scratch/err" || fail "ttyview did not show the guest's output"
  if grep -qF -- "$(head -n1 "$expected")" "$scratch/out"; then
    fail "the guest's output reached standard output"
  fi
  ;;
ui_terminal)
  command -v script >/dev/null || { echo "skipped: no script"; exit 77; }
  # The shell stays a moment after vorn, so that script(1) has read all
  # that reached the terminal before its child ends.
  HOME="$scratch/home" script -qec "$(printf '%q ' "$vorn" --no-color \
    -D console=ui -D elf="$image" "$board") >'$scratch/out' 2>'$scratch/err'
    s=\$?; sleep 0.2; exit \$s" \
    "$scratch/typescript" </dev/null >/dev/null
  status=$?
  [ $status -eq 0 ] || fail "exit status $status"
  tr -d '\r' <"$scratch/typescript" >"$scratch/terminal"
  shows_guest "$scratch/terminal" || fail "the terminal did not show the line"
  if grep -qF -- "$(head -n1 "$expected")" "$scratch/err"; then
    fail "ttyview wrote to standard error although it had a terminal"
  fi
  ;;
xterm)
  command -v xvfb-run >/dev/null || { echo "skipped: no xvfb-run"; exit 77; }
  [ -x /usr/bin/xterm ] || { echo "skipped: no /usr/bin/xterm"; exit 77; }
  printf 'XTerm*logging: true\nXTerm*logFile: %s\n' "$scratch/xterm.log" \
    >"$scratch/resources"
  XENVIRONMENT="$scratch/resources" run xvfb-run -a "$vorn" -D console=xterm
  status=$?
  [ $status -eq 0 ] || fail "exit status $status"
  tr -d '\r' <"$scratch/xterm.log" >"$scratch/window" 2>/dev/null
  diff -u "$expected" "$scratch/window" || fail "the window showed otherwise"
  ;;
bad)
  run "$vorn" -D console=serial
  status=$?
  [ $status -ne 0 ] || fail "an unknown console kind was accepted"
  grep -qF '"console must be ui or xterm"' "$scratch/err" ||
    fail "no message for the unknown kind"
  ;;
esac
exit $failed
