#!/usr/bin/env python3
"""SpaceWire between two LEON3 boards and over host UDP.

    bench/spw_pair.py BUILD_DIR [RUNS] [CORE]

Link: on leon3-pair.vorn, spw_stream on board a sends 1 KiB packets through
a SpwPCAP and a SpwRouter to spw_sink on board b for one simulated second
(bench/spw_pair.vorn, transmitters at 200 MHz); both guests wait powered
down for the controller's interrupts. The same boards run for no
simulated time once, to take out the start-up. Prints the packets board b
received and the capture holds, the best wall times of RUNS runs and the
host time per packet (the target is under 5 us); then the same without the
capture (board a's GRSPW2 joined to the router), so that the capture's share,
one write of a block per packet, shows. Every run starts with no capture file.

Adapter: on leon3.vorn -D spw=1, a SpwCcsdsAdapter on 127.0.0.1 joined to
spw0, whose guest spw_echo sends every packet back (bench/spw_adapter.vorn).
This script sends 10000 datagrams of 64 bytes one after the other, each
once the last has come back, and prints the round trips per second: once
with nothing else on the board, where a datagram waits for the adapter's
receive tick (every 100 simulated us), and once with the board's timer
ticking every 10 us as well.

Both run vorn pinned to CORE (default 2); a closing line gives the time
per packet and the round-trip rates together. Python's wake-ups reach vorn
soonest when the script itself runs on CORE (taskset -c CORE).
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from benchrun import best_run  # noqa: E402

ENHANCED_PACKET_BLOCK = 6
ROUND_TRIPS = 10000
FREQUENCY = 200000000
TICKS = (0, 10)  # the board's timer period in us, 0 for none


def count_packets(path):
    """The enhanced packet blocks of a PCAPNG file."""
    with open(path, "rb") as capture:
        data = capture.read()
    if len(data) < 12:
        return 0
    order = "<" if data[8:12] == b"\x4d\x3c\x2b\x1a" else ">"
    packets, at = 0, 0
    while at + 8 <= len(data):
        kind, length = struct.unpack_from(order + "II", data, at)
        if length < 12:
            break
        packets += kind == ENHANCED_PACKET_BLOCK
        at += length
    return packets


def sink_words(out):
    """Board b's received and bad counts from the memory dump's row."""
    for line in out.splitlines():
        head, _, rest = line.partition(": ")
        try:
            if int(head.strip(), 16) != 0x40100000:
                continue
        except ValueError:
            continue
        hexes = "".join(rest.split(" : ")[0].split())
        if len(hexes) >= 16:
            return int(hexes[:8], 16), int(hexes[8:16], 16)
    return None


def link_walls(build, runs, core, env, home, capture):
    """Best wall seconds of the link's runs for no and one simulated second,
    and the last one-second run's output. Each run starts with no capture
    file, so that none replaces a previous run's."""
    vorn = os.path.join(build, "bin", "vorn")
    guests = os.path.join(build, "tests", "guests", "sparc", "spw")
    pair = os.path.join(SOURCE, "share", "vorn", "sysconfig",
                        "leon3-pair.vorn")
    devices = os.path.join(SOURCE, "tests", "scripts", "vorn", "grspw2",
                           "spw_pair.vorn")
    capture_file = os.path.join(home, "spw.pcapng")

    def remove_capture():
        if os.path.exists(capture_file):
            os.remove(capture_file)

    walls = {}
    for secs in (0, 1):
        argv = ["taskset", "-c", core, vorn, "--no-color",
                "-D", "extra=" + os.path.join(HERE, "spw_pair.vorn"),
                "-D", "devices=" + devices,
                "-D", "streama=" + os.path.join(guests, "spw_stream.elf"),
                "-D", "streamb=" + os.path.join(guests, "spw_sink.elf"),
                "-D", "frequency=%d" % FREQUENCY,
                "-D", "secs=%d" % secs,
                "-D", "capture=%d" % capture,
                "-D", "consolea=" + os.path.join(home, "a-console.log"),
                "-D", "consoleb=" + os.path.join(home, "b-console.log"),
                pair]
        os.chdir(home)
        walls[secs], out = best_run(argv, env, runs, remove_capture)
    return walls, out


def link(build, runs, core, env, home):
    walls, out = link_walls(build, runs, core, env, home, 1)
    words = sink_words(out)
    if words is None:
        sys.exit("spw_pair: no count from board b:\n" + out)
    received, bad = words
    captured = count_packets(os.path.join(home, "spw.pcapng"))
    if not received:
        sys.exit("spw_pair: board b received nothing:\n" + out)
    bare, bare_out = link_walls(build, runs, core, env, home, 0)
    bare_words = sink_words(bare_out)
    if bare_words is None or not bare_words[0]:
        sys.exit("spw_pair: board b received nothing without the capture:\n"
                 + bare_out)
    run = walls[1] - walls[0]
    print("link: 1 KiB packets a -> capture -> router -> b, 1 simulated s")
    print("  packets received by b:  %d (%d bad), captured: %d"
          % (received, bad, captured))
    print("  best wall time:         %.3f s, start-up alone %.3f s (of %d "
          "runs)" % (walls[1], walls[0], runs))
    per_packet = run / received * 1e6
    print("  host time per packet:   %.2f us (guests, devices, router, "
          "capture; target under 5 us)" % per_packet)
    bare_per_packet = (bare[1] - bare[0]) / bare_words[0] * 1e6
    print("  without the capture:    %.2f us (%d packets; the capture's "
          "write per packet is the rest)" % (bare_per_packet, bare_words[0]))
    return per_packet


def adapter(build, core, env, home, tick):
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(SOURCE, "share", "vorn", "sysconfig", "leon3.vorn")
    elf = os.path.join(build, "tests", "guests", "sparc", "spw",
                       "spw_echo.elf")
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as spare:
        spare.bind(("127.0.0.1", 0))
        rxport = spare.getsockname()[1]
    argv = ["taskset", "-c", core, vorn, "--no-color",
            "-D", "rxport=%d" % rxport,
            "-D", "txport=%d" % peer.getsockname()[1],
            "-D", "spwelf=" + elf, "-D", "seconds=100000",
            "-D", "frequency=%d" % FREQUENCY, "-D", "spw=1",
            "-D", "tick=%d" % tick,
            board,
            os.path.join(HERE, "spw_adapter.vorn")]
    log = open(os.path.join(home, "adapter.out"), "wb")
    proc = subprocess.Popen(argv, cwd=home, env=env, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        # Until the link runs and the first datagram comes back.
        peer.settimeout(0.01)
        deadline = time.time() + 60
        while True:
            if proc.poll() is not None or time.time() > deadline:
                log.close()
                with open(os.path.join(home, "adapter.out")) as text:
                    sys.exit("spw_pair: the adapter never echoed:\n" +
                             text.read()[-4000:])
            peer.sendto(b"start", ("127.0.0.1", rxport))
            try:
                if peer.recv(2048) == b"start":
                    break
            except socket.timeout:
                pass
        while True:  # late echoes of the start datagrams
            try:
                peer.recv(2048)
            except socket.timeout:
                break
        peer.settimeout(5)
        lost = 0
        start = time.perf_counter()
        for n in range(ROUND_TRIPS):
            payload = struct.pack(">I", n) + bytes(60)
            peer.sendto(payload, ("127.0.0.1", rxport))
            try:
                while peer.recv(2048) != payload:  # a late start echo
                    pass
            except socket.timeout:
                lost += 1
        wall = time.perf_counter() - start
    finally:
        proc.kill()
        proc.wait()
        log.close()
        peer.close()
    print("adapter: %d round trips of 64 bytes, Python on 127.0.0.1 -> "
          "SpwCcsdsAdapter -> GRSPW2 echo guest -> back, %s"
          % (ROUND_TRIPS, "timer tick %d us" % tick if tick else "no timer"))
    print("  wall time:              %.3f s, %d lost" % (wall, lost))
    print("  round trips per second: %.0f" % (ROUND_TRIPS / wall))
    return ROUND_TRIPS / wall


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    core = sys.argv[3] if len(sys.argv) > 3 else "2"
    for needed in (os.path.join(build, "lib", "libVORNLeon3.so"),
                   os.path.join(build, "tests", "guests", "sparc", "spw",
                                "spw_stream.elf")):
        if not os.path.exists(needed):
            sys.exit("spw_pair: missing " + needed)
    home = tempfile.mkdtemp(prefix="vorn-spw-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    os.makedirs(os.path.join(home, ".config", "vorn"))
    open(os.path.join(home, ".config", "vorn", "config.yaml"), "w").close()
    try:
        per_packet = link(build, runs, core, env, home)
        rates = [adapter(build, core, env, home, tick) for tick in TICKS]
        print("spw_pair: %.2f us per packet on the link; %s round trips "
              "per second through the adapter" %
              (per_packet, " and ".join(
                  "%.0f (%s)" % (rate, "timer tick %d us" % tick if tick
                                 else "no timer")
                  for rate, tick in zip(rates, TICKS))))
    finally:
        os.chdir("/")
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
