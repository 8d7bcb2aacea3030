#!/usr/bin/env python3
"""Runs the integer loop and compute on the ERC32 board (erc32.vorn) and the
same sources on the LEON3 board (leon3.vorn), pinned to one host core, and
prints per guest and board the best wall time, the guest instructions and
the MIPS, and the ERC32/LEON3 MIPS ratio of each guest (the target is 0.9
or more).

    bench/erc32_interp.py BUILD_DIR [RUNS] [CORE]

The loop (tests/guests/sparc/leon2/intloop.c) runs 20 million rounds of an
add, an exclusive or, two shifts, an or and the loop's compare and branch;
the ERC32 builds it for V7 with register windows, the LEON3 for V8, flat.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from leon2_interp import best_run  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    core = sys.argv[3] if len(sys.argv) > 3 else "2"
    vorn = os.path.join(build, "bin", "vorn")
    sysconfig = os.path.join(build, "share", "vorn", "sysconfig")
    guests = os.path.join(build, "tests", "guests", "sparc")
    boards = {
        "erc32": (os.path.join(sysconfig, "erc32.vorn"), "erc32-cpu",
                  {"intloop": "erc32/intloop.elf",
                   "compute": "erc32/compute.elf"}),
        "leon3": (os.path.join(sysconfig, "leon3.vorn"), "cpu0",
                  {"intloop": "leon2/intloop-leon3.elf",
                   "compute": "leon3/compute.elf"}),
    }
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    mips = {}
    for board, (script, cpu, images) in boards.items():
        for guest, image in images.items():
            path = os.path.join(guests, image)
            if not os.path.exists(path):
                print(f"{board} {guest}: no {path}")
                continue
            argv = ["taskset", "-c", core, vorn, "--no-color",
                    "-D", "elf=" + path, script, "--run-command-string",
                    f"{cpu}.steps - {cpu}.idleSteps"]
            wall, out = best_run(argv, env, runs)
            numbers = [w for w in out.split() if w.isdigit()]
            steps = int(numbers[-1]) if numbers else 0
            mips[board, guest] = steps / wall / 1e6
            print(f"{board} {guest}: wall {wall * 1000:.1f} ms (best of "
                  f"{runs}), {steps} instructions, "
                  f"{mips[board, guest]:.1f} MIPS")
    shutil.rmtree(home, ignore_errors=True)
    for guest in ("intloop", "compute"):
        if ("erc32", guest) in mips and mips.get(("leon3", guest)):
            print(f"{guest}: ERC32/LEON3 MIPS "
                  f"{mips['erc32', guest] / mips['leon3', guest]:.2f}")


if __name__ == "__main__":
    main()
