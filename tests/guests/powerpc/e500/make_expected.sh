#!/usr/bin/env bash
# Writes the expected outputs of the e500 guests (e500.cmake) from QEMU:
#
#   make_expected.sh BUILD_DIR [GUEST...]
#
# Each image from BUILD_DIR/tests/guests/powerpc/e500 (all of them without a GUEST
# list, but for those whose expected file is written by hand: by_hand
# below, expected/HAND.md) boots with
# "qemu-system-ppc -M ppce500 -cpu e500v2 -bios IMAGE"; gdb-multiarch stops
# it at guest_done and dumps the buffer outbuf, whose text up to its NUL
# becomes expected/GUEST.out. The guests stay clear of the cases in which
# QEMU departs from the processor's manual (expected/QEMU.md).
#
# Needs qemu-system-ppc and gdb-multiarch; the test suite only reads the
# files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
images=$1/tests/guests/powerpc/e500
shift
by_hand="external spe_edges mmu_edges calls"
guests=${*:-$(cd "$images" && ls *.elf | sed 's/\.elf$//' |
              grep -vxF "$(printf '%s\n' $by_hand)")}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/e500-expected-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for guest in $guests; do
  image=$images/$guest.elf
  port=$(python3 -c 'import socket; s = socket.socket()
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  timeout 60 qemu-system-ppc -M ppce500 -cpu e500v2 -bios "$image" \
    -display none -serial null -monitor none -S \
    -gdb tcp:127.0.0.1:"$port" </dev/null >"$scratch/qemu.log" 2>&1 &
  qemu=$!
  for _ in $(seq 50); do
    python3 -c "import socket
socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break
    sleep 0.1
  done
  timeout 60 gdb-multiarch -nx -batch -ex 'set confirm off' \
    -ex 'set architecture powerpc:e500' -ex "target remote 127.0.0.1:$port" \
    -ex 'break guest_done' -ex continue \
    -ex "dump binary memory $scratch/outbuf outbuf outbuf+sizeof(outbuf)" \
    -ex kill "$image" >"$scratch/gdb.log" 2>&1 || true
  wait "$qemu" || true
  if [ ! -s "$scratch/outbuf" ]; then
    echo "$guest: no output from QEMU" >&2
    cat "$scratch/gdb.log" "$scratch/qemu.log" >&2
    exit 1
  fi
  python3 -c 'import sys
text = open(sys.argv[1], "rb").read().split(b"\0", 1)[0]
sys.stdout.buffer.write(text)' "$scratch/outbuf" >"$here/expected/$guest.out"
  rm -f "$scratch/outbuf"
  echo "$guest: $(wc -l <"$here/expected/$guest.out") lines"
done
