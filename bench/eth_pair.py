#!/usr/bin/env python3
"""Two LEON3 boards on one Ethernet link with capture: udp_ping_1000 on
board a sends 1000 UDP datagrams (1, 18, 100 and 1472 bytes in turn) that
udp_pong_1000 on board b echoes. Prints the frames the link carried (read
from the capture), the best wall time of RUNS runs and the frames per host
second.

    bench/eth_pair.py BUILD_DIR [RUNS]

The two-board script share/vorn/sysconfig/leon3-pair.vorn and the devices
script tests/scripts/vorn/eth/eth_pair.vorn are taken from the source tree
beside this script.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
ENHANCED_PACKET_BLOCK = 6


def count_frames(path):
    """The enhanced packet blocks of a PCAPNG file."""
    with open(path, "rb") as capture:
        data = capture.read()
    if len(data) < 12:
        return 0
    order = "<" if data[8:12] == b"\x4d\x3c\x2b\x1a" else ">"
    frames, at = 0, 0
    while at + 8 <= len(data):
        kind, length = struct.unpack_from(order + "II", data, at)
        if length < 12:
            break
        frames += kind == ENHANCED_PACKET_BLOCK
        at += length
    return frames


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    vorn = os.path.join(build, "bin", "vorn")
    pair = os.path.join(SOURCE, "share", "vorn", "sysconfig", "leon3-pair.vorn")
    extra = os.path.join(SOURCE, "tests", "scripts", "vorn", "eth",
                         "eth_pair.vorn")
    guests = os.path.join(build, "tests", "guests", "sparc", "eth")
    for needed in (pair, os.path.join(build, "lib", "libVORNLeon3.so"),
                   os.path.join(guests, "udp_ping_1000.elf")):
        if not os.path.exists(needed):
            sys.exit("eth_pair: missing " + needed)
    argv = [vorn, "--no-color",
            "-D", "elfa=" + os.path.join(guests, "udp_ping_1000.elf"),
            "-D", "elfb=" + os.path.join(guests, "udp_pong_1000.elf"),
            "-D", "extra=" + extra, pair]
    work = tempfile.mkdtemp(prefix="vorn-eth-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = work
    best, frames, console = None, 0, ""
    try:
        for _ in range(runs):
            for name in os.listdir(work):
                if name.endswith((".log", ".pcapng")):
                    os.remove(os.path.join(work, name))
            start = time.perf_counter()
            done = subprocess.run(argv, cwd=work, env=env,
                                  stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            wall = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit("eth_pair: vorn ended with status %d" %
                         done.returncode)
            best = wall if best is None else min(best, wall)
            frames = count_frames(os.path.join(work, "eth0.pcapng"))
            with open(os.path.join(work, "a-console.log")) as log:
                console = log.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if "1000 datagrams echoed" not in console:
        sys.exit("eth_pair: the round trips did not complete:\n" + console)
    print("eth_pair: 1000 UDP round trips, capture on")
    print("frames on the link:     %d" % frames)
    print("best wall time:         %.3f s (of %d runs)" % (best, runs))
    print("frames per host second: %.0f" % (frames / best))
    print("host time per frame:    %.1f us (guests, devices, link, capture)"
          % (best / frames * 1e6))


if __name__ == "__main__":
    main()
