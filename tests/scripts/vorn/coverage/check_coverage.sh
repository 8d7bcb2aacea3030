#!/usr/bin/env bash
# Runs coverage.vorn on the LEON3 board and checks the profile it writes:
#
#   check_coverage.sh VORN BOARD IMAGE
#
# the output must equal coverage.out and coverage.err (run_vorn.sh
# compares them), and the profile file, read by Python's yaml module, must
# hold the loop's exact counts.
set -u
vorn=$1 board=$2 image=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-coverage-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

fail=0
bash "$here/../../../programs/run_vorn.sh" "$vorn" "$here" "$here/coverage" -- \
  --no-color -D image="$image" -D profile="$scratch/cov.yaml" \
  --run-command-string "log-level warning" "$board" coverage.vorn || fail=1

python3 - "$scratch/cov.yaml" <<'PY' || fail=1
import sys
import yaml

with open(sys.argv[1]) as f:
    profile = yaml.safe_load(f)
arcs = {(a["src"], a["tgt"]): a["count"] for a in profile["branch-arcs"]}
expected = {
    (0x40000008, 0x40000034): 4,   # call count
    (0x40000010, 0x40000004): 3,   # bne outer: taken 3, not taken 1
    (0x40000040, 0x40000038): 36,  # bne,a loop: taken 9 per call
    (0x40000048, 0x4000000C): 4,   # retl
}
if arcs != expected:
    print("profile arcs:", {(hex(s), hex(t)): c for (s, t), c in arcs.items()})
    sys.exit(1)
calls = arcs[(0x40000008, 0x40000034)]
loops = arcs[(0x40000040, 0x40000038)]
# Each call leaves its loop once: ten iterations, nine taken, one not.
assert calls * 10 - loops == calls, "not-taken exits of the inner loop"
assert 4 - arcs[(0x40000010, 0x40000004)] == 1, "one exit of the outer loop"
PY
exit $fail
