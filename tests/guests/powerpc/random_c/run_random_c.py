#!/usr/bin/env python3
"""Runs a random C program (../../random_c/random_c.py) on a PowerPC board
and checks it three times over:

    run_random_c.py PLUGIN VORN BOARD_SCRIPT IMAGE EXPECTED

PLUGIN names the processor's plug-in (VORNE500, VORNPPC750); EXPECTED
holds the signature the program prints on the host ("-" reads it from
the standard input).

The board script builds the board without an image. The program is
loaded and run to a breakpoint at guest_done, where the start code spins
once main has returned; the text it left in outbuf must be the expected
signature. Then it runs again from a fresh board twice: in short slices
of a few hundred cycles, so that a slice ends inside nearly every fused
or looping handler, and in profiling mode (stickyFlags bit 1), where the
block decoder gives every word its plain handler and makes no fused
pair, compare-and-branch or round. Each must end with the first run's
text and state at guest_done: step count, pc, simulated time, CR, XER,
LR, CTR and the general registers.

Exits with 77 (skipped), saying why, while the plug-in or the board
script is missing."""
import os
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))))
from elfsym import symbol  # noqa: E402
from vornrun import missing, run_vorn, text_of  # noqa: E402

# A bound on a program's run: it reaches guest_done long before.
RUN_LIMIT_SECONDS = 2
LOAD = ["memory-load obj=mem file=$image start-addr-var=entry raw=0",
        "cpu0.pc = $entry",
        "breakpoint-set obj=mem addr=$done"]
WHOLE = ["run obj=cpu0 time=%d" % RUN_LIMIT_SECONDS]
PROFILING = ["cpu0.stickyFlags = 2"]
# The state printed after "state": steps and pc first, then the rest, up
# to the dump of outbuf.
REPORT = ["echo state", "cpu0.steps", "cpu0.pc", "object-time obj=cpu0",
          "cpu0.cr", "cpu0.xer", "cpu0.lr", "cpu0.ctr",
          "cpu-show-regs cpu=cpu0",
          "memory-read obj=mem addr=$outbuf length=$outlen"]
STATE = re.compile(r"^state *\n((?:(?![0-9a-f]{9}: ).*\n)*)", re.M)


def sliced(steps):
    """The script body that runs in slices until guest_done: enough slices
    for the steps of the first run and two more, each skipped once the
    breakpoint has stopped the processor there."""
    slice_ = 97 + (steps // 4000) | 1
    body = []
    for _ in range(steps // slice_ + 2):
        body += ["at = cpu0.pc", "if $at == $done {", "} else {",
                 "  run obj=cpu0 cycles=%d" % slice_, "}"]
    return body, "in slices of %d cycles" % slice_


def run(vorn, board, variables, lines, scratch):
    """The state and text at the end of the script of lines, or the
    failure's text."""
    script = os.path.join(scratch, "run.vorn")
    with open(script, "w") as out:
        out.write("\n".join(lines) + "\n")
    proc = run_vorn(vorn, variables, [board, script], scratch)
    found = STATE.search(proc.stdout)
    if proc.returncode != 0 or not found:
        return None, "exit status %d:\n%s" % (
            proc.returncode, "\n".join(proc.stderr.splitlines()[-20:]))
    return found.group(1), text_of(proc.stdout).decode(errors="replace")


def check(vorn, board, image, want, scratch):
    """The failures of the three runs, as lines of text."""
    done, _ = symbol(image, "guest_done")
    outbuf, outlen = symbol(image, "outbuf")
    variables = [("image", image), ("done", "0x%x" % done),
                 ("outbuf", "0x%x" % outbuf), ("outlen", outlen)]
    state, text = run(vorn, board, variables, LOAD + WHOLE + REPORT, scratch)
    if state is None:
        return ["the run failed, %s" % text]
    steps, pc = (int(line, 0) for line in state.splitlines()[:2])
    if pc != done:
        return ["the run stopped at 0x%x, not at guest_done" % pc]
    failures = []
    if text != want:
        failures.append("the signature differs from the host's:\n"
                        "--- host\n%s--- vorn\n%s" % (want, text))
    body, how = sliced(steps)
    for how, lines in ((how, LOAD + body + REPORT),
                       ("with the plain handlers",
                        PROFILING + LOAD + WHOLE + REPORT)):
        other_state, other_text = run(vorn, board, variables, lines,
                                      scratch)
        if other_state is None:
            failures.append("the run %s failed, %s" % (how, other_text))
            continue
        if other_text != text:
            failures.append("the text differs when run %s:\n%s" % (
                how, other_text))
        if other_state != state:
            failures.append("the state at the end differs when run %s:\n"
                            "%s--- against\n%s" % (how, other_state, state))
    return failures


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    vorn, board, image = map(os.path.abspath, sys.argv[2:5])
    absent = missing(vorn, sys.argv[1], board)
    if absent:
        print("skipped: %s is not built" % absent)
        return 77
    want = (sys.stdin.read() if sys.argv[5] == "-" else
            open(sys.argv[5]).read())
    scratch = tempfile.mkdtemp()
    try:
        failures = check(vorn, board, image, want, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAILED: %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
