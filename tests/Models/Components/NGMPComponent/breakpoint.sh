#!/usr/bin/env bash
# Runs scripts/breakpoint.vorn on the GR740 board with the address of the
# guest's onProcessor2 as $bp, found with NM:
#
#   breakpoint.sh VORN NM BOARD ELF
set -u
vorn=$1 nm=$2 board=$3 elf=$4
dir=$(dirname "$0")
bp=$("$nm" "$elf" | awk '$3 == "onProcessor2" { print "0x" $1 }')
if [ -z "$bp" ]; then
  echo "FAILED: no onProcessor2 in $elf"; exit 1
fi
exec bash "$dir/../run_guest.sh" "$vorn" "$dir/golden/breakpoint.out" \
  -D image="$elf" -D bp="$bp" "$board" "$dir/scripts/breakpoint.vorn"
