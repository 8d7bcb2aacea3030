#!/usr/bin/env bash
# With --no-color nothing vorn writes into a pipe holds an escape byte:
# headings of help and the listings, error and warning tags, the prompt.
# Without the option the same run does colour its headings, which shows
# that the commands below reach the coloured paths.
#
#   no_color_pipe.sh VORN
set -u

vorn=$(realpath "$1") || exit 1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-nocolor-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

cat >"$scratch/script.vorn" <<'EOF'
Clock.new name=clk
help
help var-print
help clk.delete
help Clock.new
object-list
class-list
class-info class=Clock
defcmd pair(a: int) {
  hex($a)
}
help pair
help nosuch-command
diag-warning
try nosuch-command
EOF
# The prompt (standard input a pipe) and a failing command after the file.
input='hex(1)
nosuch-command
vorn-help var-set'

# run OUTFILE ARGS...: both streams of one run through a pipe.
run() {
  local out=$1
  shift
  (cd "$scratch" && printf '%s\n' "$input" |
    HOME="$scratch/home" "$vorn" "$@" 2>&1 | cat) >"$out"
}

failed=0
run "$scratch/plain" --no-color script.vorn -i
if grep -q $'\033' "$scratch/plain"; then
  echo "FAILED: escape bytes in --no-color output:"
  grep -n $'\033' "$scratch/plain" | cat -v
  failed=1
fi
for text in "Commands" "Objects" "Classes" "Aliases:" "Command 'pair'" \
            "Command 'clk.delete'" "Commands:" "unknown command 'nosuch-command'"; do
  grep -qF "$text" "$scratch/plain" || {
    echo "FAILED: '$text' missing from the output"
    failed=1
  }
done

run "$scratch/coloured" script.vorn -i
grep -q $'\033\\[1mObjects\033\\[0m' "$scratch/coloured" || {
  echo "FAILED: without --no-color the headings were not coloured"
  failed=1
}

[ "$failed" -eq 0 ] && echo "no escape byte in --no-color output"
[ "$failed" -ne 0 ] && { echo "--- output"; cat -v "$scratch/plain"; }
exit $failed
