#!/usr/bin/env python3
"""The host cost of one RTIFRC read: a guest busy-reading the RTI's free
running counter on the board of leon3-ti.vorn against the same loop
reading RAM; prints both wall times and the difference per read.

    bench/rti_read.py BUILD_DIR [RUNS]

The counters are computed on demand from the elapsed time, so the cost is
the register access alone, with no event per tick.
"""
import os
import subprocess
import sys
import tempfile
import time

READS = 4000000


def wall(vorn, elf, home):
    argv = [vorn, "--no-color", "-D", "elf=" + elf,
            "--run-command-string", "exec file=leon3-ti.vorn"]
    env = dict(os.environ, HOME=home)
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("rti_read.py: %s ended with status %d" % (elf,
                                                           done.returncode))
    return seconds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    vorn = os.path.join(build, "bin", "vorn")
    guests = os.path.join(build, "tests", "guests", "sparc", "pci")
    device = os.path.join(guests, "rti_read.elf")
    ram = os.path.join(guests, "rti_read_ram.elf")
    with tempfile.TemporaryDirectory() as home:
        device_s = min(wall(vorn, device, home) for _ in range(runs))
        ram_s = min(wall(vorn, ram, home) for _ in range(runs))
    print("RTIFRC loop: %.3f s, RAM loop: %.3f s (best of %d, %d reads)"
          % (device_s, ram_s, runs, READS))
    print("RTIFRC read: %.1f ns" % ((device_s - ram_s) * 1e9 / READS))


if __name__ == "__main__":
    main()
