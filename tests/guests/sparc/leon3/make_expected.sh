#!/usr/bin/env bash
# Writes the expected console output of each LEON3 guest program as QEMU
# prints it for the same ELF image:
#
#   make_expected.sh BUILD_DIR      (images in BUILD_DIR/tests/guests/sparc/leon3)
#
# Needs qemu-system-sparc (Debian package qemu-system-sparc); the test
# suite itself only reads the files this writes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
images=$1/tests/guests/sparc/leon3
for name in hello timer compute decimal_carry; do
  timeout 60 qemu-system-sparc -M leon3_generic -nographic -m 64 \
    -kernel "$images/$name.elf" </dev/null 2>/dev/null \
    | tr -d '\r' >"$here/expected/$name.out"
  echo "$name: $(wc -l <"$here/expected/$name.out") lines"
done
