#!/usr/bin/env bash
# Writes the expected console output of LEON3 guest programs as QEMU's
# leon3_generic prints it for the same ELF images:
#
#   make_expected.sh leon3 BUILD_DIR       hello, timer, compute and
#       decimal_carry (BUILD_DIR/tests/guests/sparc/leon3) into
#       leon3/expected/
#   make_expected.sh signature BUILD_DIR   the signature guests
#       (signature.cmake; BUILD_DIR/tests/guests/sparc/signature) into
#       isa/expected/ and compiled/expected/
#   make_expected.sh bench BUILD_DIR       each benchmark guest, from its
#       short image (BUILD_DIR/bench/guests/sparc), into bench/expected/
#
# The signature guests whose behaviour QEMU does not share with the SPARC V8
# and LEON3 manuals, or with this simulator's defined choices, have
# hand-written expected files (see */expected/HAND.md); for those the
# script only shows how QEMU's output differs from them.
#
# Needs qemu-system-sparc (Debian package qemu-system-sparc); the test
# suite itself only reads the files this writes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 leon3|signature|bench BUILD_DIR" >&2; exit 2; }
build=$2

# qemu IMAGE: what the guest prints.
qemu() {
  timeout 60 qemu-system-sparc -M leon3_generic -nographic -m 64 \
    -kernel "$1" </dev/null 2>/dev/null | tr -d '\r'
}

# expect IMAGE OUT: QEMU's output of IMAGE into OUT, which must not be empty.
expect() {
  mkdir -p "$(dirname "$2")"
  qemu "$1" >"$2"
  [ -s "$2" ] || { echo "$1: QEMU printed nothing" >&2; exit 1; }
  echo "$(basename "$2" .out): $(wc -l <"$2") lines"
}

case $1 in
  leon3)
    for name in hello timer compute decimal_carry; do
      expect "$build/tests/guests/sparc/leon3/$name.elf" \
        "$here/leon3/expected/$name.out"
    done ;;
  signature)
    images=$build/tests/guests/sparc/signature
    from_qemu="isa/divide isa/tagged isa/window isa/branch isa/rett isa/traps
      isa/priv isa/align isa/atomic isa/asi isa/fpu isa/cop isa/oddpair
      isa/irq compiled/intarith compiled/recursion compiled/div64
      compiled/hardfp compiled/atomics"
    by_hand="isa/userasi isa/alignstrict isa/fpreg isa/cpop isa/mac isa/mmu
      isa/smc compiled/mac"
    for guest in $from_qemu; do
      expect "$images/$guest.elf" \
        "$here/${guest%/*}/expected/${guest#*/}.out"
    done
    for guest in $by_hand; do
      expected="$here/${guest%/*}/expected/${guest#*/}.out"
      echo "$guest: written by hand; QEMU differs in:"
      qemu "$images/$guest.elf" | diff "$expected" - |
        sed -n 's/^> /  qemu: /p' || true
    done ;;
  bench)
    for image in "$build"/bench/guests/sparc/*-short.elf; do
      expect "$image" \
        "$here/bench/expected/$(basename "$image" -short.elf).out"
    done ;;
  *) echo "usage: $0 leon3|signature|bench BUILD_DIR" >&2; exit 2 ;;
esac
