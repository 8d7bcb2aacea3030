#!/usr/bin/env bash
# Runs the examples of the README and the pages of docs/ and compares what
# they print with what the pages say they print, so that they stay true.
#
#   readme_examples.sh VORN README [PAGE...]
#
# An example is the code block (indented four blanks more than the marker)
# that follows a line "<!-- example NAME -->"; NAME is unique over all the
# pages. A command line "build/bin/vorn ..." (or "$ build/bin/vorn ...")
# indented outside such a block is an example
# that no marker makes run, and fails the test.
# In the block, the line "$ build/bin/vorn ARGS" is the command (run from the
# top of the source tree, the README's directory, with VORN in place of
# build/bin/vorn and build/ the tree VORN was built in, whatever its name),
# lines
# beginning with "> " are typed at its prompt (its standard input), and the
# other lines are what it prints: its standard output, then its standard
# error. Blank lines inside the block belong to the output; blanks at the
# ends of lines are not compared. A block whose output ends in a line "..."
# is compared up to that line only. HOME is a fresh directory holding an
# empty settings file, as the set-up leaves it.
set -u

vorn=$(realpath "$1") || exit 1
readme=$(realpath "$2") || exit 1
top=$(dirname "$readme")
shift 2
pages=("$@")

for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-readme-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

# The examples name build/ for the build tree; a tree of another name
# (build-asan) stands there in a copy of the top made of links.
tree=$(dirname "$(dirname "$vorn")")
mkdir "$scratch/top" || exit 1
for entry in "$top"/* "$top"/.[!.]*; do
  [ -e "$entry" ] && [ "$(basename "$entry")" != build ] &&
    ln -s "$entry" "$scratch/top/"
done
ln -s "$tree" "$scratch/top/build"

failed=0 count=0
run_example() {
  local name=$1 block=$2
  local command input expected
  command=$(sed -n 's/^\$ //p' "$block")
  input=$(sed -n 's/^> //p' "$block")
  expected=$(grep -v '^\$ \|^> ' "$block")
  if [ -z "$command" ] || [ "$(printf '%s\n' "$command" | wc -l)" -ne 1 ]; then
    echo "FAILED: example $name has no single '\$ ' command line"
    failed=1
    return
  fi
  case "$command" in
    build/bin/vorn|build/bin/vorn\ *) ;;
    *) echo "FAILED: example $name does not run build/bin/vorn"; failed=1; return ;;
  esac
  local args=${command#build/bin/vorn}
  rm -rf "$scratch/home"
  mkdir -p "$scratch/home/.config/vorn"
  : >"$scratch/home/.config/vorn/config.yaml"
  # The command line is the README's own text, split as a shell splits it.
  (cd "$scratch/top" && printf '%s\n' "$input" |
    eval "HOME=\"\$scratch/home\" \"\$vorn\" $args") \
    >"$scratch/out" 2>"$scratch/err"
  local actual
  actual=$(cat "$scratch/out" "$scratch/err" | sed 's/[[:space:]]*$//')
  expected=$(printf '%s\n' "$expected" | sed 's/[[:space:]]*$//')
  if [ "$(printf '%s\n' "$expected" | tail -n 1)" = "..." ]; then
    expected=$(printf '%s\n' "$expected" | sed '$d')
    actual=$(printf '%s\n' "$actual" | head -n "$(printf '%s\n' "$expected" | wc -l)")
  fi
  count=$((count + 1))
  if [ "$actual" != "$expected" ]; then
    echo "FAILED: example $name"
    diff -u <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
    failed=1
  fi
}

# Cut the blocks out: the marker, then the indented lines (blank lines in
# between belong to the block while more indented lines follow).
cut_blocks() {
  awk -v dir="$scratch" '
    function flush() {
      if (name != "") {
        printf "%s\n", body > (dir "/" name ".block")
        close(dir "/" name ".block")
        print name > (dir "/names")
      }
      name = ""; body = ""; pending = ""; started = 0
    }
    FNR == 1 { flush(); page = FILENAME }
    /^ *<!-- example [A-Za-z0-9_-]+ -->$/ {
      flush()
      match($0, /^ */)
      indent = RLENGTH + 4
      name = $3
      if (name in seen) print page ": " name > (dir "/twice")
      seen[name] = 1
      next
    }
    name != "" && /^$/ { if (started) pending = pending "\n"; next }
    name != "" && substr($0, 1, indent) == sprintf("%" indent "s", "") {
      body = body (started ? "\n" : "") pending substr($0, indent + 1)
      pending = ""; started = 1
      next
    }
    name != "" { flush() }
    /^ +(\$ )?build\/bin\/vorn/ { print page ":" FNR > (dir "/unmarked") }
    END { flush() }
  ' "$@"
}
cut_blocks "$readme" "${pages[@]}"

if [ -s "$scratch/twice" ]; then
  sed 's/^/FAILED: an example name given twice, /' "$scratch/twice"
  failed=1
fi
if [ -s "$scratch/unmarked" ]; then
  sed 's/^/FAILED: an example without a marker, at /' "$scratch/unmarked"
  failed=1
fi
[ -s "$scratch/names" ] || { echo "FAILED: no examples in $readme"; exit 1; }
while read -r name; do
  run_example "$name" "$scratch/$name.block"
done <"$scratch/names"

[ "$failed" -eq 0 ] && echo "$count examples passed"
exit $failed
