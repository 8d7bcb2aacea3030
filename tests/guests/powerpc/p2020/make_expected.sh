#!/usr/bin/env bash
# Writes the expected console transcripts of the P2020 guests (p2020.cmake)
# from QEMU:
#
#   make_expected.sh BUILD_DIR [GUEST...]
#
# Each GUEST-qemu.elf from BUILD_DIR/tests/guests/powerpc/p2020 (every image of the
# e500 guest set without a GUEST list) boots with
# "qemu-system-ppc -M ppce500 -cpu e500v2 -bios IMAGE"; what it prints on
# the first serial port, up to its write of RSTCR (which ends QEMU with
# -no-reboot), becomes expected/GUEST.out. The images differ from those the
# board script runs only in the CCSR address (MAS7 0xF instead of 0).
#
# Needs qemu-system-ppc; the test suite only reads the files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
images=$1/tests/guests/powerpc/p2020
shift
guests=${*:-hello arith logic memory branch compiled interrupts tlb}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p2020-expected-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for guest in $guests; do
  timeout 60 qemu-system-ppc -M ppce500 -cpu e500v2 \
    -bios "$images/$guest-qemu.elf" -display none -monitor none \
    -serial file:"$scratch/serial" -no-reboot </dev/null \
    >"$scratch/qemu.log" 2>&1 || {
      echo "$guest: QEMU did not end by itself" >&2
      cat "$scratch/qemu.log" >&2
      exit 1
    }
  if [ ! -s "$scratch/serial" ]; then
    echo "$guest: no output from QEMU" >&2
    exit 1
  fi
  cp "$scratch/serial" "$here/expected/$guest.out"
  echo "$guest: $(wc -l <"$here/expected/$guest.out") lines"
done
