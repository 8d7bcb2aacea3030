#!/usr/bin/env bash
# Writes the expected outputs of the 750 guests (ppc750.cmake) from QEMU:
#
#   make_expected.sh BUILD_DIR [GUEST...]
#
# QEMU's g3beige takes no bare-metal image as its firmware, so each image
# from BUILD_DIR/tests/guests/powerpc/ppc750 is placed in RAM by
# "-device loader,file=IMAGE,cpu-num=0", which also starts the processor
# at its entry (with MSR[IP] set: the start-up clears MSR). gdb-multiarch
# stops it at guest_done and dumps the buffer outbuf, whose text up to its
# NUL becomes expected/GUEST.out. Where QEMU departs from the processor's
# manual, expected/QEMU.md says so and how the expected file was made.
#
# Needs qemu-system-ppc and gdb-multiarch; the test suite only reads the
# files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
images=$1/tests/guests/powerpc/ppc750
shift
guests=${*:-$(cd "$images" && ls *.elf | sed 's/\.elf$//')}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ppc750-expected-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for guest in $guests; do
  image=$images/$guest.elf
  port=$(python3 -c 'import socket; s = socket.socket()
s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  timeout 60 qemu-system-ppc -M g3beige -cpu 750 \
    -device loader,file="$image",cpu-num=0 \
    -display none -serial null -monitor none -S \
    -gdb tcp:127.0.0.1:"$port" </dev/null >"$scratch/qemu.log" 2>&1 &
  qemu=$!
  for _ in $(seq 50); do
    python3 -c "import socket
socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break
    sleep 0.1
  done
  timeout 60 gdb-multiarch -nx -batch -ex 'set confirm off' \
    -ex 'set architecture powerpc:750' -ex "target remote 127.0.0.1:$port" \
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
