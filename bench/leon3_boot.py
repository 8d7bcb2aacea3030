#!/usr/bin/env python3
"""Boots the LEON3 board (its 128 MiB RAM) with a guest and prints wall
time, steps per host second and peak memory; runs qemu-system-sparc on the
same image too when it is installed and prints both times and their ratio.

    bench/leon3_boot.py BUILD_DIR [GUEST] [RUNS]

GUEST is hello, timer or compute (default compute). Without the LEON3
processor plug-in only the board is built (-D nocpu=1) and timed.

A child of this script starts with the script's own resident size as its
peak (exec keeps the high-water mark of the process it replaces), so the
peak memory is read from GNU time (/usr/bin/time) where it is installed, in
a run of its own, and the wall time from plain runs.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


GNU_TIME = "/usr/bin/time"


def timed(argv, env):
    """Wall seconds of one run and its standard output."""
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    return wall, done.stdout.decode(errors="replace")


def peak_kib(argv, env):
    """The peak resident memory of one run in KiB, and how it was taken."""
    if os.access(GNU_TIME, os.X_OK):
        with tempfile.NamedTemporaryFile("r", suffix=".txt") as report:
            subprocess.run([GNU_TIME, "-f", "%M", "-o", report.name, *argv],
                           env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            text = report.read().split()
            if text and text[-1].isdigit():
                return int(text[-1]), "GNU time"
    subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss,
            "rusage, includes this script's size")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    guest = sys.argv[2] if len(sys.argv) > 2 else "compute"
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(build, "share", "vorn", "sysconfig", "leon3.vorn")
    image = os.path.join(build, "tests", "guests", "sparc", "leon3",
                         guest + ".elf")
    have_cpu = os.path.exists(os.path.join(build, "lib", "libVORNLeon3.so"))
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    argv = [vorn, "--no-color"]
    if have_cpu:
        argv += ["-D", "elf=" + image, board,
                 "--run-command-string", "cpu0.steps - cpu0.idleSteps"]
    else:
        argv += ["-D", "nocpu=1", board]
    best, out = None, ""
    for _ in range(runs):
        wall, out = timed(argv, env)
        best = wall if best is None else min(best, wall)
    peak, how = peak_kib(argv, env)
    shutil.rmtree(home, ignore_errors=True)
    what = guest if have_cpu else "board only (no LEON3 plug-in)"
    print(f"vorn {what}: wall {best * 1000:.1f} ms (best of {runs}), "
          f"peak memory {peak / 1024:.1f} MiB ({how})")
    if have_cpu:
        lines = [l for l in out.split() if l.isdigit()]
        if lines:
            steps = int(lines[-1])
            print(f"vorn steps {steps} (idle steps not counted), "
                  f"{steps / best / 1e6:.1f} MIPS")
    qemu = shutil.which("qemu-system-sparc")
    if qemu and os.path.exists(image):
        qemu_argv = [qemu, "-M", "leon3_generic", "-nographic", "-m", "64",
                     "-kernel", image]
        qbest = min(timed(qemu_argv, env)[0] for _ in range(runs))
        print(f"qemu {guest}: wall {qbest * 1000:.1f} ms (best of {runs})")
        if have_cpu:
            print(f"ratio vorn/qemu {best / qbest:.2f}")


if __name__ == "__main__":
    main()
