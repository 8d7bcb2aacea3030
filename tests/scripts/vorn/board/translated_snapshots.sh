#!/usr/bin/env bash
# Saves the LEON3 board in the middle of a guest that runs with hot code
# translated, and checks that the run goes on as if nothing had happened
# (the console output before the save and after the restore together, and
# the step count at the end, as an uninterrupted run gives them):
#
#   translated_snapshots.sh VORN BOARD IMAGE STEPS
#
# The snapshot, taken after STEPS steps, is restored into a fresh vorn with
# translation on and with the interpreter alone, and in place into the
# vorn that saved it after that one has run on by as many steps again and
# has translated what it ran.
set -u
export LC_ALL=C
vorn=$1 board=$2 image=$3 at=$4
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-snapshots-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1

start='memory-load obj=mem file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4'
finish='run obj=cpu0
echo steps
cpu0.steps'

# Runs the board script (16 MiB of RAM, a small snapshot), then the
# commands given; prints the guest's console text and the values printed,
# without log lines.
board() {
  printf '%s\n' "$1" >script.vorn
  HOME="$scratch/home" "$vorn" --no-color --log-stderr -D "image=$image" \
    -D ramsize=16777216 "$board" script.vorn 2>err </dev/null |
    grep -Ev '^[0-9.]*:(config/)?[a-z]+: |^start address = |^[a-z0-9-]*\.vorn: no image given \(-D elf=FILE\): '
}

failed=0
# check NAME: got against expected.
check() {
  if ! diff -u expected got >diff; then
    echo "FAILED: $1"; cat diff err
    failed=1
  fi
}

board "$start
$finish" >expected
if ! grep -q '^steps' expected; then
  echo "FAILED: the uninterrupted run ended early"; cat expected err; exit 1
fi

board "$start
step obj=cpu0 steps=$at
save file=s.json" >before
for how in "" "disable-binary-translation"; do
  board "restore file=s.json
$how
$finish" >after
  cat before after >got
  check "restored into a fresh vorn ${how:-with translation on}"
done

# What the guest printed while running on stays printed: the text after
# the mark counts.
board "$start
step obj=cpu0 steps=$at
save file=s.json
step obj=cpu0 steps=$at
restore file=s.json inplace=1
echo restoredhere
$finish" | awk '{
  i = index($0, "restoredhere")
  if (i) { found = 1; $0 = substr($0, i + 13); if ($0 == "") next }
  if (found) print }' >after
cat before after >got
check "restored in place after running on"
exit $failed
