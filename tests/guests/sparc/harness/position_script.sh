#!/usr/bin/env bash
# Writes the script that reports where each processor named (CPU[,CPU...])
# stopped: its step count, its pc and its simulated time, one line each.
#
#   position_script.sh CPUS >position.vorn
set -u
for cpu in ${1//,/ }; do
  printf '%s.steps\n%s.pc\nobject-time obj=%s\n' "$cpu" "$cpu" "$cpu"
done
