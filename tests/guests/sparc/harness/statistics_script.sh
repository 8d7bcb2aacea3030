#!/usr/bin/env bash
# Writes the scripts that switch statistics of the translator on for each
# processor named (CPU[,CPU...]): DIR/NAME.vorn with the one statistic NAME
# on, for each of the five, and DIR/all.vorn with all five on; prints the
# names of the scripts (less .vorn), one a line. Counting must leave every
# result as it is.
#
#   statistics_script.sh CPUS DIR
set -u
cpus=$1 dir=$2
all="executed-translated-instructions executed-translated-blocks
     total-jit-timing per-block-jit-timing atc-hits-and-misses"
# write NAME STAT...
write() {
  local name=$1 cpu stat
  shift
  for cpu in ${cpus//,/ }; do
    for stat in "$@"; do
      printf '%s.enableStats stat=%s\n' "$cpu" "$stat"
    done
  done >"$dir/$name.vorn"
  echo "$name"
}
for stat in $all; do
  write "$stat" "$stat"
done
write all $all
