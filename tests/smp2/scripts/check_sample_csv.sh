#!/usr/bin/env bash
# Checks a sample CSV file: check_sample_csv.sh FILE HEADER PERIOD
# The first line must be HEADER; every other line a time with 8 decimals,
# PERIOD seconds after the one before it (the first at PERIOD), and one
# value per column that never decreases from one row to the next.
set -u
file=$1 header=$2 period=$3
[ -s "$file" ] || { echo "no sample file $file"; exit 1; }
awk -F, -v header="$header" -v period="$period" '
  NR == 1 {
    if ($0 != header) { print "header \"" $0 "\" is not \"" header "\""; bad = 1 }
    columns = NF
    next
  }
  {
    if ($1 !~ /^[0-9]+\.[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$/) { print "line " NR ": time " $1 " lacks 8 decimals"; bad = 1 }
    expected = (NR - 1) * period
    if ($1 - expected > 1e-9 || expected - $1 > 1e-9) {
      print "line " NR ": time " $1 ", expected " expected; bad = 1
    }
    if (NF != columns) { print "line " NR ": " NF " columns"; bad = 1 }
    for (i = 2; i <= NF; ++i) {
      if (NR > 2 && $i + 0 < last[i]) { print "line " NR ": column " i " decreases"; bad = 1 }
      last[i] = $i + 0
    }
    rows++
  }
  END {
    if (rows < 1) { print "no rows"; bad = 1 }
    exit bad
  }' "$file"
