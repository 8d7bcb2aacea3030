#!/usr/bin/env bash
# Writes the expected signatures of the signature guests (signature.cmake)
# as QEMU prints them for the same ELF images:
#
#   make_signatures.sh BUILD_DIR
#
# Images come from BUILD_DIR/tests/guests/sparc/signature. The guests whose
# behaviour QEMU does not share with the SPARC V8 and LEON3 manuals, or
# with this simulator's defined choices, have hand-written expected files
# (see */expected/HAND.md); for those the script only shows how QEMU's
# output differs from them.
#
# Needs qemu-system-sparc (Debian package qemu-system-sparc); the test
# suite itself only reads the files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
images=$1/tests/guests/sparc/signature

from_qemu="isa/divide isa/tagged isa/window isa/branch isa/rett isa/traps isa/priv
  isa/align isa/atomic isa/asi isa/fpu isa/cop isa/oddpair isa/irq
  compiled/intarith compiled/recursion compiled/div64 compiled/hardfp
  compiled/atomics"
by_hand="isa/userasi isa/alignstrict isa/fpreg isa/cpop isa/mac isa/mmu
  isa/smc compiled/mac"

qemu() {
  timeout 60 qemu-system-sparc -M leon3_generic -nographic -m 64 \
    -kernel "$images/$1.elf" </dev/null 2>/dev/null | tr -d '\r'
}

for guest in $from_qemu; do
  out="$here/${guest%/*}/expected/${guest#*/}.out"
  mkdir -p "$(dirname "$out")"
  qemu "$guest" >"$out"
  [ -s "$out" ] || { echo "$guest: QEMU printed nothing" >&2; exit 1; }
  echo "$guest: $(wc -l <"$out") lines"
done
for guest in $by_hand; do
  expected="$here/${guest%/*}/expected/${guest#*/}.out"
  echo "$guest: written by hand; QEMU differs in:"
  qemu "$guest" | diff "$expected" - | sed -n 's/^> /  qemu: /p' || true
done
