#!/usr/bin/env bash
# Starting vorn inside a directory of someone else's files (an unpacked
# archive) runs none of its code unless the user's settings ask for it: a
# plug-in library there does not replace the installed one, its
# vorn-init.vorn does not run at the prompt, and a component file there
# cannot load a library from elsewhere. Saving a snapshot onto a FIFO is
# refused and leaves the FIFO.
#
#   untrusted_dir.sh VORN TEST_PLUGIN_DIR
set -u

vorn=$(realpath "$1") || exit 1
plugins=$(realpath "$2") || exit 1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-untrusted-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

archive=$scratch/archive elsewhere=$scratch/elsewhere
mkdir -p "$archive" "$elsewhere" "$scratch/home" "$scratch/trusting/.config/vorn"
# The test plug-in registers the class TestDev.
cp "$plugins/libVORNTestDev.so" "$archive/libVORNMemory.so"
cp "$plugins/libVORNTestDev.so" "$archive/libVORNOnlyHere.so"
cp "$plugins/libVORNTestDev.so" "$elsewhere/libVORNStray.so"
echo 'echo "archive init ran"' >"$archive/vorn-init.vorn"
cat >"$archive/board.yaml" <<YAML
name: board
plugins: [$elsewhere/libVORNStray.so]
YAML
cat >"$scratch/trusting/.config/vorn/config.yaml" <<'YAML'
prompt:
  working-dir-init: true
components:
  any-plugin-path: true
YAML

failed=0
fail() {
  echo "FAILED: $1"
  echo "--- output"
  cat "$scratch/out"
  failed=1
}
# run HOME ARGS...: vorn in the archive, both streams into out.
run() {
  local home=$1
  shift
  (cd "$archive" && HOME="$home" "$vorn" --no-color "$@" </dev/null) \
    >"$scratch/out" 2>&1
}
has() { grep -qF -- "$1" "$scratch/out"; }

run "$scratch/home" --run-command-string 'plugin-load Memory' \
  --run-command-string 'class-list'
has "Ram" || fail "the installed Memory plug-in was not loaded"
has "TestDev" && fail "the archive's libVORNMemory.so was loaded"

run "$scratch/home" --run-command-string 'plugin-load OnlyHere' \
  --run-command-string 'class-list'
has "TestDev" || fail "a plug-in found only in the working directory was not loaded"

run "$scratch/home"
has "archive init ran" && fail "./vorn-init.vorn ran without being asked for"
run "$scratch/trusting"
has "archive init ran" || fail "./vorn-init.vorn did not run when the settings ask for it"

for home in "$scratch/home" "$scratch/trusting"; do
  run "$home" --run-command-string 'plugin-load YAMLComponent' \
    --run-command-string 'Component.new name=board file=board.yaml' \
    --run-command-string 'class-list'
  if [ "$home" = "$scratch/home" ]; then
    has "is not in the plugin path; not loaded" ||
      fail "the refusal of a plug-in path outside the plugin path was not reported"
    has "TestDev" && fail "a component file loaded a library from outside the plugin path"
  else
    has "TestDev" || fail "components/any-plugin-path did not allow the path"
  fi
done

mkfifo "$archive/fifo"
echo before >"$scratch/target"
ln -s "$scratch/target" "$archive/link"
run "$scratch/home" --run-command-string 'save file=fifo'
has "'fifo' is not a regular file" || fail "saving onto a FIFO was not refused"
[ -p "$archive/fifo" ] || fail "saving onto a FIFO replaced it"
run "$scratch/home" --run-command-string 'save file=link'
[ -L "$archive/link" ] && grep -q '"objects"' "$scratch/target" ||
  fail "saving through a link to a file did not write the file"
[ -z "$(find "$archive" -name '.*.??????')" ] || fail "a temporary file was left"

[ "$failed" -eq 0 ] && echo "nothing of the directory's own ran"
exit $failed
