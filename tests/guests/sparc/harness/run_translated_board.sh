#!/usr/bin/env bash
# Boots a guest on a board script that runs it (its "elf" variable) with
# -D bt=0 (the interpreter alone), as the board makes it (hot code
# translated), translated with each statistic of the translator on alone,
# and with all five on (the board's "extra" script switches them on); and
# compares what vorn printed, its exit status, and each processor's final
# step count, pc and simulated time of each translated run with the
# interpreter's:
#
#   run_translated_board.sh VORN PLUGIN CPUS ARGS...
#
# CPUS is a comma-separated list of the processors' object names; vorn
# runs with --no-color ARGS, a fresh home and no input. Exits with 77
# (skipped), saying why, while the processor plug-in PLUGIN (such as
# libVORNLeon4.so) is not built.
set -u
vorn=$1 plugin=$2 cpus=$3
shift 3
harness=$(dirname "$0")
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/$plugin" ]; then
  echo "skipped: no $plugin in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translated-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
bash "$harness/position_script.sh" "$cpus" >"$scratch/position.vorn"
lines=$(wc -l <"$scratch/position.vorn")
failed=0
# runOnce NAME [ARG...]: the arguments go before the caller's.
runOnce() {
  local name=$1
  shift
  HOME="$scratch/home" "$vorn" --no-color "$@" "${args[@]}" \
    "$scratch/position.vorn" >"$scratch/$name.out" 2>"$scratch/$name.err" \
    </dev/null
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: exit status $status with translation $name"
    tail -n 20 "$scratch/$name.out" "$scratch/$name.err"
    failed=1
  fi
  # Each run must have reported every processor's position.
  if [ "$(tail -n "$lines" "$scratch/$name.out" | grep -c .)" -ne "$lines" ]
  then
    echo "FAILED: the processors' positions were not reported with" \
         "translation $name"
    failed=1
  fi
}
args=("$@")
runOnce off -D bt=0
runOnce on
# counting-NAME: the one statistic NAME on; counting-all: all five.
runs=(on)
for stat in $(bash "$harness/statistics_script.sh" "$cpus" "$scratch"); do
  runOnce "counting-$stat" -D extra="$scratch/$stat.vorn"
  runs+=("counting-$stat")
done
for name in "${runs[@]}"; do
  if ! diff -u "$scratch/off.out" "$scratch/$name.out"; then
    echo "FAILED: the output, step counts, pcs or times differ with" \
         "translation $name"
    failed=1
  fi
done
exit $failed
