#!/usr/bin/env bash
# A warning a guest causes with every character it writes is logged as it
# is 100 times and then as counts of its repeats: a handful of lines whose
# counts, with the 100, make up every character the UART sent ('Z').
#
#   leon2_repeated_log.sh VORN BOARD_SCRIPT GUEST_SCRIPT
set -u
vorn=$1 board=$2 guest=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-repeats-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
HOME="$scratch/home" "$vorn" --no-color "$board" "$guest" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
message="data written to enabled UART 1, but IODIR 15 is configured as input"
# Each warning on a line of its own, the characters between them apart.
sed "s/\(target\/warning\)/\n\1/g" "$scratch/out" >"$scratch/lines"
chars=$(tr -cd Z <"$scratch/out" | wc -c)
plain=$(grep -c ": $message\$" "$scratch/lines")
counts=$(grep -c ": $message (repeated [0-9]* times)\$" "$scratch/lines")
repeats=$(sed -n "s/.*: $message (repeated \([0-9]*\) times)\$/\1/p" \
  "$scratch/lines" | paste -sd+ | bc)
failed=0
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status"; failed=1; }
[ "$chars" -gt 10000 ] || { echo "FAILED: only $chars characters"; failed=1; }
[ "$plain" -eq 100 ] || { echo "FAILED: $plain plain warnings"; failed=1; }
[ "$counts" -le 10 ] || { echo "FAILED: $counts count lines"; failed=1; }
[ "$((plain + ${repeats:-0}))" -eq "$chars" ] || {
  echo "FAILED: $plain warnings and ${repeats:-0} repeats for $chars characters"
  failed=1
}
[ "$failed" -eq 0 ] || tail -c 2000 "$scratch/out" "$scratch/err"
exit $failed
