#!/usr/bin/env python3
"""1 MiB through the NAT bridge to the TCP echo guest on the LEON3 board.

    bench/nat_echo.py BUILD_DIR [FRAME_DELAY_NS]

Runs the board with tests/Models/Bus/Ethernet/nat_echo/nat_echo.vorn and
the bridge's config.frameDelay at FRAME_DELAY_NS (default 10000), connects
to the bridge's host port, and sends 1 MiB in segments of 1448 bytes (one
host read, one segment), each once the previous one has come back: the
bridge has no window, so the guest gets one segment at a time. Prints the
wall time from the first byte sent to the last byte back, the rate and the
round trips per second.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

TOTAL = 1 << 20
SEGMENT = 1448


def main():
    build = os.path.abspath(sys.argv[1])
    delay = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    src = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    vorn = os.path.join(build, "bin", "vorn")
    elf = os.path.join(build, "tests", "guests", "sparc", "eth", "tcp_echo.elf")
    script = os.path.join(src, "tests", "Models", "Bus", "Ethernet", "nat_echo",
                          "nat_echo.vorn")
    board = os.path.join(src, "share", "vorn", "sysconfig", "leon3.vorn")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    scratch = tempfile.mkdtemp(prefix="vorn-nat-bench-")
    with open(os.path.join(scratch, "vorn.out"), "wb") as log:
        proc = subprocess.Popen(
            [vorn, "--no-color", "-D", "natport=%d" % port, "-D",
             "echoelf=" + elf, "-D", "framedelay=%d" % delay, "-D",
             "arpwait=0.01", board, script],
            cwd=scratch, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while True:
            try:
                client = socket.create_connection(("127.0.0.1", port),
                                                  timeout=60)
                break
            except ConnectionRefusedError:
                if time.time() > deadline or proc.poll() is not None:
                    sys.exit("the bridge never listened")
                time.sleep(0.01)
        data = bytes((i * 7 + (i >> 11)) & 0xFF for i in range(TOTAL))
        start = time.perf_counter()
        sent = 0
        while sent < TOTAL:
            part = data[sent:sent + SEGMENT]
            client.sendall(part)
            back = b""
            while len(back) < len(part):
                chunk = client.recv(SEGMENT)
                if not chunk:
                    sys.exit("the connection closed after %d bytes" % sent)
                back += chunk
            if back != part:
                sys.exit("bytes %d to %d came back changed" %
                         (sent, sent + len(part)))
            sent += len(part)
        wall = time.perf_counter() - start
        client.close()
        proc.wait(timeout=120)
    trips = (TOTAL + SEGMENT - 1) // SEGMENT
    print("nat_echo: 1 MiB echoed through the bridge (frame delay %d ns): "
          "%.2f s wall, %.0f KiB/s, %.0f round trips/s" %
          (delay, wall, TOTAL / 1024 / wall, trips / wall))


if __name__ == "__main__":
    main()
