#!/usr/bin/env bash
# Runs the two mixed pairings on the boards of leon3-pair.vorn and
# compares both consoles and the standard output with the expected files:
# a GR1553B controller (gr1553b_brm_bc.elf) with a B1553BRM terminal
# (brm_rt.elf), and a B1553BRM controller (brm_bc.elf) with a GR1553B
# terminal (gr1553b_brm_rt.elf):
#
#   run_cross_pairs.sh VORN PAIR IMAGES SOURCES
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 images=$3 sources=$4
. "$(dirname "$0")/../../../Models/Console/guest_env.sh"
expected=$sources/expected

failed=0
# pair NAME BC RT: one run in $scratch/NAME with NAME.vorn, compared with
# expected/NAME_bc.out, NAME_rt.out and NAME.out.
pair() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  (cd "$dir" && HOME="$scratch/home" "$vorn" --no-color \
    -D elfa="$images/$2.elf" -D elfb="$images/$3.elf" \
    -D extra="$sources/$1.vorn" "$pair" >out 2>err </dev/null)
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAILED: exit status $status in $1"
    cat "$dir/err"
    failed=1
  fi
  diff -u "$expected/$1_bc.out" "$dir/a-console.log" || failed=1
  diff -u "$expected/$1_rt.out" "$dir/b-console.log" || failed=1
  diff -u "$expected/$1.out" "$dir/out" || failed=1
}

pair gr1553b_brm_pair gr1553b_brm_bc brm_rt
pair brm_gr1553b_pair brm_bc gr1553b_brm_rt
exit $failed
