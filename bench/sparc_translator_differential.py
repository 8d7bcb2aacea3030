#!/usr/bin/env python3
"""Runs the SPARC differential tester on any number of random programs: each
program, written from its seed, runs interpreted and translated (with each
statistic of the translator on) on every variant's processor and must leave
the interpreter's state. Prints, per variant and in all, how many programs
ran and diverged, and every divergence with its seed, mode and shrunk
program.

    bench/sparc_translator_differential.py BUILD_DIR [--seeds N | --seconds S]
        [--first SEED] [--batch N] [--variants Leon2,Leon3,...] [--jobs N]
        [--ends]

--seeds runs N programs on each variant (default 200); --seconds goes on in
batches until that much time has passed; --jobs runs that many batches at
once. --ends runs each program interpreted alone instead, which must reach
its end trap: a program lost on the way (a lost one counts as diverged) is
printed shrunk to what still gets lost. The programs of one seed are the
same on every run; a divergence's seed and variant reproduce it:

    VORN_TEST_DIFFERENTIAL_FIRST=SEED VORN_TEST_DIFFERENTIAL_SEEDS=1 \\
        BUILD_DIR/tests/SparcVARIANTDifferentialTests
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time

VARIANTS = ["Leon2", "Leon3", "Leon4", "Leon5", "Erc32"]
TEST = "DifferentialRuns.TranslatedRunsLeaveTheInterpretersState"
ENDS_TEST = "DifferentialPrograms.TheInterpreterRunsEachProgramToItsEnd"
SUMMARY = re.compile(r"^(\w+) (?:random programs|programs interpreted to "
                     r"their end): (\d+) ran, (\d+) (?:diverged|lost)$", re.M)
REPORT = re.compile(r"^(\w+ seed \d+(?:, mode [\w -]+|: signal .*|"
                    r" ends with .*))", re.M)


def run_batch(build, variant, first, count, test):
    """(ran, diverged, reports, output) of one batch of seeds."""
    exe = os.path.join(build, "tests", "Sparc%sDifferentialTests" % variant)
    env = dict(os.environ, VORN_TEST_DIFFERENTIAL_FIRST=str(first),
               VORN_TEST_DIFFERENTIAL_SEEDS=str(count))
    out = subprocess.run([exe, "--gtest_filter=" + test], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, errors="replace").stdout
    m = SUMMARY.search(out)
    if not m and "[ RUN " not in out:
        sys.exit("%s did not run:\n%s" % (exe, out[-2000:]))
    if not m:
        return count, count, ["%s seeds %d-%d: no summary (the tester died)"
                              % (variant, first, first + count - 1)], out
    return int(m.group(2)), int(m.group(3)), REPORT.findall(out), out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--seeds", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=0)
    parser.add_argument("--first", type=int, default=1000)
    parser.add_argument("--batch", type=int, default=100)
    parser.add_argument("--variants", default=",".join(VARIANTS))
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--ends", action="store_true")
    parser.add_argument("--log", help="file for the full output of batches "
                        "that diverged")
    args = parser.parse_args()
    variants = args.variants.split(",")
    totals = {v: [0, 0] for v in variants}
    reports = []
    start = time.monotonic()
    test = ENDS_TEST if args.ends else TEST
    first = args.first
    pool = concurrent.futures.ThreadPoolExecutor(max(1, args.jobs))
    while True:
        # A round of batches, one per variant and job.
        batches = []
        for _ in range(max(1, args.jobs)):
            count = args.batch if args.seconds else min(args.batch,
                                                        args.first + args.seeds
                                                        - first)
            if count <= 0:
                break
            batches += [(v, first, count) for v in variants]
            first += count
        if not batches:
            break
        runs = [pool.submit(run_batch, args.build, v, at, count, test)
                for v, at, count in batches]
        for (v, _, _), run in zip(batches, runs):
            ran, diverged, found, out = run.result()
            totals[v][0] += ran
            totals[v][1] += diverged
            reports += found
            for r in found:
                print(r, flush=True)
            if diverged and args.log:
                with open(args.log, "a") as log:
                    log.write(out)
        if args.seconds and time.monotonic() - start >= args.seconds:
            break
    ran = sum(t[0] for t in totals.values())
    diverged = sum(t[1] for t in totals.values())
    for v in variants:
        print("%-6s %6d programs ran, %d diverged" % (v, *totals[v]))
    print("all    %6d programs ran, %d diverged (seeds %d-%d, %.0f s)"
          % (ran, diverged, args.first, first - 1, time.monotonic() - start))
    return 1 if diverged else 0


if __name__ == "__main__":
    sys.exit(main())
