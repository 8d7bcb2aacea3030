#!/usr/bin/env bash
# Snapshots of whole boards that a restore must either take as saved or
# refuse with nothing changed, and a save that must fail rather than write
# a file no restore takes:
#
#   board_snapshots.sh VORN SYSCONFIG LEON2_IMAGES UT700_IMAGES
#
# - An ERC32 saved by one vorn restores into a fresh one, whose component
#   makes its RAM smaller than the saved one before the saved size comes.
# - A LEON2 snapshot of the compute guest whose processor data is damaged
#   is refused, in place and in full, and the guest then ends as an
#   uninterrupted run does (its text and its step count).
# - A UT700 saved while its processor's queue holds events that run before
#   the next timed one: the save fails, saying why, and writes no file.
set -u
export LC_ALL=C
vorn=$1 sysconfig=$2 leon2=$3 ut700=$4
for plugin in Erc32Component Leon2Component UT700Component; do
  if [ ! -e "$(dirname "$vorn")/../lib/libVORN$plugin.so" ]; then
    echo "skipped: no $plugin plug-in"
    exit 77
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-board-snapshots-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1

# run SCRIPT...: vorn on the scripts; its status, the output in out and err.
run() {
  HOME="$scratch/home" "$vorn" --no-color --log-stderr "$@" >out 2>err \
    </dev/null
}
failed=0
fail() {
  echo "FAILED: $1"; cat out err
  failed=1
}

# ERC32: the saved 4 MiB of RAM come back into the 8 KiB the component
# makes, byte for byte at the end.
printf 'memory-write obj=erc32-mem addr=0x023ffffc elemsize=2 data=0x12345678\nsave file=erc32.json\n' >save.vorn
run "$sysconfig/erc32.vorn" save.vorn || fail "the ERC32 saves"
printf 'restore file=erc32.json\nmemory-read obj=erc32-mem addr=0x023ffffc length=4\nerc32-ram.size\n' >restore.vorn
run restore.vorn
status=$?
if [ $status -ne 0 ] || ! grep -q ':  12345678 ' out || ! grep -q '^4194304$' out; then
  fail "the ERC32 restores into a fresh vorn (status $status)"
fi

# LEON2: the compute guest, saved part of the way.
start="memory-load obj=leon2-mem file=\$image start-addr-var=entry
leon2-cpu.pc = \$entry
leon2-cpu.npc = \$entry + 4"
finish='run obj=leon2-cpu
echo steps
leon2-cpu.steps'
guest() {
  printf '%s\n' "$1" >script.vorn
  run -D "image=$leon2/compute.elf" "$sysconfig/leon2.vorn" script.vorn
  # Without the image loader's line, and the status that try prints.
  grep -Ev '^(start address = .*|0)$' out >got
}
guest "$start
$finish"
cp got expected
grep -q '^sort a69431ce$' expected || fail "the uninterrupted LEON2 run"
guest "$start
step obj=leon2-cpu steps=300000
save file=l.json"
python3 - <<'EOF' || fail "the LEON2 snapshot is edited"
import json
doc = json.load(open('l.json'))
doc['objects']['leon2-cpu']['extra']['npc']['data'] = []
json.dump(doc, open('bad.json', 'w'))
EOF
for side in l.json.*.bin; do cp "$side" "bad.json.${side#l.json.}"; done
# Refused further on than the save: a restore that went ahead even in part
# would take the guest back.
for how in "inplace=1" ""; do
  guest "$start
step obj=leon2-cpu steps=500000
try restore file=bad.json $how
$finish"
  if ! grep -q "array index 0 is out of range" err; then
    fail "the damaged LEON2 snapshot is refused ($how)"
  fi
  diff -u expected got || fail "a refused LEON2 restore ($how) changes nothing"
done

# UT700: the EDAC guest, a moment after its start.
printf '%s\n' "memory-load obj=ut700-mem file=\$image start-addr-var=entry
ut700-cpu0.pc = \$entry
ut700-cpu0.npc = \$entry + 4
run obj=ut700-cpu0 time=0.00001
save file=u.json" >script.vorn
if run -D "image=$ut700/edac.elf" "$sysconfig/ut700.vorn" script.vorn; then
  fail "the UT700 save with stack events fails"
fi
grep -q "snapshot serialize: ut700-cpu0: its event queue holds events" err ||
  fail "the UT700 save says why it fails"
[ ! -e u.json ] || fail "the failed UT700 save writes no file"

exit $failed
