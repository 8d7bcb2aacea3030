#!/usr/bin/env bash
# Runs each case of a table of bad input on the LEON3 board:
#
#   run_bad_input.sh VORN BOARD SETUP TABLE
#
# A case is "COMMANDS | MESSAGE": the commands (" ; " between two) run
# after the board script and SETUP; vorn must then fail with MESSAGE on
# its error stream. Exits with 77 (skipped) while the LEON3
# processor plug-in is not built.
set -u
export LC_ALL=C
vorn=$1 board=$2 setup=$3 table=$4
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bad-input-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1

runCase() {
  HOME="$scratch/home" "$vorn" --no-color "$board" "$setup" case.vorn \
    >out 2>err </dev/null
}

echo "# no case" >case.vorn
runCase
if [ $? -ne 0 ]; then
  echo "FAILED: the setup alone fails"; cat err; exit 1
fi

failed=0 cases=0
while IFS= read -r line; do
  case "$line" in '#'*|'') continue ;; esac
  commands=${line%% | *} message=${line#* | }
  printf '%s\n' "$commands" | sed 's/ ; /\n/g' >case.vorn
  runCase
  status=$?
  cases=$((cases + 1))
  if [ "$status" -eq 0 ]; then
    echo "FAILED: '$commands' succeeded"; failed=1
  fi
  if ! grep -qF -- "$message" err; then
    echo "FAILED: '$commands' did not say '$message':"; cat err; failed=1
  fi
done <"$table"
if [ "$cases" -eq 0 ]; then
  echo "FAILED: no case in $table"; failed=1
fi
exit $failed
