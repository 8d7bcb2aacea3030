#!/usr/bin/env bash
# RMAP commands from a SpwInjector on router port 2 of board a into the
# target of AMBA port 0, through a capture object: rmap_inject.py makes the
# commands and the expected capture; board a runs SETUP (board b HELLO),
# then the script injects the commands one by one, and tshark's listing of
# the capture (direction, bytes) must equal the expected one:
#
#   run_inject.sh VORN PAIR ROUTER SETUP HELLO
#
# Skipped (77) without the LEON3 plug-in.
set -u
export LC_ALL=C
vorn=$1 pair=$2 router=$3 setup=$4 hello=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
if ! command -v tshark >/dev/null 2>&1; then
  echo "FAILED: tshark is needed (Debian package tshark)"
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-inject-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
python3 "$here/rmap_inject.py" "$scratch/inject.vorn" "$scratch/expected" ||
  exit 1
cat >"$scratch/extra.vorn" <<EOS
exec file="$router"
SpwInjector.new name=inj
object-set-timesource obj=inj ts=a-cpu0
SpwPCAP.new name=cap file=rmap.pcapng
object-set-timesource obj=cap ts=a-cpu0
cap.connect outbound=inj:SpwPortIface inbound=a-router:SpwPortIface[1]
EOS
cat >"$scratch/main.vorn" <<EOS
exec file="$pair"
exec file="$scratch/inject.vorn"
EOS
(cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color -D "elfa=$setup" \
  -D "elfb=$hello" -D "extra=$scratch/extra.vorn" -D "pair=$pair" \
  main.vorn >out 2>err </dev/null)
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"
  cat "$scratch/out" "$scratch/err"
  failed=1
fi
if ! HOME="$scratch/home" tshark -r "$scratch/rmap.pcapng" -T fields \
    -e frame.packet_flags_direction -e data >"$scratch/tshark" \
    2>"$scratch/tshark.err"; then
  echo "FAILED: tshark could not read the capture"
  cat "$scratch/tshark.err"
  failed=1
fi
sed 's/^0x0000000//' "$scratch/tshark" >"$scratch/capture"
diff -u "$scratch/expected" "$scratch/capture" || failed=1
exit $failed
