#!/usr/bin/env python3
"""Runs the compute guests of tests/guests/powerpc/bench (the SPARC
benchmark's kernels built for PowerPC, in build/bench/guests/powerpc) on
the e500 board (e500.vorn) and the 750 board (ppc750.vorn) and, when qemu-system-ppc and gdb-multiarch are installed, on
QEMU's ppce500 machine with an e500v2 and its g3beige machine with a 750,
in alternating runs pinned to one host core; prints per processor and
guest the guest instructions executed, the best wall time of each, vorn's
MIPS and the ratio of the two times, and checks that both left the same
report line in the guest's output buffer.

    bench/ppc_guest_bench.py BUILD_DIR [--runs N] [--core C]
                             [--cpus e500,ppc750] [--guests a,b,...]
                             [--no-qemu] [--paired N]

"v/Q" is wall time over wall time. --paired N adds "v/Q cpu", the median
over N pairs of the ratio of host processor time of vorn and QEMU started
at the same moment on the same core (as bench/sparc_guest_bench.py does).

The PowerPC boards have no UART: vorn's run ends at the branch to itself
that follows main (both boards end a run there at once) and memory-read
dumps the buffer outbuf; QEMU starts stopped under gdb-multiarch, which
breaks at guest_done, dumps the buffer and kills it. QEMU's time is its
own process's, gdb's start-up is left out of it, but its wall time holds
its own start-up, as vorn's does.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "guests", "powerpc"))
from elfsym import symbol  # noqa: E402
from sparc_guest_bench import Runner, addRunArguments, medianOfPairs  # noqa: E402

GUESTS = ["list", "matrix", "state", "crc", "string", "dhry", "calls", "busy",
          "format", "qsort", "mixed"]

# Each processor: its board script, QEMU's machine arguments for an image,
# its plug-in and gdb's architecture name.
CPUS = {
    "e500": ("e500.vorn", lambda image: ["-M", "ppce500", "-cpu", "e500v2",
                                         "-bios", image],
             "libVORNE500.so", "powerpc:e500"),
    "ppc750": ("ppc750.vorn",
               lambda image: ["-M", "g3beige", "-cpu", "750", "-device",
                              "loader,file=%s,cpu-num=0" % image],
               "libVORNPPC750.so", "powerpc:750"),
}

# Bytes of outbuf read back: the report is one line.
REPORT_BYTES = 256


def reportLine(data):
    """The guest's text up to its NUL, without the newline."""
    return data.split(b"\0", 1)[0].decode(errors="replace").strip()


class PowerPCRunner(Runner):
    def __init__(self, build, core, cpu):
        super().__init__(build, core)
        self.cpu = cpu
        self.board = os.path.join(build, "share", "vorn", "sysconfig",
                                  CPUS[cpu][0])
        self.images = os.path.join(build, "bench", "guests", "powerpc")

    def image(self, guest, variant=""):
        return os.path.join(self.images, "%s-%s%s.elf" % (
            self.cpu, guest, "-" + variant if variant else ""))

    def guests(self):
        """The guests built for this processor, in GUESTS order."""
        return [g for g in GUESTS if os.path.exists(self.image(g)) and
                os.path.exists(self.image(g, "short"))]

    def vornArgv(self, image, translated=False):
        """The board runs the image to its end; the steps and the dump of
        outbuf follow."""
        outbuf, _ = symbol(image, "outbuf")
        return [self.vorn, "--no-color", "-D", "elf=" + image,
                "-D", "time=1000", self.board,
                "--run-command-string",
                "memory-read obj=mem addr=0x%x length=%d" % (outbuf,
                                                             REPORT_BYTES),
                "--run-command-string", "cpu0.steps - cpu0.idleSteps"]

    def vornRun(self, image, translated=False):
        """Wall seconds, peak KiB, guest steps and the guest's report."""
        wall, peak, status, out, err = self.run(self.vornArgv(image))
        lines = out.splitlines()
        if status != 0 or not lines or not lines[-1].strip().isdigit():
            sys.exit(f"vorn failed on {image} (status {status}):\n{out}{err}")
        data = bytearray()
        for line in lines[:-1]:
            # "0000100000:  6c697374 ... : text"
            head, sep, _ = line.partition(" : ")
            if sep and ":" in head:
                data += bytes.fromhex(head.split(":", 1)[1].replace(" ", ""))
        return wall, peak, int(lines[-1]), [reportLine(bytes(data))]

    def qemuArgv(self, qemu, image):
        """QEMU stopped at the start, waiting for gdb on a port of its
        own; gdbArgv goes with it."""
        self.port = freePort()
        return ([qemu] + CPUS[self.cpu][1](image) +
                ["-display", "none", "-serial", "null", "-monitor", "none",
                 "-S", "-gdb", "tcp:127.0.0.1:%d" % self.port])

    def gdbArgv(self, image, dump):
        return ["gdb-multiarch", "-nx", "-batch", "-ex", "set confirm off",
                "-ex", "set architecture " + CPUS[self.cpu][3],
                "-ex", "target remote 127.0.0.1:%d" % self.port,
                "-ex", "break guest_done", "-ex", "continue",
                "-ex", "dump binary memory %s outbuf outbuf+%d" % (
                    dump, REPORT_BYTES),
                "-ex", "kill", image]

    def qemuProcess(self, qemu, image, dump):
        """QEMU and the gdb that drives it, started; QEMU's process."""
        child = subprocess.Popen(self.pin + self.qemuArgv(qemu, image),
                                 env=self.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        waitForPort(self.port)
        gdb = subprocess.Popen(self.gdbArgv(image, dump), env=self.env,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        return child, gdb

    def qemuRun(self, qemu, image):
        """Wall seconds from QEMU's start to its end, and its report."""
        dump = os.path.join(self.home, "outbuf")
        start = time.perf_counter()
        child, gdb = self.qemuProcess(qemu, image, dump)
        killer = threading.Timer(600, child.kill)
        killer.start()
        child.wait()
        wall = time.perf_counter() - start
        killer.cancel()
        gdb.wait()
        data = open(dump, "rb").read() if os.path.exists(dump) else b""
        return wall, [reportLine(data)]

    def cpuSecondsWithQemu(self, qemu, image, timeout=600):
        """Processor seconds of vorn and of QEMU on the image, started
        together."""
        dump = os.path.join(self.home, "outbuf")
        qemuChild, gdb = self.qemuProcess(qemu, image, dump)
        vornChild = subprocess.Popen(self.pin + self.vornArgv(image),
                                     env=self.env,
                                     stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        seconds = []
        for child in (vornChild, qemuChild):
            killer = threading.Timer(timeout, child.kill)
            killer.start()
            _, status, usage = os.wait4(child.pid, 0)
            killer.cancel()
            seconds.append(usage.ru_utime + usage.ru_stime)
        gdb.wait()
        return seconds


def freePort():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def waitForPort(port):
    import socket
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("QEMU's GDB port %d never opened" % port)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    addRunArguments(parser)
    parser.add_argument("--cpus", default=",".join(CPUS))
    parser.add_argument("--guests", help="the guests to run, a,b,... "
                        "(every guest built for the processor)")
    parser.add_argument("--no-qemu", action="store_true")
    parser.add_argument("--paired", type=int, default=0, metavar="N",
                        help="also the median ratio of processor times of "
                        "N pairs of vorn and QEMU run together")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    qemu = None
    if not args.no_qemu and shutil.which("gdb-multiarch"):
        qemu = shutil.which("qemu-system-ppc")
    paired = args.paired if qemu else 0
    failed = False
    for cpu in [c for c in args.cpus.split(",") if c]:
        if cpu not in CPUS:
            sys.exit(f"unknown processor {cpu} (one of {', '.join(CPUS)})")
        runner = PowerPCRunner(build, args.core, cpu)
        plugin = os.path.join(build, "lib", CPUS[cpu][2])
        if not os.path.exists(plugin):
            sys.exit(f"no {plugin} in the build tree")
        guests = ([g for g in args.guests.split(",") if g] if args.guests
                  else runner.guests())
        for g in guests:
            if not os.path.exists(runner.image(g)):
                sys.exit(f"no guest image {runner.image(g)} (build target "
                         "vorn_ppc_bench_guests)")
        header = f"{cpu:6} {'guest':8} {'steps':>11} {'vorn s':>8} {'MIPS':>7}"
        if qemu:
            header += f" {'QEMU s':>8} {'v/Q':>6}"
        if paired:
            header += f" {'v/Q cpu':>8}"
        print(header + "  output")
        for guest in guests:
            image = runner.image(guest)
            best = qbest = None
            for _ in range(args.runs):
                wall, _, steps, vornLines = runner.vornRun(image)
                best = wall if best is None else min(best, wall)
                if qemu:
                    qwall, qemuLines = runner.qemuRun(qemu, image)
                    qbest = qwall if qbest is None else min(qbest, qwall)
            row = (f"{cpu:6} {guest:8} {steps:>11} {best:>8.3f}"
                   f" {steps / best / 1e6:>7.1f}")
            if qemu:
                row += f" {qbest:>8.3f} {best / qbest:>6.2f}"
            if paired:
                ratio = medianOfPairs(paired, lambda: runner.cpuSecondsWithQemu(
                    qemu, image))
                row += f" {ratio:>8.2f}"
            if not qemu:
                check = "not compared with QEMU: %s" % vornLines[0]
            elif vornLines == qemuLines:
                check = "same as QEMU"
            else:
                check = "DIFFERS: vorn %r, QEMU %r" % (vornLines[0],
                                                       qemuLines[0])
                failed = True
            print(f"{row}  {check}", flush=True)
        shutil.rmtree(runner.home, ignore_errors=True)
    print(f"best of {args.runs} runs on core {args.core}"
          + (", alternating with QEMU" if qemu else "")
          + (f"; cpu ratios: median of {paired} pairs run together"
             if paired else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
