#!/usr/bin/env bash
# Runs the GR1553B pair of gr1553b_pair.sh again with the bus logger in
# each format and checks what it wrote: the consoles and standard output
# stay those of the plain run; the CSV capture is compared whole (header,
# one line per command); the PCAPNG and classic PCAP captures as tshark
# reads them, their times as microseconds after the first word; the
# classic file's header has snapshot length 66 and link type 147; the log
# format writes no file and, with a statistics period of 1 s, reports the
# words the bus carried once the second is over:
#
#   gr1553b_logger.sh VORN PAIR IMAGES SOURCES TESTPLUGINS
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 images=$3 sources=$4 testPlugins=$5
. "$sources/../../../Models/Console/guest_env.sh"
expected=$sources/expected
failed=0

# run FMT: the pair with a logger of format FMT, in $scratch/FMT.
run() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  cat >"$dir/extra.vorn" <<VORN
exec file="$sources/gr1553b_pair.vorn"
MilStd1553BusLogger.new name=log fmt=$1 bus=milbus
object-set-timesource obj=log ts=a-cpu0
sched0.set-quanta quanta=1000
VORN
  # The log format runs on for the report at the end of the first second.
  cat >"$dir/top.vorn" <<VORN
exec file=\$pairScript
VORN
  if [ "$1" = log ]; then
    cat >>"$dir/extra.vorn" <<VORN
object-prop-write prop=log.statPeriod value=1
VORN
    cat >>"$dir/top.vorn" <<VORN
log-level info
sched0.run secs=1
VORN
  fi
  (cd "$dir" && HOME="$scratch/home" "$vorn" --no-color \
    -D elfa="$images/gr1553b_bc.elf" -D elfb="$images/gr1553b_rt.elf" \
    -D extra="$dir/extra.vorn" -D pairScript="$pair" \
    -D testPlugins="$testPlugins" "$dir/top.vorn" >out 2>err </dev/null)
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAILED: exit status $status with fmt=$1"
    cat "$dir/err"
    failed=1
  fi
  diff -u "$expected/gr1553b_bc.out" "$dir/a-console.log" || failed=1
  diff -u "$expected/gr1553b_rt.out" "$dir/b-console.log" || failed=1
}

# fields FILE FIELD...: tshark's fields of FILE, the first (the time)
# made microseconds after the first packet.
fields() {
  local file=$1
  shift
  tshark -r "$file" -T fields -e frame.time_epoch "$@" 2>"$file.err" |
    awk -F'\t' -v OFS='\t' '
      { split($1, t, "."); ns = t[1] * 1e9 + substr(t[2] "000000000", 1, 9) }
      NR == 1 { first = ns }
      { $1 = sprintf("%.3f", (ns - first) / 1000); print }' || {
    echo "FAILED: tshark on $file"; cat "$file.err"; failed=1; }
}

for fmt in csv pcap pcapng log; do
  run $fmt
  # The log format's run also logs at info level; the logger's creation
  # warning is the one line the other runs add.
  if [ $fmt != log ]; then
    grep -v "^:config/warning:: creating 'log' out of experminenal" \
      "$scratch/$fmt/out" | diff -u "$expected/gr1553b_pair.out" - ||
      failed=1
  fi
done

diff -u "$expected/gr1553b_pair.csv" "$scratch/csv/milbus.csv" || failed=1

fields "$scratch/pcapng/milbus.pcapng" -e frame.packet_flags \
  -e frame.packet_flags_direction -e frame.packet_flags_reception_type \
  -e data >"$scratch/pcapng/fields"
diff -u "$expected/gr1553b_pair.pcapng.txt" "$scratch/pcapng/fields" ||
  failed=1

header=$(od -A n -t u4 -j 16 -N 8 "$scratch/pcap/milbus.pcap" | tr -s ' ')
if [ "$header" != " 66 147" ]; then
  echo "FAILED: pcap snapshot length and link type are$header"
  failed=1
fi
fields "$scratch/pcap/milbus.pcap" -e frame.len -e data \
  >"$scratch/pcap/fields"
diff -u "$expected/gr1553b_pair.pcap.txt" "$scratch/pcap/fields" || failed=1

if ls "$scratch/log" | grep -q '^milbus\.'; then
  echo "FAILED: the log format wrote a file"
  failed=1
fi
grep -h 'sent since last report' "$scratch/log/out" "$scratch/log/err" \
  >"$scratch/log/report"
diff -u "$expected/gr1553b_pair.stat" "$scratch/log/report" || failed=1
exit $failed
