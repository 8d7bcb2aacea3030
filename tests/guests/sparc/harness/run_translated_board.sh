#!/usr/bin/env bash
# Boots a guest twice on a board script that runs it (its "elf" variable),
# once as the board makes it (hot code translated) and once with -D bt=0
# (the interpreter alone), and compares what vorn printed, its exit status,
# and each processor's final step count and pc:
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
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/$plugin" ]; then
  echo "skipped: no $plugin in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translated-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
: >"$scratch/position.vorn"
for cpu in ${cpus//,/ }; do
  printf '%s.steps\n%s.pc\n' "$cpu" "$cpu" >>"$scratch/position.vorn"
done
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
}
args=("$@")
runOnce on
runOnce off -D bt=0
if ! diff -u "$scratch/off.out" "$scratch/on.out"; then
  echo "FAILED: the output, step counts or pcs differ with translation on"
  failed=1
fi
# Each run must have reported every processor's position.
lines=$(wc -l <"$scratch/position.vorn")
if [ "$(tail -n "$lines" "$scratch/on.out" | grep -c .)" -ne "$lines" ]; then
  echo "FAILED: the processors' positions were not reported"
  failed=1
fi
exit $failed
