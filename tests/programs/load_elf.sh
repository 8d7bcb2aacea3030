#!/usr/bin/env bash
# Loads a cross-compiled ELF image with "memory-load" in the real vorn
# program and checks what it printed against binutils:
#
#   load_elf.sh VORN OBJDUMP CASES IMAGE
#
# The start address must be objdump's, the variable must hold it, and the
# dump of the first 20 bytes of .text must show the bytes of
# "objdump -s -j .text" in two rows (16 bytes, then 4). No warning may
# appear on standard error.
set -u
export LC_ALL=C

vorn=$1 objdump=$2 cases=$3 image=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-load-elf-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"

start=$("$objdump" -f "$image" | sed -n 's/^start address 0x\([0-9a-f]*\).*/\1/p')
text=$("$objdump" -s -j .text "$image" | awk '$1 ~ /^[0-9a-f]+$/ { print $1; exit }')
# The first 20 bytes of .text as 40 hexadecimal digits.
bytes=$("$objdump" -s -j .text "$image" |
  awk '$1 ~ /^[0-9a-f]+$/ { for (i = 2; i <= 5 && $i ~ /^[0-9a-f]+$/; ++i) printf "%s", $i }' |
  cut -c1-40)
if [ -z "$start" ] || [ -z "$text" ] || [ ${#bytes} -ne 40 ]; then
  echo "FAILED: objdump gave no start address or fewer than 20 bytes of .text"
  exit 1
fi

# The rows as the dump writes them: a 9-digit address, groups of four
# bytes, and the bytes as characters.
rows=$(awk -v bytes="$bytes" -v text="$text" '
  function hexval(s,   i, v) {
    v = 0
    for (i = 1; i <= length(s); ++i)
      v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  function row(first, count,   i, line, chars, b) {
    line = sprintf("%09x: ", hexval(text) + first)
    chars = ""
    for (i = 0; i < count; ++i) {
      if (i % 4 == 0) line = line " "
      b = substr(bytes, 2 * (first + i) + 1, 2)
      line = line b
      b = hexval(b)
      chars = chars ((b >= 32 && b <= 126) ? sprintf("%c", b) : ".")
    }
    return line " : " chars
  }
  BEGIN { print row(0, 16); print row(16, 4) }')

for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done
(cd "$cases" && env HOME="$scratch/home" "$vorn" --no-color \
   -D "image=$image" -D "text=0x$text" load_elf.vorn) \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?

failed=0
expect_line() {
  if ! grep -qxF -- "$1" "$scratch/out"; then
    echo "FAILED: no line '$1' in the output"
    failed=1
  fi
}
expect_line "start address = 0x$(printf '%08x' "0x$start")"
expect_line "entry : int = $(printf '%d' "0x$start")"
while IFS= read -r line; do
  expect_line "$line"
done <<<"$rows"
if grep -q "warning" "$scratch/err"; then
  echo "FAILED: a warning on standard error"
  failed=1
fi
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "--- expected rows"; echo "$rows"
  echo "--- stdout"; cat "$scratch/out"
  echo "--- stderr"; cat "$scratch/err"
fi
exit $failed
