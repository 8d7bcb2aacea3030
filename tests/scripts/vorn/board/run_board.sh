#!/usr/bin/env bash
# Builds the LEON3 board, runs a script on it and checks what it did:
#
#   run_board.sh VORN BOARD SCRIPT EXPECTED [CHECK...]
#
# The program runs in a fresh directory with HOME a fresh directory below
# it; its standard output without the log lines at info and debug level
# and without the start address that loading an image reports (nor the
# board script's line that it was given no image) must equal
# the file EXPECTED, and its exit status must be 0. Each CHECK is one of:
#   nocpu              the board is built without a processor
#   image=PATH         the guest image, given to the script as $image; the
#                      test is skipped (77) without the LEON3 plug-in
#   define=NAME=VALUE  the script's variable NAME (vorn -D NAME=VALUE)
#   log=TEXT           a line of either output contains TEXT
#   pcap=FILE:LISTING  tshark's reading of the capture FILE (frame number,
#                      length, interface name, direction, then the bytes)
#                      equals the file LISTING
set -u
export LC_ALL=C
vorn=$1 board=$2 script=$3 expected=$4
shift 4

defines=() logs=() pcaps=()
for check in "$@"; do
  case "$check" in
    nocpu) defines+=(-D nocpu=1) ;;
    image=*)
      image=${check#image=}
      if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
        echo "skipped: no LEON3 processor plug-in"
        exit 77
      fi
      defines+=(-D "image=$image") ;;
    define=*) defines+=(-D "${check#define=}") ;;
    log=*) logs+=("${check#log=}") ;;
    pcap=*) pcaps+=("${check#pcap=}") ;;
    *) echo "unknown check $check"; exit 2 ;;
  esac
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-board-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1
# The board lowers the log to warnings; the checks read every level.
HOME="$scratch/home" "$vorn" --no-color "${defines[@]}" "$board" \
  --run-command-string "log-level debug" "$script" >out 2>err </dev/null
status=$?

failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; cat err; failed=1
fi
grep -Ev '^[0-9.]*:(config/)?(info|debug): |^start address = |^[a-z0-9-]*\.vorn: no image given \(-D elf=FILE\): ' out >out.plain
if ! diff -u "$expected" out.plain; then
  echo "FAILED: standard output differs from $expected"; failed=1
fi
for text in "${logs[@]}"; do
  if ! grep -qF -- "$text" out err; then
    echo "FAILED: no line holds '$text'"; cat out err; failed=1
  fi
done
for pcap in "${pcaps[@]}"; do
  file=${pcap%%:*} listing=${pcap#*:}
  if ! command -v tshark >/dev/null 2>&1; then
    echo "FAILED: tshark is needed (Debian package tshark; build.sh installs it)"
    failed=1
    continue
  fi
  {
    HOME="$scratch/home" tshark -r "$file" -T fields -E separator=, \
      -e frame.number -e frame.len -e frame.interface_name \
      -e frame.packet_flags_direction
    HOME="$scratch/home" tshark -r "$file" -x
  } >tshark.out 2>tshark.err
  if ! diff -u "$listing" tshark.out; then
    echo "FAILED: tshark's reading of $file differs from $listing"
    cat tshark.err
    failed=1
  fi
done
exit $failed
