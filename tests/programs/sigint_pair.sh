#!/usr/bin/env bash
# Ctrl-C on the two-board script: both guests count for ever, so the
# script's run in doubling slices would start again after every stop
# unless a slice cut short ends them. One SIGINT ends vorn with status 130,
# after the stop report.
#
#   sigint_pair.sh VORN BOARD IMAGE
set -u
export LC_ALL=C
vorn=$(realpath "$1") || exit 1
board=$(realpath "$2") image=$(realpath "$3") || exit 1
. "$(dirname "$0")/../Models/Console/guest_env.sh"
. "$(dirname "$0")/sigint_support.sh"
for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

dir="$scratch/pair"
mkdir -p "$dir/home"
(cd "$dir" && exec env HOME="$dir/home" "$vorn" --no-color --log-stderr \
   -D "elfa=$image" -D "elfb=$image" "$board" >out 2>err </dev/null) &
pid=$!
fail() {
  echo "FAILED: $1"
  kill -KILL "$pid" 2>/dev/null
  for f in out err a-console.log; do echo "--- $f"; cat "$dir/$f"; done
  exit 1
}
wait_for_text "$dir/a-console.log" "counting for ever" "$pid" ||
  fail "the guest never printed"
kill -INT "$pid"
# Wait for the end, bounded: a script that runs on after the stop never
# ends by itself.
wait_for_end "$pid" 600 || fail "vorn ran on after SIGINT"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "exit status $status, expected 130"
grep -q "^stopped at simulated time [0-9.e+-]* s$" "$dir/out" ||
  fail "no stop report"
echo "SIGINT ends the two-board run with status 130"
