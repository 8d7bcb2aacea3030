#!/usr/bin/env python3
"""Boots the LEON3 board with a guest and prints wall time, steps per host
second and peak memory; runs qemu-system-sparc on the same image too when it
is installed and prints both times and their ratio.

    bench/leon3_boot.py BUILD_DIR [GUEST] [RUNS]

GUEST is hello, timer or compute (default compute). Without the LEON3
processor plug-in only the board is built (-D nocpu=1) and timed.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def timed(argv, env):
    """Wall seconds of one run and the child's peak resident memory in KiB."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return wall, max(peak, before), done.stdout.decode(errors="replace")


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
    argv = [vorn, "--no-color", "-D", "ramsize=0x1000000"]
    if have_cpu:
        argv += ["-D", "elf=" + image, board,
                 "--run-command-string", "cpu0.steps - cpu0.idleSteps"]
    else:
        argv += ["-D", "nocpu=1", board]
    best, peak, out = None, 0, ""
    for _ in range(runs):
        wall, rss, out = timed(argv, env)
        best = wall if best is None else min(best, wall)
        peak = max(peak, rss)
    shutil.rmtree(home, ignore_errors=True)
    what = guest if have_cpu else "board only (no LEON3 plug-in)"
    print(f"vorn {what}: wall {best * 1000:.1f} ms (best of {runs}), "
          f"peak memory {peak / 1024:.1f} MiB")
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
