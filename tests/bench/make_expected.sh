#!/usr/bin/env bash
# Writes the expected console output of each short benchmark guest as QEMU
# prints it for the same ELF image:
#
#   make_expected.sh BUILD_DIR      (images in BUILD_DIR/bench/guests/sparc)
#
# Needs qemu-system-sparc (Debian package qemu-system-sparc); the test
# suite itself only reads the files this writes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
images=$1/bench/guests/sparc
for image in "$images"/*-short.elf; do
  name=$(basename "$image" -short.elf)
  timeout 60 qemu-system-sparc -M leon3_generic -nographic -m 64 \
    -kernel "$image" </dev/null 2>/dev/null \
    | tr -d '\r' >"$here/expected/$name.out"
  echo "$name: $(cat "$here/expected/$name.out")"
done
