#!/usr/bin/env bash
# Runs spw_tx on board a and spw_rx on board b of the two-board script,
# their GRSPW2s joined directly by spw_pair.vorn, and compares the consoles
# with EXPECTED/spw_tx.console and EXPECTED/spw_rx.console:
#
#   run_spw_pair.sh VORN PAIR EXTRA TX RX EXPECTED
#
# Skipped (77) without the LEON3 plug-in.
set -u
export LC_ALL=C
vorn=$1 pair=$2 extra=$3 tx=$4 rx=$5 expected=$6

if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-spw-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
failed=0

(cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color -D "elfa=$tx" \
  -D "elfb=$rx" -D "extra=$extra" "$pair" >out 2>err </dev/null)
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"
  cat "$scratch/out" "$scratch/err"
  failed=1
fi
for node in a:spw_tx b:spw_rx; do
  if ! diff -u "$expected/${node#*:}.console" "$scratch/${node%%:*}-console.log"
  then
    echo "FAILED: console of board ${node%%:*} differs"
    failed=1
  fi
done
exit $failed
