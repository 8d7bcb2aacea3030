#!/usr/bin/env python3
"""Runs a random C program (../../random_c/random_c.py) on a PowerPC board
and checks it twice over:

    run_random_c.py PLUGIN VORN BOARD_SCRIPT IMAGE EXPECTED

PLUGIN names the processor's plug-in (VORNE500, VORNPPC750); EXPECTED
holds the signature the program prints on the host ("-" reads it from
the standard input).

The board script builds the board without an image. The program is
loaded and run to a breakpoint at guest_done, where the start code spins
once main has returned; the text it left in outbuf must be the expected
signature. Then it runs again from a fresh board in short slices of a
few hundred cycles, so that a slice ends inside nearly every fused or
looping handler: the text, the step count, the pc and the simulated
time at guest_done must be the first run's.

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
REPORT = ["echo position", "cpu0.steps", "cpu0.pc", "object-time obj=cpu0",
          "memory-read obj=mem addr=$outbuf length=$outlen"]
POSITION = re.compile(r"^position *\n(.*\n.*\n.*\n)", re.M)


def sliced(steps):
    """The script body that runs in slices until guest_done: enough slices
    for the steps of the first run and two more, each skipped once the
    breakpoint has stopped the processor there."""
    slice_ = 97 + (steps // 4000) | 1
    body = []
    for _ in range(steps // slice_ + 2):
        body += ["at = cpu0.pc", "if $at == $done {", "} else {",
                 "  run obj=cpu0 cycles=%d" % slice_, "}"]
    return body, slice_


def check(vorn, board, image, want, scratch):
    """The failures of the two runs, as lines of text."""
    done, _ = symbol(image, "guest_done")
    outbuf, outlen = symbol(image, "outbuf")
    variables = [("image", image), ("done", "0x%x" % done),
                 ("outbuf", "0x%x" % outbuf), ("outlen", outlen)]
    failures = []
    results = []
    steps = None
    for name in ("whole", "sliced"):
        if name == "whole":
            body = ["run obj=cpu0 time=%d" % RUN_LIMIT_SECONDS]
        else:
            body, slice_ = sliced(steps)
            name = "in slices of %d cycles" % slice_
        script = os.path.join(scratch, "run.vorn")
        with open(script, "w") as out:
            out.write("\n".join(LOAD + body + REPORT) + "\n")
        proc = run_vorn(vorn, variables, [board, script], scratch)
        found = POSITION.search(proc.stdout)
        if proc.returncode != 0 or not found:
            failures.append("the run %s failed (exit status %d):\n%s" % (
                name, proc.returncode, "\n".join(
                    proc.stderr.splitlines()[-20:])))
            return failures
        position = found.group(1)
        text = text_of(proc.stdout).decode(errors="replace")
        results.append((name, position, text))
        pc = int(position.splitlines()[1], 0)
        if pc != done:
            failures.append("the run %s stopped at 0x%x, not at guest_done"
                            % (name, pc))
            return failures
        steps = int(position.splitlines()[0], 0)
    (_, position, text), (sliced_name, sliced_position, sliced_text) = results
    if text != want:
        failures.append("the signature differs from the host's:\n"
                        "--- host\n%s--- vorn\n%s" % (want, text))
    if sliced_text != text:
        failures.append("the text differs when run %s:\n%s" % (sliced_name,
                                                              sliced_text))
    if sliced_position != position:
        failures.append("the step count, pc or time differs when run %s:\n"
                        "%s--- against\n%s" % (sliced_name, sliced_position,
                                               position))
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
