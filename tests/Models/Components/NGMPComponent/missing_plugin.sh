#!/usr/bin/env bash
# A system whose plug-in LIB cannot be found: the creation stops with an
# error naming it, the script fails and no member of the component stays.
#
#   missing_plugin.sh VORN SCRIPT LIB MESSAGE
#
# vorn runs SCRIPT from a copy of the build tree's bin/ and lib/ without
# LIB; MESSAGE is the error it must print.
set -u
vorn=$1 script=$2 missing=$3 message=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-ngmp-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/lib" "$scratch/home"
cp "$vorn" "$scratch/bin/vorn"
for lib in "$(dirname "$vorn")"/../lib/*.so; do
  [ "$(basename "$lib")" = "$missing" ] ||
    ln -s "$(realpath "$lib")" "$scratch/lib/"
done
HOME="$scratch/home" "$scratch/bin/vorn" --no-color "$script" \
  --run-command-string "object-list" >"$scratch/out" 2>&1 </dev/null
status=$?
failed=0
if [ "$status" -eq 0 ]; then
  echo "FAILED: the script succeeded"; failed=1
fi
if ! grep -qF "$message" "$scratch/out"; then
  echo "FAILED: no error naming what is missing"; failed=1
fi
if grep -q -- "-cpu0" "$scratch/out"; then
  echo "FAILED: members of the component remain"; failed=1
fi
[ "$failed" -eq 0 ] || cat "$scratch/out"
exit $failed
