#!/usr/bin/env bash
# A LEON2 component whose on-chip register block cannot be had stops its
# creation with an error naming what is missing; the script fails and no
# member of the half-built component stays.
#
#   missing_plugin.sh VORN plugin|class [STAND_IN]
#
# vorn runs from a copy of the build tree's bin/ and lib/ without
# libVORNLeon2SoC.so, the second plug-in the component loads ("plugin"), or
# with the plug-in STAND_IN in its place, which loads but registers no
# Leon2SoC ("class").
set -u
vorn=$1 kind=$2 standIn=${3:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-leon2-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/lib" "$scratch/home"
cp "$vorn" "$scratch/bin/vorn"
for lib in "$(dirname "$vorn")"/../lib/*.so; do
  [ "$(basename "$lib")" = libVORNLeon2SoC.so ] ||
    ln -s "$(realpath "$lib")" "$scratch/lib/"
done
case $kind in
plugin) message="leon2-component leon2: the plug-in Leon2SoC could not be loaded" ;;
class)
  ln -s "$(realpath "$standIn")" "$scratch/lib/libVORNLeon2SoC.so"
  message="leon2-component leon2: could not create leon2-leon2soc of class Leon2SoC"
  ;;
*) echo "unknown kind $kind"; exit 2 ;;
esac
cat >"$scratch/check.vorn" <<'SCRIPT'
plugin-load Leon2Component
if try leon2-component.new name=leon2 {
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
if grep -q "leon2-cpu" "$scratch/out"; then
  echo "FAILED: members of the component remain"; failed=1
fi
if [ "$failed" -ne 0 ]; then
  cat "$scratch/out"
fi
exit $failed
