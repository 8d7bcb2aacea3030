#!/usr/bin/env python3
"""Runs the guest that keeps rewriting its own code (bench/guests/sparc,
rewrite.elf) on the LEON3 board with hot code translated and with the
interpreter alone, in alternating runs pinned to one host core; prints the
guest instructions, the best wall time of each and the ratio of the two,
and checks that both printed the same line.

    bench/sparc_rewrite_bench.py BUILD_DIR [--runs N] [--core C]

Translated, the guest should take at most 10 % longer than interpreted.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=2)
    args = parser.parse_args()
    vorn = os.path.join(args.build, "bin", "vorn")
    share = os.path.join(args.build, "share", "vorn")
    board = os.path.join(share, "sysconfig", "leon3.vorn")
    image = os.path.join(args.build, "bench", "guests", "sparc", "rewrite.elf")
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    console = os.path.join(home, "console")
    # The board as it boots a guest, its log at warnings; the console to a
    # file, the step count printed at the end.
    scripts = {}
    for mode, first in (("translated", ""),
                        ("interpreted", "disable-binary-translation\n")):
        scripts[mode] = os.path.join(home, mode + ".vorn")
        with open(scripts[mode], "w") as f:
            f.write(first +
                    "object-prop-write prop=console.config.outFile "
                    "value=$consolefile\n"
                    "memory-load obj=mem file=$image start-addr-var=entry\n"
                    "cpu0.pc = $entry\ncpu0.npc = $entry + 4\n"
                    "run obj=cpu0\ncpu0.steps\n")
    best = {}
    printed = {}
    for _ in range(args.runs):
        for mode in ("translated", "interpreted"):
            argv = ["taskset", "-c", str(args.core), vorn, "--no-color",
                    "-D", "image=" + image, "-D", "consolefile=" + console,
                    board, scripts[mode]]
            if os.path.exists(console):
                os.remove(console)
            start = time.perf_counter()
            done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True)
            wall = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit("%s run failed: %s" % (mode, done.stderr[-2000:]))
            with open(console) as f:
                line = f.read().strip()
            steps = int(done.stdout.split()[-1])
            printed[mode] = (line, steps)
            best[mode] = min(best.get(mode, wall), wall)
    if printed["translated"] != printed["interpreted"]:
        sys.exit("the runs differ: %r" % printed)
    line, steps = printed["translated"]
    ratio = best["translated"] / best["interpreted"]
    print("guest: %s, %d instructions" % (line, steps))
    for mode in ("translated", "interpreted"):
        print("%-12s %.3f s  %.0f MIPS" % (mode, best[mode],
                                          steps / best[mode] / 1e6))
    print("translated / interpreted: %.3f (goal at most 1.10)" % ratio)


if __name__ == "__main__":
    main()
