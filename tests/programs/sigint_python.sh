#!/usr/bin/env bash
# Ctrl-C while Python code runs: a script's loop, and a Python command
# that sleeps. KeyboardInterrupt ends the script (its traceback names
# where it stood), vorn runs no later item of its command line and exits
# with status 130, as for a run ended by Ctrl-C.
#
#   sigint_python.sh VORN CASES_DIR
set -u
export LC_ALL=C
vorn=$(realpath "$1") cases=$(realpath "$2") || exit 1
for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done
. "$(dirname "$0")/sigint_support.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-sigint-python-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

failed=0
# interrupt NAME WHERE ARGS...: runs vorn with ARGS in the cases
# directory, sends SIGINT once "spinning" is printed, and checks the
# status, the traceback's line WHERE and that nothing later ran.
interrupt() {
  local name=$1 where=$2
  shift 2
  local dir="$scratch/$name"
  mkdir -p "$dir/home"
  (cd "$cases" && exec env HOME="$dir/home" "$vorn" --no-color "$@" \
     --run-command-string "echo later item" >"$dir/out" 2>"$dir/err" \
     </dev/null) &
  local pid=$!
  if ! wait_for_text "$dir/out" "spinning" "$pid"; then
    echo "FAILED: $name: the script never started"
    kill -KILL "$pid" 2>/dev/null
    failed=1
    return
  fi
  kill -INT "$pid"
  # A ^C that Python never sees leaves the loop running.
  if ! wait_for_end "$pid" 100; then
    echo "FAILED: $name: still running 10 s after ^C"
    kill -KILL "$pid"
    failed=1
  fi
  wait "$pid"
  local status=$?
  local before=$failed
  [ "$status" -eq 130 ] || { echo "FAILED: $name: status $status"; failed=1; }
  grep -qx "KeyboardInterrupt" "$dir/err" ||
    { echo "FAILED: $name: no KeyboardInterrupt"; failed=1; }
  grep -q "$where" "$dir/err" ||
    { echo "FAILED: $name: the traceback does not say $where"; failed=1; }
  if grep -q "later item" "$dir/out"; then
    echo "FAILED: $name: an item after the interrupted one ran"
    failed=1
  fi
  [ "$failed" -eq "$before" ] ||
    { echo "--- out"; cat "$dir/out"; echo "--- err"; cat "$dir/err"; }
}

interrupt script 'File "py_spin.py", line [0-9]*, in <module>' py_spin.py
interrupt command "python command 'py-sleep' raised an exception" \
  py_sleep_command.vorn

[ "$failed" -eq 0 ] && echo "Ctrl-C raises KeyboardInterrupt in Python"
exit $failed
