#!/usr/bin/env bash
# Runs udp_ping on board a and udp_pong on board b of the two-board script,
# joined by the Ethernet link of eth_pair.vorn, and checks what they did:
#
#   run_eth_pair.sh VORN PAIR EXTRA PING PONG EXPECTED
#
# Both runs (without and with a 1 ms delay on the frames to board b) must
# end with status 0 and leave the consoles EXPECTED/udp_ping.console and
# EXPECTED/udp_pong.console; tshark's reading of the capture, with every
# check sequence and checksum verified, must equal EXPECTED/eth_pair.tshark,
# every UDP checksum must be good, and with the delay each frame of board b
# must come 1 ms later after the frame of board a it answers than without.
# A third run translates the loops within a page too (-D loops=1), and its
# frames must leave at the plain run's times.
# Skipped (77) without the LEON3 plug-in or the two-board script.
set -u
export LC_ALL=C
vorn=$1 pair=$2 extra=$3 ping=$4 pong=$5 expected=$6

if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
if [ ! -e "$pair" ]; then
  echo "skipped: no two-board script $pair"
  exit 77
fi
if ! command -v tshark >/dev/null 2>&1; then
  echo "FAILED: tshark is needed (Debian package tshark; build.sh installs it)"
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-eth-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
failed=0

# run NAME [DEFINE...]: the two boards in $scratch/NAME.
run() {
  local dir=$scratch/$1
  shift
  mkdir "$dir"
  (cd "$dir" && HOME="$scratch/home" "$vorn" --no-color -D "elfa=$ping" \
    -D "elfb=$pong" -D "extra=$extra" "$@" "$pair" >out 2>err </dev/null)
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $(basename "$dir"): exit status $status"
    cat "$dir/out" "$dir/err"
    failed=1
  fi
  for node in a:udp_ping b:udp_pong; do
    if ! diff -u "$expected/${node#*:}.console" "$dir/${node%%:*}-console.log"
    then
      echo "FAILED: $(basename "$dir"): console of board ${node%%:*} differs"
      failed=1
    fi
  done
  if ! HOME="$scratch/home" tshark -r "$dir/eth0.pcapng" -o eth.fcs:always \
      -o eth.check_fcs:TRUE -o ip.check_checksum:TRUE \
      -o udp.check_checksum:TRUE -T fields -e frame.len -e eth.src \
      -e eth.dst -e eth.fcs.status -e arp.opcode -e ip.checksum.status \
      -e udp.length >"$dir/tshark.out" 2>"$dir/tshark.err" ||
    ! diff -u "$expected/eth_pair.tshark" "$dir/tshark.out"; then
    echo "FAILED: $(basename "$dir"): the capture differs"
    cat "$dir/tshark.err"
    failed=1
  fi
  HOME="$scratch/home" tshark -r "$dir/eth0.pcapng" -o udp.check_checksum:TRUE \
    -Y udp -T fields -e udp.checksum.status >"$dir/udp.out" 2>/dev/null
  if [ "$(sort -u "$dir/udp.out")" != 1 ] || [ "$(wc -l <"$dir/udp.out")" -ne 8 ]
  then
    echo "FAILED: $(basename "$dir"): UDP checksums: $(tr '\n' ' ' <"$dir/udp.out")"
    failed=1
  fi
  HOME="$scratch/home" tshark -r "$dir/eth0.pcapng" -T fields \
    -e frame.time_epoch >"$dir/times" 2>/dev/null
}

run plain
run delayed -D pongdelay=0.001
run loops -D loops=1

# Translated loops send every frame at the time of the plain run.
if ! diff -u "$scratch/plain/times" "$scratch/loops/times"; then
  echo "FAILED: with the loops translated the frames leave at other times"
  failed=1
fi

# Each answer of board b (frames 2, 4, ...) after its request, in ns.
answers() {
  awk 'NR % 2 == 1 { t = $1 } NR % 2 == 0 { printf "%d\n", ($1 - t) * 1e9 }' "$1"
}
paste <(answers "$scratch/plain/times") <(answers "$scratch/delayed/times") \
  >"$scratch/answers"
if [ "$(wc -l <"$scratch/answers")" -ne 5 ] ||
  ! awk '{ d = $2 - $1; if (d < 999000 || d > 1001000) exit 1 }' \
    "$scratch/answers"; then
  echo "FAILED: with the delay the answers are not 1 ms later (ns: plain delayed)"
  cat "$scratch/answers"
  failed=1
fi
exit $failed
