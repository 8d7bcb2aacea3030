#!/usr/bin/env bash
# The AT697 errata detector on a whole board: with trap events on, the
# system that leon2.vorn builds with -D errata=1 reports "ta 16" and not
# "ta 15"; the component's processor, created without the detector,
# reports neither.
#
#   errata.sh VORN BOARD_SCRIPT RUN_SCRIPT IMAGE EXPECTED
set -u
vorn=$1 board=$2 run=$3 image=$4 expected=$5
guestProcessor=Leon2
. "$(dirname "$0")/../../Console/guest_env.sh"
message='AT697 errata (IPN #384) detected: Anomaly when using software traps.'
failed=0
for kind in errata component; do
  define=()
  want=0
  if [ "$kind" = errata ]; then
    define=(-D errata=1)
    want=1
  fi
  HOME="$scratch/home" "$vorn" --no-color "${define[@]}" -D image="$image" \
    "$board" "$run" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  sed -i -e '/^[a-z0-9-]*\.vorn: no image given (-D elf=FILE): the board is built and nothing runs$/d' "$scratch/out"
  sed -i '1{/^start address = 0x[0-9a-f]\{8\}$/d}' "$scratch/out"
  # The report goes to the terminal between the guest's characters.
  got=$(cat "$scratch/out" "$scratch/err" | grep -cF "$message")
  perl -0pi -e 's/[0-9.]+:target\/error: leon2-cpu : \@ 0x[0-9a-f]{8}: AT697 errata \(IPN #384\) detected: Anomaly when using software traps\.\n//g' "$scratch/out"
  if [ "$status" -ne 0 ]; then
    echo "FAILED ($kind): exit status $status"; failed=1
  fi
  if ! diff -u "$expected" "$scratch/out"; then
    echo "FAILED ($kind): console output differs"; failed=1
  fi
  if [ "$got" -ne "$want" ]; then
    echo "FAILED ($kind): $got reports, $want wanted"; cat "$scratch/err"
    failed=1
  fi
done
exit $failed
