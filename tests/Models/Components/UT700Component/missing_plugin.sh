#!/usr/bin/env bash
# A UT700 component whose CAN plug-in cannot be found: the creation stops
# with an error naming the plug-in, the script fails and no member stays.
#
#   missing_plugin.sh VORN SCRIPT
#
# vorn runs from a copy of the build tree's bin/ and lib/ without
# libVORNOpenCores.so.
set -u
vorn=$1 script=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-ut700-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/lib" "$scratch/home"
cp "$vorn" "$scratch/bin/vorn"
for lib in "$(dirname "$vorn")"/../lib/*.so; do
  [ "$(basename "$lib")" = libVORNOpenCores.so ] ||
    ln -s "$(realpath "$lib")" "$scratch/lib/"
done
HOME="$scratch/home" "$scratch/bin/vorn" --no-color "$script" \
  --run-command-string "object-list" >"$scratch/out" 2>&1 </dev/null
status=$?
failed=0
if [ "$status" -eq 0 ]; then
  echo "FAILED: the script succeeded"; failed=1
fi
message="ut700-component ut700: the plug-in OpenCores could not be loaded"
if ! grep -qF "$message" "$scratch/out"; then
  echo "FAILED: no error naming the plug-in"; failed=1
fi
if grep -q "ut700-cpu0" "$scratch/out"; then
  echo "FAILED: members of the component remain"; failed=1
fi
[ "$failed" -eq 0 ] || cat "$scratch/out"
exit $failed
