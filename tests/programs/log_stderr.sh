#!/usr/bin/env bash
# Where the log goes while the LEON3 board boots a guest whose model logs
# between two console lines: by default on standard output, in the middle
# of the guest's text; with --log-stderr on standard error, so that
# standard output holds the image's start address and the guest's text
# alone.
#
#   log_stderr.sh VORN BOARD IMAGE
#
# Skipped (77) without the LEON3 processor plug-in.
set -u
export LC_ALL=C
vorn=$(realpath "$1") || exit 1
board=$(realpath "$2") image=$(realpath "$3") || exit 1
. "$(dirname "$0")/../Models/Console/guest_env.sh"
for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

logline='target/error: apbuart : Unknown register at offset 0x20'
failed=0
boot() {
  (cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color "$@" \
     -D "elf=$image" "$board" >out 2>err </dev/null)
}

boot
status=$?
order=$(grep -e "bad read" -e "$logline" "$scratch/out" | sed 's/^[0-9.]*://')
if [ "$status" -ne 0 ] || [ "$order" != "before the bad read
$logline
after the bad read" ]; then
  echo "FAILED: without --log-stderr: status $status, the log line is not" \
       "between the guest's lines on standard output"
  cat "$scratch/out" "$scratch/err"
  failed=1
fi

boot --log-stderr
status=$?
entry=$(grep -m1 "^start address = 0x[0-9a-f]*$" "$scratch/out")
expected="$entry
before the bad read
after the bad read"
if [ "$status" -ne 0 ] || [ "$(cat "$scratch/out")" != "$expected" ]; then
  echo "FAILED: with --log-stderr: status $status, standard output is not" \
       "the start address and the guest's text"
  diff <(printf '%s\n' "$expected") "$scratch/out"
  failed=1
fi
if ! grep -q ":$logline\$" "$scratch/err"; then
  echo "FAILED: with --log-stderr: the log line is not on standard error"
  cat "$scratch/err"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "--log-stderr keeps the log out of the guest's text"
exit $failed
