#!/usr/bin/env bash
# Runs scripts/NAME.vorn on the GR740 board with the address of the guest's
# function SYMBOL as $bp, found with NM, and compares with golden/NAME.out:
#
#   breakpoint.sh VORN NM BOARD ELF SYMBOL NAME
set -u
vorn=$1 nm=$2 board=$3 elf=$4 symbol=$5 name=$6
dir=$(dirname "$0")
bp=$("$nm" "$elf" | awk -v s="$symbol" '$3 == s { print "0x" $1 }')
if [ -z "$bp" ]; then
  echo "FAILED: no $symbol in $elf"; exit 1
fi
exec bash "$dir/../run_guest.sh" "$vorn" "$dir/golden/$name.out" \
  -D image="$elf" -D bp="$bp" "$board" "$dir/scripts/$name.vorn"
