#!/usr/bin/env bash
# Writes the script that switches every statistic of the translator on for
# each processor named (CPU[,CPU...]): counting must leave every result as
# it is.
#
#   statistics_script.sh CPUS >statistics.vorn
set -u
for cpu in ${1//,/ }; do
  for stat in executed-translated-instructions executed-translated-blocks \
              total-jit-timing per-block-jit-timing atc-hits-and-misses; do
    printf '%s.enableStats stat=%s\n' "$cpu" "$stat"
  done
done
