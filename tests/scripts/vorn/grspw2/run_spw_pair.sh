#!/usr/bin/env bash
# Runs a node-a guest on board a and a node-b guest on board b of the
# two-board script with the extra script EXTRA joining their GRSPW2s, and
# compares the consoles with TXCONSOLE and RXCONSOLE:
#
#   run_spw_pair.sh VORN PAIR EXTRA TX RX TXCONSOLE RXCONSOLE [TSHARK]
#
# With TSHARK, tshark's listing of the capture spw.pcapng (frame length,
# direction, bytes) must equal that file. Skipped (77) without the LEON3
# plug-in.
set -u
export LC_ALL=C
vorn=$1 pair=$2 extra=$3 tx=$4 rx=$5 txconsole=$6 rxconsole=$7
capture=${8:-}

if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
if [ -n "$capture" ] && ! command -v tshark >/dev/null 2>&1; then
  echo "FAILED: tshark is needed (Debian package tshark)"
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-spw-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
failed=0

(cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color -D "elfa=$tx" \
  -D "elfb=$rx" -D "extra=$extra" -D "scriptdir=$(dirname "$extra")" "$pair" \
  >out 2>err </dev/null)
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"
  cat "$scratch/out" "$scratch/err"
  failed=1
fi
if ! diff -u "$txconsole" "$scratch/a-console.log"; then
  echo "FAILED: console of board a differs"
  failed=1
fi
if ! diff -u "$rxconsole" "$scratch/b-console.log"; then
  echo "FAILED: console of board b differs"
  failed=1
fi
if [ -n "$capture" ]; then
  if ! HOME="$scratch/home" tshark -r "$scratch/spw.pcapng" -T fields \
      -e frame.len -e frame.packet_flags_direction -e data \
      >"$scratch/tshark.out" 2>"$scratch/tshark.err"; then
    echo "FAILED: tshark could not read the capture"
    cat "$scratch/tshark.err"
    failed=1
  elif ! diff -u "$capture" "$scratch/tshark.out"; then
    echo "FAILED: the capture differs"
    failed=1
  fi
fi
exit $failed
