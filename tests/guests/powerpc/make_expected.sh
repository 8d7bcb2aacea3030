#!/usr/bin/env bash
# Writes the expected outputs of the e500 or 750 guests (e500/e500.cmake,
# ppc750/ppc750.cmake) from QEMU:
#
#   make_expected.sh e500|ppc750 BUILD_DIR [GUEST...]
#
# Each image from BUILD_DIR/tests/guests/powerpc/BOARD (all of them without
# a GUEST list, but for those whose expected file is written by hand: by_hand
# below, BOARD/expected/HAND.md) boots in QEMU, stopped at its entry;
# gdb-multiarch runs it to guest_done and dumps the buffer outbuf, whose text
# up to its NUL becomes BOARD/expected/GUEST.out.
# - e500: "qemu-system-ppc -M ppce500 -cpu e500v2 -bios IMAGE". The guests
#   stay clear of the cases in which QEMU departs from the processor's manual
#   (e500/expected/QEMU.md).
# - ppc750: QEMU's g3beige takes no bare-metal image as its firmware, so the
#   image is placed in RAM by "-device loader,file=IMAGE,cpu-num=0", which
#   also starts the processor at its entry (with MSR[IP] set: the start-up
#   clears MSR). Where QEMU departs from the processor's manual,
#   ppc750/expected/QEMU.md says so and how the expected file was made.
#
# Needs qemu-system-ppc and gdb-multiarch; the test suite only reads the
# files.
set -eu
board=$1
here=$(cd "$(dirname "$0")" && pwd)/$board
images=$2/tests/guests/powerpc/$board
shift 2
# boot_args IMAGE: QEMU's machine and how it boots IMAGE, into boot.
case $board in
  e500)
    by_hand="external spe_edges mmu_edges calls"
    architecture=powerpc:e500
    boot_args() { boot=(-M ppce500 -cpu e500v2 -bios "$1"); } ;;
  ppc750)
    by_hand=""
    architecture=powerpc:750
    boot_args() {
      boot=(-M g3beige -cpu 750 -device loader,file="$1",cpu-num=0)
    } ;;
  *) echo "usage: $0 e500|ppc750 BUILD_DIR [GUEST...]" >&2; exit 2 ;;
esac
guests=${*:-$(cd "$images" && ls *.elf | sed 's/\.elf$//' |
              grep -vxF "$(printf '%s\n' $by_hand)")}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/$board-expected-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for guest in $guests; do
  image=$images/$guest.elf
  port=$(python3 -c 'import socket; s = socket.socket()
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  boot_args "$image"
  timeout 60 qemu-system-ppc "${boot[@]}" -display none -serial null \
    -monitor none -S -gdb tcp:127.0.0.1:"$port" </dev/null >"$scratch/qemu.log" 2>&1 &
  qemu=$!
  for _ in $(seq 50); do
    python3 -c "import socket
socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break
    sleep 0.1
  done
  timeout 60 gdb-multiarch -nx -batch -ex 'set confirm off' \
    -ex "set architecture $architecture" \
    -ex "target remote 127.0.0.1:$port" \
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
