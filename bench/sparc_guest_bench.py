#!/usr/bin/env python3
"""Runs the compute guests of bench/guests/sparc on the LEON3 board and, when
qemu-system-sparc is installed, on QEMU's leon3_generic machine, in
alternating runs pinned to one host core; prints per guest the guest
instructions executed, the best wall time of each, vorn's MIPS and the ratio
of the two times, and checks that both printed the same checksum line.

    bench/sparc_guest_bench.py BUILD_DIR [--runs N] [--core C]
                               [--guests a,b,...] [--host-insns] [--no-qemu]

--host-insns adds host instructions per guest instruction, as the
difference between two images of a guest with different iteration counts
divided by the difference of their steps, so that the board's start-up and
the first execution of each page cancel out: from `perf stat -e
instructions` on the benchmark and the short image when the host's counters
are usable, else from callgrind on the profile and the short image,
counting only inside the interpreter's run function.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

GUESTS = ["list", "matrix", "state", "crc", "string", "dhry", "calls"]


class Runner:
    def __init__(self, build, core):
        self.vorn = os.path.join(build, "bin", "vorn")
        self.board = os.path.join(build, "share", "vorn", "sysconfig",
                                  "leon3.vorn")
        self.images = os.path.join(build, "bench", "guests", "sparc")
        self.pin = ["taskset", "-c", str(core)]
        self.home = tempfile.mkdtemp(prefix="vorn-bench-")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("VORN_")}
        self.env["HOME"] = self.home

    def image(self, guest, variant=""):
        """The benchmark image, or its "short" or "profile" variant."""
        return os.path.join(self.images,
                            guest + ("-" + variant if variant else "") +
                            ".elf")

    def vornArgv(self, image):
        return [self.vorn, "--no-color", "-D", "elf=" + image, self.board,
                "--run-command-string", "cpu0.steps - cpu0.idleSteps"]

    def run(self, argv, timeout=600):
        """Wall seconds, peak resident KiB, status, output and errors of
        one run, killed after Timeout seconds."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            start = time.perf_counter()
            child = subprocess.Popen(self.pin + argv, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=out,
                                     stderr=err)
            killer = threading.Timer(timeout, child.kill)
            killer.start()
            _, status, usage = os.wait4(child.pid, 0)
            wall = time.perf_counter() - start
            killer.cancel()
            child.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            return (wall, usage.ru_maxrss, child.returncode,
                    out.read().decode(errors="replace").replace("\r", ""),
                    err.read().decode(errors="replace"))

    def vornRun(self, image):
        """Wall seconds, guest steps and the guest's lines of one run."""
        wall, peak, status, out, err = self.run(self.vornArgv(image))
        lines = out.splitlines()
        if status != 0 or not lines or not lines[-1].strip().isdigit():
            sys.exit(f"vorn failed on {image} (status {status}):\n{out}{err}")
        guestLines = [l for l in lines[:-1]
                      if not l.startswith("start address = ")]
        return wall, peak, int(lines[-1]), guestLines

    def qemuRun(self, qemu, image):
        wall, _, status, out, err = self.run(
            [qemu, "-M", "leon3_generic", "-nographic", "-m", "64",
             "-kernel", image])
        return wall, [l for l in out.splitlines() if l.strip()]


def perfCounts():
    """Whether perf can count this process's instructions."""
    if not shutil.which("perf"):
        return False
    done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u",
                           "true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    lines = done.stderr.strip().splitlines()
    return (done.returncode == 0 and bool(lines) and
            re.match(rb"\d+,", lines[-1]) is not None)


def perfInstructions(runner, image):
    done = subprocess.run(
        runner.pin + ["perf", "stat", "-x,", "-e", "instructions:u", "--"] +
        runner.vornArgv(image), env=runner.env, stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for line in done.stderr.decode().splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions"):
            return int(fields[0])
    sys.exit("perf stat printed no instruction count")


def hostPerGuestPerf(runner, guest, steps):
    short = runner.image(guest, "short")
    _, _, shortSteps, _ = runner.vornRun(short)
    longInsns = perfInstructions(runner, runner.image(guest))
    shortInsns = perfInstructions(runner, short)
    return (longInsns - shortInsns) / (steps - shortSteps)


def callgrindInstructions(runner, image):
    """Steps of a run and the host instructions inside the interpreter."""
    _, _, steps, _ = runner.vornRun(image)
    out = os.path.join(runner.home, "callgrind.out")
    done = subprocess.run(
        runner.pin + ["valgrind", "--tool=callgrind",
                      "--callgrind-out-file=" + out, "--collect-atstart=no",
                      "--toggle-collect=*emu__emulate*"] +
        runner.vornArgv(image), env=runner.env, stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0 or not os.path.exists(out):
        sys.exit(f"callgrind failed on {image}")
    with open(out) as f:
        for line in f:
            if line.startswith("totals:"):
                os.remove(out)
                return steps, int(line.split()[1])
    sys.exit(f"no totals in {out}")


def hostPerGuestCallgrind(runner, guest):
    shortSteps, shortInsns = callgrindInstructions(
        runner, runner.image(guest, "short"))
    steps, insns = callgrindInstructions(runner,
                                         runner.image(guest, "profile"))
    return (insns - shortInsns) / (steps - shortSteps)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3,
                        help="runs of each side, the best counts (3)")
    parser.add_argument("--core", type=int, default=15,
                        help="the host core both simulators run on (15)")
    parser.add_argument("--guests", default=",".join(GUESTS))
    parser.add_argument("--host-insns", action="store_true")
    parser.add_argument("--no-qemu", action="store_true")
    args = parser.parse_args()

    runner = Runner(os.path.abspath(args.build), args.core)
    if not os.path.exists(os.path.join(os.path.dirname(runner.vorn), "..",
                                       "lib", "libVORNLeon3.so")):
        sys.exit("no LEON3 processor plug-in in the build tree")
    guests = [g for g in args.guests.split(",") if g]
    for g in guests:
        for variant in ("", "short", "profile"):
            if not os.path.exists(runner.image(g, variant)):
                sys.exit(f"no guest image {runner.image(g, variant)} (build "
                         "target vorn_bench_guests)")
    qemu = None if args.no_qemu else shutil.which("qemu-system-sparc")
    hostMethod = None
    if args.host_insns:
        if perfCounts():
            hostMethod = "perf"
        elif shutil.which("valgrind"):
            hostMethod = "callgrind"
        else:
            print("neither perf counters nor valgrind: no host instructions")

    header = (f"{'guest':8} {'steps':>11} {'vorn s':>8} {'MIPS':>7} "
              f"{'QEMU s':>8} {'ratio':>6}")
    if hostMethod:
        header += f" {'host/guest':>10}"
    print(header + "  output")
    failed = False
    peak = 0
    for guest in guests:
        image = runner.image(guest)
        best = qbest = None
        vornLines = qemuLines = None
        steps = 0
        for _ in range(args.runs):
            wall, rss, steps, vornLines = runner.vornRun(image)
            best = wall if best is None else min(best, wall)
            peak = max(peak, rss)
            if qemu:
                qwall, qemuLines = runner.qemuRun(qemu, image)
                qbest = qwall if qbest is None else min(qbest, qwall)
        row = (f"{guest:8} {steps:>11} {best:>8.3f} "
               f"{steps / best / 1e6:>7.1f} ")
        row += (f"{qbest:>8.3f} {best / qbest:>6.2f}" if qemu
                else f"{'-':>8} {'-':>6}")
        if hostMethod == "perf":
            row += f" {hostPerGuestPerf(runner, guest, steps):>10.1f}"
        elif hostMethod == "callgrind":
            row += f" {hostPerGuestCallgrind(runner, guest):>10.1f}"
        if not qemu:
            check = "not compared"
        elif vornLines == qemuLines:
            check = "same as QEMU"
        else:
            check = "DIFFERS: vorn %r, QEMU %r" % (vornLines, qemuLines)
            failed = True
        print(f"{row}  {check}", flush=True)
    print(f"best of {args.runs} runs on core {args.core}"
          + (", alternating with QEMU" if qemu else "")
          + f"; vorn peak memory {peak / 1024:.1f} MiB"
          + (f"; host instructions by {hostMethod}" if hostMethod else ""))
    shutil.rmtree(runner.home, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
