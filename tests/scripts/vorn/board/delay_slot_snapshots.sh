#!/usr/bin/env bash
# Saves and restores the LEON3 board in the middle of a guest, at steps
# where the processor stands in a delay slot (npc is not pc + 4), and checks
# that the run goes on as if nothing had happened: the same console output
# and the same step count at the end as an uninterrupted run.
#
#   delay_slot_snapshots.sh VORN BOARD IMAGE [irq]
#
# With "irq" the guest waits for an interrupt, which is raised by hand after
# 2 ms (the guest irq_handler), and the save points follow it. They are
# found by stepping the guest one instruction at a time: six delay slots
# spread over the first 2000 steps, each restored once in full and once in
# place. The board has the 16 MiB of RAM the guests' stack needs, so that
# each snapshot writes and reads back that much RAM, not the default 128.
set -u
export LC_ALL=C
vorn=$1 board=$2 image=$3 mode=${4:-}
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-slots-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1

start='memory-load obj=mem file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4'
if [ "$mode" = irq ]; then
  start="$start
run obj=cpu0 time=0.002
interrupt-raise iface=irqMp:IrqIface irq=6"
fi
finish='run obj=cpu0
echo steps
cpu0.steps'

# Runs the board script, then the commands given; prints the guest's
# console text and the values printed, without log lines.
board() {
  printf '%s\n' "$1" >script.vorn
  HOME="$scratch/home" "$vorn" --no-color --log-stderr -D "image=$image" \
    -D ramsize=16777216 "$board" script.vorn 2>err </dev/null |
    grep -Ev '^[0-9.]*:(config/)?[a-z]+: |^start address = '
}

board "$start
$finish" >expected
if ! grep -q . expected; then
  echo "FAILED: the uninterrupted run printed nothing"; cat err; exit 1
fi

# The step count where the stepping starts, then the step count, pc and npc
# after each of the first steps.
{
  printf '%s\n' "$start"
  printf 'echo base\ncpu0.steps\n'
  for _ in $(seq 2000); do
    printf 'step obj=cpu0 steps=1\necho at\ncpu0.steps\ncpu0.pc\ncpu0.npc\n'
  done
} >walk.vorn
board "$(cat walk.vorn)" >walk
base=$(sed -n '/^base *$/{n;p;q}' walk)
while read -r tag; do
  [ "$tag" = at ] || continue
  read -r steps && read -r pc && read -r npc || break
  [ $((npc)) -ne $((pc + 4)) ] && echo "$steps"
done <walk >slots
count=$(wc -l <slots)
if [ "$count" -lt 5 ]; then
  echo "FAILED: only $count delay slots in the first steps"; head walk; exit 1
fi

failed=0 tried=0
every=$(( (count + 5) / 6 ))
for at in $(awk -v every="$every" 'NR % every == 1' slots); do
  for how in "restore file=s.json" "restore file=s.json inplace=1"; do
    tried=$((tried + 1))
    board "$start
step obj=cpu0 steps=$((at - base))
save file=s.json
cpu0.pc = \$entry
$how
$finish" >got
    if ! diff -u expected got >diff; then
      echo "FAILED: saved at step $at, then '$how'"; cat diff err
      failed=1
    fi
  done
done
echo "$tried restores from $count delay slots"
exit $failed
