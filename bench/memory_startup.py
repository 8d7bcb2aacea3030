#!/usr/bin/env python3
"""Prints the wall time and peak memory of vorn for three start-ups: creating
and mapping a large RAM into a memory space, marking every byte of a 128 MiB
RAM with an upset and clearing it again, and building the LEON3 board
(share/vorn/sysconfig/leon3.vorn) without running a guest.

    bench/memory_startup.py BUILD_DIR [RAM_GIB] [RUNS]

RAM_GIB is the size of the large RAM (default 64, the most the 36-bit
physical address space holds above the RAM's address 0). Each figure is the
best of RUNS runs (default 3); an empty run (plug-in loaded, nothing made)
is shown for comparison.

A child of this script starts with the script's own resident size as its
peak (exec keeps the high-water mark of the process it replaces), so the
peak memory is read from GNU time (/usr/bin/time) where it is installed.
"""
import os
import subprocess
import sys
import tempfile
import time


GNU_TIME = "/usr/bin/time"


def run_once(argv, env):
    """Wall seconds and peak memory (MiB, as wait4 reports it) of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("vorn failed:\n" + err.decode(errors="replace"))
    return wall, usage.ru_maxrss / 1024.0


def measure(vorn, script, env, runs, defines=()):
    """The best wall time over runs and the peak memory (MiB) of a run."""
    with tempfile.NamedTemporaryFile("w", suffix=".vorn", delete=False) as f:
        f.write(script)
        path = f.name
    try:
        argv = [vorn, "--no-color", *defines, path]
        best, peak = None, 0.0
        for _ in range(runs):
            wall, rss = run_once(argv, dict(env))
            best = wall if best is None else min(best, wall)
            peak = max(peak, rss)
        if os.access(GNU_TIME, os.X_OK):
            with tempfile.NamedTemporaryFile("r", suffix=".txt") as report:
                run_once([GNU_TIME, "-f", "%M", "-o", report.name, *argv],
                         dict(env))
                text = report.read().split()
                if text and text[-1].isdigit():
                    peak = int(text[-1]) / 1024.0
    finally:
        os.unlink(path)
    return best, peak


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    gib = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(build, "share", "vorn", "sysconfig", "leon3.vorn")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = tempfile.mkdtemp(prefix="vorn-bench-")

    def ram(size):
        return ("plugin-load Memory\n"
                "MemorySpace.new name=ms\n"
                f"Ram.new name=ram size={size:#x}\n"
                f"memory-map memspace=ms object=ram addr=0 length={size:#x}\n")

    board_ram = 128 << 20
    mark = (f"seu obj=ms addr=0 len={board_ram:#x}\n"
            f"seu-clear obj=ms addr=0 len={board_ram:#x}\n")
    cases = [
        ("empty run (Memory plug-in loaded)", "plugin-load Memory\n", ()),
        (f"create and map a {gib} GiB RAM", ram(gib << 30), ()),
        ("map 128 MiB, mark every byte, clear", ram(board_ram) + mark, ()),
        ("LEON3 board built (128 MiB RAM)", "\n", (board,)),
    ]
    print(f"{'case':48} {'wall s':>8} {'peak MiB':>9}")
    for name, script, extra in cases:
        if extra and not os.path.exists(board):
            print(f"{name:48} skipped: no {board}")
            continue
        wall, peak = measure(vorn, script, env, runs, extra)
        print(f"{name:48} {wall:8.3f} {peak:9.1f}")


if __name__ == "__main__":
    main()
