#!/usr/bin/env python3
"""The SpaceWire router on two LEON3 boards: router_bench on board a has
AMBA port 0 send 1 KiB packets by DMA, alternately to AMBA port 1 (stored
by DMA on board a) and through router port 1 to the GRSPW2 of board b
(router_bench_peer), for about one simulated second. Prints the packets
routed, the simulated time the guest measured, the best wall time of RUNS
runs, packets per host second and host time per routed packet (both
processors, DMA and routing included).

    bench/spwrouter.py BUILD_DIR [RUNS]

The two-board script and leon3-router.vorn are taken from the source tree
beside this script.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    vorn = os.path.join(build, "bin", "vorn")
    sysconfig = os.path.join(SOURCE, "share", "vorn", "sysconfig")
    pair = os.path.join(sysconfig, "leon3-pair.vorn")
    router = os.path.join(sysconfig, "leon3-router.vorn")
    guests = os.path.join(build, "tests", "guests", "sparc", "spwrouter")
    a = os.path.join(guests, "router_bench.elf")
    b = os.path.join(guests, "router_bench_peer.elf")
    for needed in (pair, router, a, b,
                   os.path.join(build, "lib", "libVORNLeon3.so")):
        if not os.path.exists(needed):
            sys.exit("spwrouter: missing " + needed)
    argv = [vorn, "--no-color", "-D", "elfa=" + a, "-D", "elfb=" + b,
            "-D", "extra=" + router, pair]
    work = tempfile.mkdtemp(prefix="vorn-spwrouter-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = work
    best, console, peer = None, "", ""
    try:
        for _ in range(runs):
            for name in os.listdir(work):
                if name.endswith(".log"):
                    os.remove(os.path.join(work, name))
            start = time.perf_counter()
            done = subprocess.run(argv, cwd=work, env=env,
                                  stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            wall = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit("spwrouter: vorn ended with status %d" %
                         done.returncode)
            best = wall if best is None else min(best, wall)
            with open(os.path.join(work, "a-console.log")) as log:
                console = log.read()
            with open(os.path.join(work, "b-console.log")) as log:
                peer = log.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    found = re.search(r"sent (\d+) stored (\d+) in (\d+) us", console)
    received = re.search(r"received (\d+)", peer)
    if not found or not received:
        sys.exit("spwrouter: the guests did not finish:\n" + console + peer)
    sent, stored, micros = (int(x) for x in found.groups())
    print("spwrouter: 1 KiB packets from AMBA port 0 to AMBA port 1 and "
          "to router port 1")
    print("packets routed:          %d (%d stored on AMBA port 1, %s on "
          "board b)" % (sent, stored, received.group(1)))
    print("simulated time:          %.3f s" % (micros / 1e6))
    print("best wall time:          %.3f s (of %d runs)" % (best, runs))
    print("packets per host second: %.0f" % (sent / best))
    print("host time per packet:    %.2f us (both boards, DMA, routing)"
          % (best / sent * 1e6))


if __name__ == "__main__":
    main()
