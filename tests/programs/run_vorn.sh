#!/usr/bin/env bash
# Runs the vorn program once and compares what it did with golden files.
#
#   run_vorn.sh VORN WORKDIR GOLDEN [NAME=VALUE...] -- ARGS...
#
# The program runs in WORKDIR with ARGS, standard input from /dev/null, and
# HOME a fresh directory (unless a NAME=VALUE before "--" sets it); VORN_*
# variables are removed. The fresh HOME is written as "~" in the outputs,
# and the installation's share directory as the program finds it beside
# itself (VORN's directory, then "/../share/vorn") as "<share>", so that
# outputs naming the board scripts' directory hold wherever the tree is.
# Then, for each stream S of out and err:
#   GOLDEN.S         the output must equal the file;
#   GOLDEN.S.prefix  the output must begin with the file's text;
#   GOLDEN.S.skip    the stream is not compared;
#   none of these    the output must be empty;
# and the exit status must equal GOLDEN.status (0 when there is none).
#
# With VORN_TEST_UPDATE_GOLDEN set, the exact golden files and the status
# file are rewritten from the run instead; review the difference.
set -u

vorn=$1 workdir=$2 golden=$3
shift 3
update=${VORN_TEST_UPDATE_GOLDEN:-}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-program-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"

envs=(HOME="$scratch/home")
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  envs+=("$1")
  shift
done
[ $# -gt 0 ] && shift

for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

(cd "$workdir" && env "${envs[@]}" "$vorn" "$@") \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?

# Texts taken literally in a sed pattern: every character that could mean
# more is escaped.
literal() { printf '%s' "$1" | sed 's/[][\\/.*^$|]/\\&/g'; }
share=$(literal "${vorn%/*}/../share/vorn")
home=$(literal "$scratch/home")
for stream in out err; do
  sed -i -e "s|$home|~|g" -e "s|$share|<share>|g" "$scratch/$stream"
done

if [ -n "$update" ]; then
  for stream in out err; do
    if [ -e "$golden.$stream.prefix" ] || [ -e "$golden.$stream.skip" ]; then
      continue
    fi
    if [ -s "$scratch/$stream" ]; then
      cp "$scratch/$stream" "$golden.$stream"
    else
      rm -f "$golden.$stream"
    fi
  done
  if [ "$status" -ne 0 ]; then
    echo "$status" >"$golden.status"
  else
    rm -f "$golden.status"
  fi
  exit 0
fi

failed=0
report() {
  echo "FAILED: $1"
  failed=1
}

for stream in out err; do
  actual="$scratch/$stream"
  if [ -e "$golden.$stream.skip" ]; then
    continue
  elif [ -e "$golden.$stream.prefix" ]; then
    size=$(stat -c %s "$golden.$stream.prefix")
    if ! cmp -s -n "$size" "$golden.$stream.prefix" "$actual" ||
       [ "$(stat -c %s "$actual")" -lt "$size" ]; then
      report "std$stream does not begin with $golden.$stream.prefix"
      echo "--- expected prefix"; cat "$golden.$stream.prefix"
      echo "--- actual"; cat "$actual"
    fi
  elif [ -e "$golden.$stream" ]; then
    if ! cmp -s "$golden.$stream" "$actual"; then
      report "std$stream differs from $golden.$stream"
      diff -u "$golden.$stream" "$actual"
    fi
  elif [ -s "$actual" ]; then
    report "std$stream should be empty"
    cat "$actual"
  fi
done

expected=0
[ -e "$golden.status" ] && expected=$(cat "$golden.status")
if [ "$status" != "$expected" ]; then
  report "exit status $status, expected $expected"
fi
exit $failed
