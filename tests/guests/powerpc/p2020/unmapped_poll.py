#!/usr/bin/env python3
"""A guest that polls an unmapped register is reported as a count, not a
line per read:

    unmapped_poll.py VORN BOARD_SCRIPT IMAGE

hello.elf run without -D ccsr looks for its DUART at 0xE0004500, where the
board's CCSR block (at its reset base 0xFF700000) is not: each poll of the
line status register is an invalid read, one every few steps. The first
hundred are written with their step counts, the rest only as counts of
their repeats, so that the log stays small however long the guest polls.
Exits with 77 (skipped) while the e500 or P2020 plug-in is missing."""
import os, re, subprocess, sys


def main():
    vorn, board, image = sys.argv[1:4]
    lib = os.path.join(os.path.dirname(vorn), "..", "lib")
    for needed in ("libVORNE500.so", "libVORNP2020Devices.so"):
        if not os.path.exists(os.path.join(lib, needed)):
            print("skipped: %s is not built" % needed)
            return 77
    done = subprocess.run([vorn, "--no-color", "-D", "elf=" + image,
                           "-D", "time=0.005", board],
                          stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=100)
    read = r"invalid read @ 0x[0-9a-f]{8} for virtual 0xe0004505, " \
           r"physical 0xe0004505"
    lines = done.stdout.splitlines()
    each = [l for l in lines if re.search(r"cpu0 : \d+ " + read + "$", l)]
    counts = [int(m.group(1)) for l in lines
              for m in [re.search(read + r" \(repeated (\d+) times\)$", l)]
              if m]
    failures = []
    if done.returncode != 0:
        failures.append("vorn exited with %d" % done.returncode)
    if len(each) != 100:
        failures.append("%d reads written with their steps, not 100"
                        % len(each))
    if counts[:3] != [10, 100, 1000] or sum(counts) < 100000:
        failures.append("the repeats are counted as %s" % counts)
    if len(lines) > 200:
        failures.append("%d lines written" % len(lines))
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        print(done.stdout[-3000:], done.stderr[-3000:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
