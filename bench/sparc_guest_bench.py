#!/usr/bin/env python3
"""Runs the compute guests of tests/guests/sparc/bench (built into
build/bench/guests/sparc) on the LEON3 board and, when qemu-system-sparc is
installed, on QEMU's leon3_generic machine, in alternating runs pinned to
one host core; prints per guest the guest instructions executed, the best
wall time of each, vorn's MIPS and the ratio of the two times, and checks
that both printed the same checksum line.
vorn runs each guest with hot code translated (as the board makes the
processor) and with the interpreter alone, and prints both, their ratio and
each side's peak memory, which must stay under 32 MiB; --translation on or
off runs only that side.

The guests are every image the build made there with its short and
profile variants (target vorn_bench_guests): each program with its data
apart from its code (<name>) and right after it (<name>beside).

    bench/sparc_guest_bench.py BUILD_DIR [--runs N] [--core C]
                               [--guests a,b,...] [--host-insns] [--no-qemu]
                               [--translation on|off|both]
                               [--no-on-page-profiling] [--paired N]

The ratios are wall time over wall time: "on/Q" translated over QEMU,
"off/Q" interpreted over QEMU, "on/off" translated over interpreted.

--paired N adds, for each side and guest, the median over N pairs of the
ratio of host processor time (user and system) of vorn and QEMU started
at the same moment on the same core: the two then share whatever the
host gives that core, so the ratio holds where the core's speed changes
from one run to the next, which best-of wall times on a shared host do
not.

The board counts the targets of branches within a page toward translation,
so that a loop entered by falling into it becomes hot;
--no-on-page-profiling switches that off on the translated side
(cpu0.disable-on-page-branch-profiling), the processor's own default, which
counts only call targets, branches to other pages and jumps.

--host-insns adds host instructions per guest instruction for each side
run, as the difference between two images of a guest with different
iteration counts divided by the difference of their steps, so that the
board's start-up and the first execution of each page cancel out: from
`perf stat -e instructions` on the benchmark and the short image when the
host's counters are usable, else from callgrind on the profile and the
short image, counting only inside the processor's run function. With
QEMU it adds QEMU's the same way, counting its whole process, over the
steps vorn counted on the same images.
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

# The most a run may hold resident.
PEAK_LIMIT_KIB = 32 * 1024

# What the board script does with its "elf" variable.
RUN_SCRIPT = """memory-load obj=mem file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4
run obj=cpu0
"""


class Runner:
    def __init__(self, build, core, onPage=True):
        self.vorn = os.path.join(build, "bin", "vorn")
        self.board = os.path.join(build, "share", "vorn", "sysconfig",
                                  "leon3.vorn")
        self.images = os.path.join(build, "bench", "guests", "sparc")
        self.pin = ["taskset", "-c", str(core)]
        self.home = tempfile.mkdtemp(prefix="vorn-bench-")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("VORN_")}
        self.env["HOME"] = self.home
        self.onPage = onPage

    def guests(self):
        """The guests built: the images with a short and a profile
        variant."""
        names = [f[:-len("-short.elf")] for f in os.listdir(self.images)
                 if f.endswith("-short.elf")] if os.path.isdir(
                     self.images) else []
        return sorted(n for n in names
                      if os.path.exists(self.image(n)) and
                      os.path.exists(self.image(n, "profile")))

    def image(self, guest, variant=""):
        """The benchmark image, or its "short" or "profile" variant."""
        return os.path.join(self.images,
                            guest + ("-" + variant if variant else "") +
                            ".elf")

    def vornArgv(self, image, translated=True):
        """The board without its "elf", then the guest loaded and run as the
        board would run it, with the translator switched off first when
        not translated."""
        scripts = [] if translated else [self.script("interpreted.vorn",
                                                     "disable-binary-translation\n")]
        if translated and not self.onPage:
            scripts.append(self.script(
                "off-page.vorn", "cpu0.disable-on-page-branch-profiling\n"))
        scripts.append(self.script("run.vorn", RUN_SCRIPT))
        return ([self.vorn, "--no-color", "-D", "image=" + image, self.board] +
                scripts +
                ["--run-command-string", "cpu0.steps - cpu0.idleSteps"])

    def script(self, name, text):
        path = os.path.join(self.home, name)
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write(text)
        return path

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

    def cpuSecondsTogether(self, argvs, timeout=600):
        """Host processor seconds of each of the commands, started at once
        on the pinned core; their output is dropped."""
        children = [subprocess.Popen(self.pin + argv, env=self.env,
                                     stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
                    for argv in argvs]
        killers = [threading.Timer(timeout, c.kill) for c in children]
        for k in killers:
            k.start()
        seconds = []
        for child, killer in zip(children, killers):
            _, status, usage = os.wait4(child.pid, 0)
            killer.cancel()
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"{child.args} failed (status {status})")
            seconds.append(usage.ru_utime + usage.ru_stime)
        return seconds

    def qemuArgv(self, qemu, image):
        return [qemu, "-M", "leon3_generic", "-nographic", "-m", "64",
                "-kernel", image]

    def vornRun(self, image, translated=True):
        """Wall seconds, peak KiB, guest steps and the guest's lines of one
        run."""
        wall, peak, status, out, err = self.run(self.vornArgv(image,
                                                              translated))
        lines = out.splitlines()
        if status != 0 or not lines or not lines[-1].strip().isdigit():
            sys.exit(f"vorn failed on {image} (status {status}):\n{out}{err}")
        # The board's own lines: the image's start address, and its notice
        # that no -D elf was given (this script loads the image itself).
        guestLines = [l for l in lines[:-1]
                      if not l.startswith("start address = ")
                      and "no image given (-D elf=FILE)" not in l]
        return wall, peak, int(lines[-1]), guestLines

    def qemuRun(self, qemu, image):
        wall, _, status, out, err = self.run(self.qemuArgv(qemu, image))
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


def perfInstructions(runner, image, translated):
    return perfInstructionsOf(runner, runner.vornArgv(image, translated))


def perfInstructionsOf(runner, argv):
    done = subprocess.run(
        runner.pin + ["perf", "stat", "-x,", "-e", "instructions:u", "--"] +
        argv, env=runner.env,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for line in done.stderr.decode().splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions"):
            return int(fields[0])
    sys.exit("perf stat printed no instruction count")


def hostPerGuestPerf(runner, guest, steps, translated):
    short = runner.image(guest, "short")
    _, _, shortSteps, _ = runner.vornRun(short, translated)
    longInsns = perfInstructions(runner, runner.image(guest), translated)
    shortInsns = perfInstructions(runner, short, translated)
    return (longInsns - shortInsns) / (steps - shortSteps)


def callgrindInstructions(runner, image, translated):
    """Steps of a run and the host instructions inside the processor's run
    function."""
    _, _, steps, _ = runner.vornRun(image, translated)
    return steps, callgrindTotal(runner, runner.vornArgv(image, translated),
                                 ["--collect-atstart=no",
                                  "--toggle-collect=*emu__emulate*"])


def callgrindTotal(runner, argv, options):
    """The host instructions callgrind counts in a run of \p argv."""
    out = os.path.join(runner.home, "callgrind.out")
    done = subprocess.run(
        runner.pin + ["valgrind", "--tool=callgrind",
                      "--callgrind-out-file=" + out] + options + argv,
        env=runner.env, stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0 or not os.path.exists(out):
        sys.exit(f"callgrind failed on {argv}")
    with open(out) as f:
        for line in f:
            if line.startswith("totals:"):
                os.remove(out)
                return int(line.split()[1])
    sys.exit(f"no totals in {out}")


def hostPerGuestCallgrind(runner, guest, translated):
    shortSteps, shortInsns = callgrindInstructions(
        runner, runner.image(guest, "short"), translated)
    steps, insns = callgrindInstructions(
        runner, runner.image(guest, "profile"), translated)
    return (insns - shortInsns) / (steps - shortSteps)


def qemuHostPerGuest(runner, qemu, guest, method):
    """QEMU's host instructions per guest instruction: its whole process on
    two images of the guest, over the difference of the steps vorn counts
    on them (the same programs, run to the same end)."""
    images = ([runner.image(guest, "short"), runner.image(guest)]
              if method == "perf" else
              [runner.image(guest, "short"), runner.image(guest, "profile")])
    steps = [runner.vornRun(image, False)[2] for image in images]
    if method == "perf":
        insns = [perfInstructionsOf(runner, runner.qemuArgv(qemu, image))
                 for image in images]
    else:
        insns = [callgrindTotal(runner, runner.qemuArgv(qemu, image), [])
                 for image in images]
    return (insns[1] - insns[0]) / (steps[1] - steps[0])


def medianOfPairs(pairs, together):
    """Median over \p pairs runs of vorn's over QEMU's processor seconds,
    as together() returns them for one pair started at once."""
    ratios = []
    for _ in range(pairs):
        vornSeconds, qemuSeconds = together()
        ratios.append(vornSeconds / qemuSeconds)
    return median(ratios)


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return (values[middle] if len(values) % 2 else
            (values[middle - 1] + values[middle]) / 2)


def pairedRatio(runner, qemu, image, translated, pairs):
    """Median of vorn's over QEMU's processor time, the two started
    together on one core, over \p pairs pairs."""
    return medianOfPairs(pairs, lambda: runner.cpuSecondsTogether(
        [runner.vornArgv(image, translated), runner.qemuArgv(qemu, image)]))


def addRunArguments(parser):
    """The build directory, the runs of each side and the host core, as
    the guest benchmarks take them."""
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3,
                        help="runs of each side, the best counts (3)")
    parser.add_argument("--core", type=int, default=15,
                        help="the host core both simulators run on (15)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    addRunArguments(parser)
    parser.add_argument("--guests", help="the guests to run, a,b,... "
                        "(every guest built)")
    parser.add_argument("--host-insns", action="store_true")
    parser.add_argument("--no-qemu", action="store_true")
    parser.add_argument("--translation", choices=("on", "off", "both"),
                        default="both",
                        help="vorn with hot code translated, with the "
                        "interpreter alone, or both (both)")
    parser.add_argument("--no-on-page-profiling", action="store_true",
                        help="translated runs do not profile the targets of "
                        "branches within a page")
    parser.add_argument("--paired", type=int, default=0, metavar="N",
                        help="also the median ratio of processor times of "
                        "N pairs of vorn and QEMU run together")
    args = parser.parse_args()

    runner = Runner(os.path.abspath(args.build), args.core,
                    not args.no_on_page_profiling)
    if not os.path.exists(os.path.join(os.path.dirname(runner.vorn), "..",
                                       "lib", "libVORNLeon3.so")):
        sys.exit("no LEON3 processor plug-in in the build tree")
    guests = ([g for g in args.guests.split(",") if g] if args.guests
              else runner.guests())
    if not guests:
        sys.exit(f"no guest images in {runner.images} (build target "
                 "vorn_bench_guests)")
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
    sides = {"on": [True], "off": [False], "both": [True, False]}[
        args.translation]
    names = {True: "on", False: "off"}

    width = max(8, max(len(g) for g in guests))
    header = f"{'guest':{width}} {'steps':>11}"
    for t in sides:
        header += (f" {names[t] + ' s':>8} {names[t] + ' MIPS':>8}"
                   f" {names[t] + ' MiB':>7}")
    if qemu:
        header += f" {'QEMU s':>8}" + "".join(
            f" {names[t] + '/Q':>6}" for t in sides)
    if len(sides) == 2:
        header += f" {'on/off':>6}"
    paired = args.paired if qemu else 0
    if paired:
        header += "".join(f" {names[t] + '/Q cpu':>9}" for t in sides)
    if hostMethod:
        header += "".join(f" {names[t] + ' h/g':>9}" for t in sides)
        if qemu:
            header += f" {'QEMU h/g':>9}"
    print(header + "  output")
    failed = False
    peak = {t: 0 for t in sides}
    pairedRatios = {t: [] for t in sides}
    for guest in guests:
        image = runner.image(guest)
        best = {t: None for t in sides}
        guestPeak = {t: 0 for t in sides}
        qbest = None
        vornLines = {}
        qemuLines = None
        steps = {}
        for _ in range(args.runs):
            for t in sides:
                wall, rss, steps[t], vornLines[t] = runner.vornRun(image, t)
                best[t] = wall if best[t] is None else min(best[t], wall)
                guestPeak[t] = max(guestPeak[t], rss)
                peak[t] = max(peak[t], rss)
            if qemu:
                qwall, qemuLines = runner.qemuRun(qemu, image)
                qbest = qwall if qbest is None else min(qbest, qwall)
        row = f"{guest:{width}} {steps[sides[0]]:>11}"
        for t in sides:
            row += (f" {best[t]:>8.3f} {steps[t] / best[t] / 1e6:>8.1f}"
                    f" {guestPeak[t] / 1024:>7.1f}")
        if qemu:
            row += f" {qbest:>8.3f}" + "".join(
                f" {best[t] / qbest:>6.2f}" for t in sides)
        if len(sides) == 2:
            row += f" {best[True] / best[False]:>6.2f}"
        for t in sides if paired else []:
            pairedRatios[t].append(pairedRatio(runner, qemu, image, t, paired))
            row += f" {pairedRatios[t][-1]:>9.2f}"
        for t in sides if hostMethod else []:
            if hostMethod == "perf":
                perGuest = hostPerGuestPerf(runner, guest, steps[t], t)
            else:
                perGuest = hostPerGuestCallgrind(runner, guest, t)
            row += f" {perGuest:>9.1f}"
        if hostMethod and qemu:
            row += f" {qemuHostPerGuest(runner, qemu, guest, hostMethod):>9.1f}"
        checks = []
        for t in sides:
            if guestPeak[t] >= PEAK_LIMIT_KIB:
                checks.append(f"OVER {PEAK_LIMIT_KIB // 1024} MiB with "
                              f"translation {names[t]}")
                failed = True
        if len(sides) == 2 and (vornLines[True] != vornLines[False] or
                                steps[True] != steps[False]):
            checks.append("DIFFERS with translation on: %r in %d steps, "
                          "off: %r in %d steps" %
                          (vornLines[True], steps[True], vornLines[False],
                           steps[False]))
            failed = True
        if not qemu:
            checks.append("not compared with QEMU")
        elif vornLines[sides[0]] == qemuLines:
            checks.append("same as QEMU")
        else:
            checks.append("DIFFERS: vorn %r, QEMU %r" %
                          (vornLines[sides[0]], qemuLines))
            failed = True
        print(f"{row}  {'; '.join(checks)}", flush=True)
    print(f"best of {args.runs} runs on core {args.core}"
          + (", alternating with QEMU" if qemu else "")
          + (", on-page branch targets not profiled"
             if args.no_on_page_profiling else "")
          + "; vorn peak memory " + ", ".join(
              f"{peak[t] / 1024:.1f} MiB translation {names[t]}"
              for t in sides)
          + (f"; host instructions by {hostMethod}" if hostMethod else "")
          + (f"; cpu ratios: median of {paired} pairs run together"
             if paired else ""))
    for t in sides if paired else []:
        print(f"median over the guests of {names[t]}/Q cpu: "
              f"{median(pairedRatios[t]):.2f}")
    shutil.rmtree(runner.home, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
