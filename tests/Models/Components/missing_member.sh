#!/usr/bin/env bash
# A system component one of whose member plug-ins cannot be had stops its
# creation with an error naming what is missing; the script fails and no
# member of the half-built component stays.
#
#   missing_member.sh VORN COMPONENT NAME PLUGIN MEMBER CLASS plugin|class [STAND_IN]
#
# vorn loads the plug-in COMPONENT and creates the component NAME of class
# "NAME-component". It runs from a copy of the build tree's bin/ and lib/
# without libVORNPLUGIN.so ("plugin"), or with the plug-in STAND_IN in its
# place, which loads but registers no CLASS, the class of the member
# "NAME-MEMBER" ("class").
set -u
vorn=$1 component=$2 name=$3 plugin=$4 member=$5 class=$6 kind=$7
standIn=${8:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-$name-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/lib" "$scratch/home"
cp "$vorn" "$scratch/bin/vorn"
for lib in "$(dirname "$vorn")"/../lib/*.so; do
  [ "$(basename "$lib")" = "libVORN$plugin.so" ] ||
    ln -s "$(realpath "$lib")" "$scratch/lib/"
done
case $kind in
plugin) message="$name-component $name: the plug-in $plugin could not be loaded" ;;
class)
  ln -s "$(realpath "$standIn")" "$scratch/lib/libVORN$plugin.so"
  message="$name-component $name: could not create $name-$member of class $class"
  ;;
*) echo "unknown kind $kind"; exit 2 ;;
esac
cat >"$scratch/check.vorn" <<SCRIPT
plugin-load $component
if try $name-component.new name=$name {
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
if grep -q "$name-cpu" "$scratch/out"; then
  echo "FAILED: members of the component remain"; failed=1
fi
if [ "$failed" -ne 0 ]; then
  cat "$scratch/out"
fi
exit $failed
