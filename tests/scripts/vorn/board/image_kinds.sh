#!/usr/bin/env bash
# Boots the board with files of each kind as -D elf=, made here:
#
#   image_kinds.sh VORN BOARD OBJCOPY GUEST EXPECTED
#
# An ELF header for another machine or class, a directory and text files
# must be refused with one line that says what the file is, before
# anything runs; GUEST turned into S-records by OBJCOPY must boot and print
# EXPECTED. A line is looked for on either stream, without the "file:line: "
# that an error inside a script starts with.
set -u
export LC_ALL=C
vorn=$1 board=$2 objcopy=$3 guest=$4 expected=$5

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-image-kinds-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/images"
cd "$scratch" || exit 1

# elf_header FILE CLASS DATA MACHINE-BYTE-18 MACHINE-BYTE-19: the
# identification and e_machine of an ELF header, the rest zero.
elf_header() {
  printf "\\177ELF\\$2\\$3\\001" >"$1"
  head -c 9 /dev/zero >>"$1"
  printf "\\002\\000\\$4\\$5" >>"$1"
  head -c 44 /dev/zero >>"$1"
}
elf_header x86-64-program 002 001 076 000 # AMD x86-64, little-endian
elf_header sparc64.elf 002 002 000 053    # SPARCv9, big-endian
printf 'Notes on the run\n\tsecond line\n' >notes.txt
printf 'Summary of the run\n' >Summary  # starts as S-records do
if ! "$objcopy" -O srec "$guest" hello.srec; then
  echo "FAILED: $objcopy made no S-records of $guest"
  exit 1
fi

cases=(
  "x86-64-program|1|:error: mem : 'x86-64-program' is an image for AMD x86-64 64-bit little-endian: cpu0 (sparc-v8) does not run it"
  "sparc64.elf|1|:error: mem : 'sparc64.elf' is an image for SPARCv9 64-bit big-endian: cpu0 (sparc-v8) does not run it"
  "images|1|error: 'images' is a directory, not an ELF or S-record image"
  "notes.txt|1|error: 'notes.txt' is a text file, not an ELF or S-record image"
  "Summary|1|error: 'Summary' is a text file, not an ELF or S-record image"
)

failed=0
run() {
  HOME="$scratch/home" "$vorn" --no-color -D "elf=$1" "$board" \
    >out 2>err </dev/null
}
for entry in "${cases[@]}"; do
  IFS='|' read -r file status line <<<"$entry"
  run "$file"
  got=$?
  sed -E 's/^[^ ]+:[0-9]+: //' out err >lines
  wrong=()
  [ "$got" -ne "$status" ] && wrong+=("exit status $got, expected $status")
  grep -qxF -- "$line" lines || wrong+=("no line '$line'")
  grep -q '^start address = ' out && wrong+=("it was loaded")
  if [ ${#wrong[@]} -ne 0 ]; then
    for what in "${wrong[@]}"; do echo "FAILED: $file: $what"; done
    echo "--- stdout"; cat out; echo "--- stderr"; cat err
    failed=1
  fi
done

run hello.srec
got=$?
grep -v '^start address = ' out >out.plain
if [ "$got" -ne 0 ] || ! diff -u "$expected" out.plain; then
  echo "FAILED: hello.srec: exit status $got or other output"
  cat out err
  failed=1
fi
exit $failed
