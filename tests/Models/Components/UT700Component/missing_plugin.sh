#!/usr/bin/env bash
# A UT700 component whose CAN controllers cannot be had stops its creation
# with an error naming what is missing; the script fails and no member of
# the half-built component stays.
#
#   missing_plugin.sh VORN plugin|class [STAND_IN]
#
# vorn runs from a copy of the build tree's bin/ and lib/ without
# libVORNOpenCores.so, the last plug-in the component loads ("plugin"), or
# with the plug-in STAND_IN in its place, which loads but registers no
# CAN_OC ("class").
set -u
vorn=$1 kind=$2 standIn=${3:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-ut700-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/lib" "$scratch/home"
cp "$vorn" "$scratch/bin/vorn"
for lib in "$(dirname "$vorn")"/../lib/*.so; do
  [ "$(basename "$lib")" = libVORNOpenCores.so ] ||
    ln -s "$(realpath "$lib")" "$scratch/lib/"
done
case $kind in
plugin) message="ut700-component ut700: the plug-in OpenCores could not be loaded" ;;
class)
  ln -s "$(realpath "$standIn")" "$scratch/lib/libVORNOpenCores.so"
  message="ut700-component ut700: could not create ut700-canoc0 of class CAN_OC"
  ;;
*) echo "unknown kind $kind"; exit 2 ;;
esac
cat >"$scratch/check.vorn" <<'SCRIPT'
plugin-load UT700Component
if try ut700-component.new name=ut700 {
  echo "created"
} else {
  echo "refused"
}
object-list
SCRIPT
HOME="$scratch/home" "$scratch/bin/vorn" --no-color "$scratch/check.vorn" \
  >"$scratch/out" 2>&1 </dev/null
failed=0
if ! grep -q "^refused" "$scratch/out"; then
  echo "FAILED: the component was created"; failed=1
fi
if ! grep -qF "$message" "$scratch/out"; then
  echo "FAILED: no error: $message"; failed=1
fi
if grep -q "ut700-cpu0" "$scratch/out"; then
  echo "FAILED: members of the component remain"; failed=1
fi
if [ "$failed" -ne 0 ]; then
  cat "$scratch/out"
fi
exit $failed
