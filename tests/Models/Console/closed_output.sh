#!/usr/bin/env bash
# A guest whose output is piped into a reader that leaves after one byte:
# SIGPIPE never kills vorn, the console reports the closed output once and
# the guest runs to its end.
#
#   closed_output.sh VORN BOARD_SCRIPT IMAGE
set -u
vorn=$1 board=$2 image=$3
. "$(dirname "$0")/guest_env.sh"
failed=0
# A reader that leaves after the first byte: vorn still ends normally.
HOME="$scratch/home" "$vorn" --no-color -D elf="$image" "$board" \
  2>/dev/null </dev/null | head -c1 >"$scratch/first"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status behind head -c1"; failed=1
fi
if [ "$(cat "$scratch/first")" != "s" ]; then
  echo "FAILED: head read no output"; failed=1
fi
# An output closed before the first write: every write fails and the
# console says so once, in the log on standard error.
python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
with open(sys.argv[1], "w") as err:
    sys.exit(subprocess.run(sys.argv[2:], stdout=w, stderr=err,
                            stdin=subprocess.DEVNULL).returncode)
' "$scratch/err" env HOME="$scratch/home" "$vorn" --no-color \
  --log-stderr -D elf="$image" "$board"
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status with a closed output"; failed=1
fi
reports=$(grep -c "could not write to" "$scratch/err")
if [ "$reports" -ne 1 ]; then
  echo "FAILED: $reports reports of the closed output, not 1"; failed=1
fi
[ "$failed" -eq 0 ] || cat "$scratch/err"
exit $failed
