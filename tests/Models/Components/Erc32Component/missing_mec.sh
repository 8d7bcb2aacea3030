#!/usr/bin/env bash
# An ERC32 component without its memory controller stops its creation with
# an error naming what is missing; the script fails and no member stays.
#
#   missing_mec.sh VORN plugin|class [STAND_IN]
#
# vorn runs from a copy of the build tree's bin/ and lib/ without
# libVORNMec.so ("plugin"), or with the plug-in STAND_IN in its place, which
# loads but registers no class Mec ("class").
set -u
vorn=$1 kind=$2 standIn=${3:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-erc32-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/lib" "$scratch/home"
cp "$vorn" "$scratch/bin/vorn"
for lib in "$(dirname "$vorn")"/../lib/*.so; do
  [ "$(basename "$lib")" = libVORNMec.so ] ||
    ln -s "$(realpath "$lib")" "$scratch/lib/"
done
case $kind in
plugin) message="erc32-component erc32: the plug-in Mec could not be loaded" ;;
class)
  ln -s "$(realpath "$standIn")" "$scratch/lib/libVORNMec.so"
  message="erc32-component erc32: could not create erc32-mec of class Mec"
  ;;
*) echo "unknown kind $kind"; exit 2 ;;
esac
cat >"$scratch/check.vorn" <<'SCRIPT'
plugin-load Erc32Component
if try erc32-component.new name=erc32 {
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
if grep -q "erc32-cpu" "$scratch/out"; then
  echo "FAILED: members of the component remain"; failed=1
fi
if [ "$failed" -ne 0 ]; then
  cat "$scratch/out"
fi
exit $failed
