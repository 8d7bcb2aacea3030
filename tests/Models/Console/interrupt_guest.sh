#!/usr/bin/env bash
# A guest that never halts, stopped with SIGINT (what Ctrl-C sends): the run
# ends at the next chunk, the script goes on after it and vorn exits 130,
# the status that tells a stopped run from a finished one.
#
#   interrupt_guest.sh VORN BOARD_SCRIPT SPIN_SCRIPT
set -u
vorn=$1 board=$2 spin=$3
. "$(dirname "$0")/guest_env.sh"
HOME="$scratch/home" "$vorn" --no-color "$board" "$spin" \
  >"$scratch/out" 2>"$scratch/err" </dev/null &
pid=$!
# The board builds in a small fraction of a second of processor time: once
# vorn has used half a second, the guest spins.
for _ in $(seq 200); do
  ticks=$(awk '{print $14}' "/proc/$pid/stat" 2>/dev/null || echo 0)
  [ "${ticks:-0}" -ge 50 ] && break
  sleep 0.1
done
kill -INT "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAILED: vorn still runs 10 s after SIGINT"
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?
failed=0
if [ "$status" -ne 130 ]; then
  echo "FAILED: exit status $status"; failed=1
fi
if ! grep -qx "stopped *" "$scratch/out"; then
  echo "FAILED: the script did not go on after the run"; failed=1
fi
[ "$failed" -eq 0 ] || { cat "$scratch/out" "$scratch/err"; }
exit $failed
