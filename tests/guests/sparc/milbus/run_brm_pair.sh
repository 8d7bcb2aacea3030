#!/usr/bin/env bash
# Runs brm_bc.elf on board a and brm_rt.elf on board b of leon3-pair.vorn,
# joined by brm_pair.vorn, and compares both consoles with the expected
# outputs; then runs them again with the bus logger in the CSV and PCAPNG
# formats and compares the captures, without their times (the terminal's
# words reach the logger on the other board's clock), the PCAPNG one as
# tshark reads it:
#
#   run_brm_pair.sh VORN PAIR IMAGES SOURCES
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 images=$3 sources=$4
. "$(dirname "$0")/../../../Models/Console/guest_env.sh"

failed=0
# pair DIR EXTRA: one run in DIR with the devices of EXTRA.
pair() {
  mkdir -p "$1"
  (cd "$1" && HOME="$scratch/home" "$vorn" --no-color \
    -D elfa="$images/brm_bc.elf" -D elfb="$images/brm_rt.elf" \
    -D extra="$2" "$pair" >out 2>err </dev/null)
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAILED: exit status $status in $1"
    cat "$1/out" "$1/err"
    failed=1
  fi
  diff -u "$sources/expected/brm_bc.out" "$1/a-console.log" || failed=1
  diff -u "$sources/expected/brm_rt.out" "$1/b-console.log" || failed=1
}

pair "$scratch/plain" "$sources/brm_pair.vorn"
for fmt in csv pcapng; do
  cat >"$scratch/$fmt.vorn" <<VORN
exec file="$sources/brm_pair.vorn"
MilStd1553BusLogger.new name=log fmt=$fmt bus=milbus
object-set-timesource obj=log ts=a-cpu0
VORN
  pair "$scratch/$fmt" "$scratch/$fmt.vorn"
done
cut -d, -f2- "$scratch/csv/milbus.csv" >"$scratch/csv/fields"
diff -u "$sources/expected/brm_pair.csv" "$scratch/csv/fields" || failed=1
tshark -r "$scratch/pcapng/milbus.pcapng" -T fields -e frame.packet_flags \
  -e frame.packet_flags_direction -e frame.packet_flags_reception_type \
  -e data >"$scratch/pcapng/fields" 2>"$scratch/pcapng/tshark.err" || {
  echo "FAILED: tshark"; cat "$scratch/pcapng/tshark.err"; failed=1; }
diff -u "$sources/expected/brm_pair.pcapng.txt" "$scratch/pcapng/fields" ||
  failed=1
exit $failed
