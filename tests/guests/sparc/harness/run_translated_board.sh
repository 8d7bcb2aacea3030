#!/usr/bin/env bash
# Boots a guest on a board script that runs it with -D bt=0 (the
# interpreter alone), as the board makes it (hot code translated),
# translated with each statistic of the translator on alone, and with all
# five on; and compares what vorn printed, its exit status, and each
# processor's final step count, pc and simulated time of each translated
# run with the interpreter's:
#
#   run_translated_board.sh [OPTION...] VORN PLUGIN CPUS ARGS... [-- RUN...]
#
# CPUS is a comma-separated list of the processors' object names; vorn
# runs with --no-color ARGS [RUN...], a fresh home and no input. The
# statistics are switched on by the board's "extra" script (-D extra=),
# or, with RUN scripts given after "--", by a script between ARGS and
# them. Options:
#   --extra FILE   the board's own extra script, which the statistics'
#                  scripts run first
#   --files "F..." each run in a directory of its own, and the files F it
#                  leaves there (a console, a capture) compared too
#   --status N     every run ends with exit status N (default 0)
#   --counting C   the statistics on the processors C alone (comma-separated),
#                  those that the board has built when the scripts run
#   --output-only  no processor's position compared: its processors run on
#                  host threads of their own, so that how far each spins
#                  on another's lock varies from run to run; what they
#                  print and leave stays
# Exits with 77 (skipped), saying why, while the processor plug-in PLUGIN
# (such as libVORNLeon4.so) is not built.
set -u
extra="" files="" want=0 positions=1 counting=""
while [ $# -gt 0 ]; do
  case "$1" in
    --extra) extra=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --status) want=$2; shift 2 ;;
    --counting) counting=$2; shift 2 ;;
    --output-only) positions=0; shift ;;
    *) break ;;
  esac
done
vorn=$1 plugin=$2 cpus=$3
shift 3
args=() run=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  args+=("$1")
  shift
done
[ $# -gt 0 ] && shift && run=("$@")
harness=$(dirname "$0")
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/$plugin" ]; then
  echo "skipped: no $plugin in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translated-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
position=() lines=0
if [ "$positions" -eq 1 ]; then
  bash "$harness/position_script.sh" "$cpus" >"$scratch/position.vorn"
  position=("$scratch/position.vorn")
  lines=$(wc -l <"$scratch/position.vorn")
fi
failed=0
# runOnce NAME SCRIPT [ARG...]: SCRIPT (or "") switches the statistics on;
# the arguments go before the caller's.
runOnce() {
  local name=$1 script=$2 dir=$scratch
  shift 2
  local defines=("$@") scripts=()
  if [ ${#run[@]} -gt 0 ]; then
    [ -n "$script" ] && scripts=("$script")
  elif [ -n "$script" ]; then
    defines+=(-D extra="$script")
  elif [ -n "$extra" ]; then
    defines+=(-D extra="$extra")
  fi
  if [ -n "$files" ]; then
    dir=$scratch/$name
    mkdir "$dir"
  fi
  (cd "$dir" && HOME="$scratch/home" "$vorn" --no-color "${defines[@]}" \
    "${args[@]}" "${scripts[@]}" "${run[@]}" "${position[@]}" \
    >"$scratch/$name.out" 2>"$scratch/$name.err" </dev/null)
  local status=$?
  if [ "$status" -ne "$want" ]; then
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
runOnce off "" -D bt=0
runOnce on ""
# counting-NAME: the one statistic NAME on; counting-all: all five.
runs=(on)
for stat in $(bash "$harness/statistics_script.sh" "${counting:-$cpus}" \
                "$scratch"); do
  script=$scratch/$stat.vorn
  if [ -n "$extra" ]; then
    { printf 'exec file="%s"\n' "$extra"; cat "$scratch/$stat.vorn"; } \
      >"$scratch/$stat-extra.vorn"
    script=$scratch/$stat-extra.vorn
  fi
  runOnce "counting-$stat" "$script"
  runs+=("counting-$stat")
done
for name in "${runs[@]}"; do
  if ! diff -u "$scratch/off.out" "$scratch/$name.out"; then
    echo "FAILED: the output, step counts, pcs or times differ with" \
         "translation $name"
    failed=1
  fi
  for file in $files; do
    if ! cmp -s "$scratch/off/$file" "$scratch/$name/$file"; then
      echo "FAILED: $file differs with translation $name"
      diff -u "$scratch/off/$file" "$scratch/$name/$file" | head -n 40
      failed=1
    fi
  done
done
exit $failed
