#!/usr/bin/env bash
# Runs router_link and router_peer with the router's debug log on and
# compares the link-state moves of SpaceWire port 0 (router port 1) and the
# notifications sent to its GRSPW2 peer, from the first move on, with the
# expected list:
#
#   run_link_log.sh VORN PAIR ROUTER A B EXPECTED
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
export LC_ALL=C
vorn=$1 pair=$2 router=$3 a=$4 b=$5 expected=$6
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-link-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
printf 'exec file="%s"\nlog-level obj=a-router debug\n' "$router" \
  >"$scratch/extra.vorn"
(cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color -D "elfa=$a" \
  -D "elfb=$b" -D "extra=$scratch/extra.vorn" "$pair" >out 2>&1 </dev/null)
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"
  cat "$scratch/out"
  failed=1
fi
sed -n 's/^[0-9.]*:debug: a-router : //p' "$scratch/out" |
  grep -E '^\(SpaceWire port 0\) Link state moves to|^Notifying new link state on SpaceWire interface \(0\)$' |
  sed -n '/moves to/,$p' >"$scratch/moves"
diff -u "$expected" "$scratch/moves" || failed=1
exit $failed
