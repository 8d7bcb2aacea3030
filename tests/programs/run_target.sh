#!/usr/bin/env bash
# Everything the README and the pages of docs/ run or load from the build
# tree (the programs, the guests and the sample model libraries) is built by
# the target "simulator", which "./build.sh run" builds:
#
#   run_target.sh NINJA BUILD_DIR README [PAGE...]
#
# A path that nothing in this configuration builds (emu-opt without MLIR)
# is not asked for. Skipped (77) when the tree is not built with Ninja.
set -u
export LC_ALL=C
ninja=$1 build=$2
shift 2

if [ ! -e "$build/build.ninja" ]; then
  echo "skipped: the tree is not built with Ninja"
  exit 77
fi
graph=$("$ninja" -C "$build" -t graph simulator) || exit 1

failed=0 checked=0
for path in $(grep -hoE 'build/(bin|libexec)/[A-Za-z0-9_/-]+|build/(tests/guests|examples)/[A-Za-z0-9_/.-]+\.elf|build/lib/[A-Za-z0-9_/.-]+\.so' "$@" | sort -u); do
  node=${path#build/}
  "$ninja" -C "$build" -t query "$node" >/dev/null 2>&1 || continue
  checked=$((checked + 1))
  if ! grep -qF "label=\"$node\"" <<<"$graph"; then
    echo "FAILED: the pages name $path, which \"simulator\" does not build"
    failed=1
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "FAILED: the pages name nothing that the build makes"
  failed=1
fi
exit $failed
