#!/usr/bin/env bash
# Runs leon3-pair.vorn case by case in a fresh directory and checks the exit
# status, the two console files and, where the case names one, a line of
# the output:
#
#   run_pair.sh VORN PAIR IMAGES EXPECTED
#
# IMAGES holds the LEON3 guests, EXPECTED their console outputs. Exits with
# 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 images=$3 expected=$4
. "$(dirname "$0")/../../Console/guest_env.sh"

cat >"$scratch/extra.vorn" <<'VORN'
# Devices join once both boards exist and before the images are loaded.
plugin-load BusModels
SimpleCANBus.new name=can0
if (a-cpu0.pc == 0) & (b-cpu0.pc == 0) {
  echo "extra: boards built, images not loaded"
} else {
  raise "extra: the images are loaded already"
}
VORN

# Board b at 100 kHz takes far longer than the first slices of the run.
echo "b-cpu0.freq = 100000" >"$scratch/slow.vorn"

failed=0
# name | -D arguments | exit status (0 or "fail") | console a | console b |
# a text a line of the output must hold ("" for none)
while IFS='|' read -r name defines status consoleA consoleB line; do
  [ -z "$name" ] && continue
  dir="$scratch/$name"
  mkdir -p "$dir"
  args=()
  for d in $defines; do args+=(-D "${d//@/$images/}"); done
  (cd "$dir" && HOME="$scratch/home" "$vorn" --no-color "${args[@]}" \
    "$pair" >out 2>err </dev/null)
  got=$?
  if { [ "$status" = 0 ] && [ "$got" -ne 0 ]; } ||
     { [ "$status" = fail ] && [ "$got" -eq 0 ]; }; then
    echo "FAILED $name: exit status $got, expected $status"
    cat "$dir/err"
    failed=1
  fi
  for side in a b; do
    want=$consoleA
    [ "$side" = b ] && want=$consoleB
    file="$dir/$side-console.log"
    [ -n "$want" ] || continue
    if [ "$want" = none ]; then
      if [ -s "$file" ]; then
        echo "FAILED $name: console $side printed"; cat "$file"; failed=1
      fi
    elif ! diff -u "$expected/$want.out" "$file"; then
      echo "FAILED $name: console $side differs from $want.out"; failed=1
    fi
  done
  if [ -n "$line" ] && ! grep -qF -- "$line" "$dir/out" "$dir/err"; then
    echo "FAILED $name: no line '$line' in the output"
    cat "$dir/out" "$dir/err"
    failed=1
  fi
done <<CASES
hello_hello|elfa=@hello.elf elfb=@hello.elf|0|hello|hello|
hello_timer|elfa=@hello.elf elfb=@timer.elf|0|hello|timer|
compute_hello|elfa=@compute.elf elfb=@hello.elf|0|compute|hello|
slow_b|elfa=@hello.elf elfb=@compute.elf extra=$scratch/slow.vorn|0|hello|compute|
extra|elfa=@hello.elf elfb=@hello.elf extra=$scratch/extra.vorn|0|hello|hello|extra: boards built, images not loaded
bad_b|elfa=@hello.elf elfb=@bad_fetch.elf|fail|hello||error: "leon3-pair.vorn: the guest of board b ended in error mode, not with ta 0"
only_a|elfa=@hello.elf|fail|none|none|error: "leon3-pair.vorn: elfa is given without elfb"
CASES
exit $failed
