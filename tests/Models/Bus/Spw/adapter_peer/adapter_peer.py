#!/usr/bin/env python3
"""A host UDP peer on 127.0.0.1 talks to the SpaceWire-UDP adapter.

    adapter_peer.py VORN LEON3_SCRIPT FOREVER_ELF DIR

Runs the LEON3 board with DIR/adapter_peer.vorn. The peer sends "abc" to
the adapter's receive port every few milliseconds while vorn runs, and
waits for the datagram of the injector's packet FE 02 "ABC": "ABC", the
packet without its first two bytes. Afterwards the injector must have
logged "Received: 0002616263" (the default target address 0, protocol
identifier 2, then "abc") and nothing else, the guest's line must be whole
in the console's log file, and tshark must list the capture's packets as
those two kinds only: 5 bytes inbound (1) from the adapter, 5 bytes
outbound (2) from the injector.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def fail(message, *files):
    print("FAILED: " + message)
    for f in files:
        if os.path.exists(f):
            with open(f, errors="replace") as text:
                print(text.read()[-6000:])
    sys.exit(1)


def main():
    vorn, board, elf, here = [os.path.abspath(a) for a in sys.argv[1:5]]
    scratch = tempfile.mkdtemp(prefix="vorn-spw-adapter-")
    try:
        home = os.path.join(scratch, "home")
        os.makedirs(os.path.join(home, ".config", "vorn"))
        open(os.path.join(home, ".config", "vorn", "config.yaml"), "w").close()
        env = dict(os.environ, HOME=home, LC_ALL="C")
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        peer.bind(("127.0.0.1", 0))
        peer.settimeout(0.005)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as spare:
            spare.bind(("127.0.0.1", 0))
            rxport = spare.getsockname()[1]
        out = os.path.join(scratch, "vorn.out")
        got = None
        with open(out, "wb") as log:
            proc = subprocess.Popen(
                [vorn, "--no-color", "-D", "rxport=%d" % rxport,
                 "-D", "txport=%d" % peer.getsockname()[1],
                 "-D", "spwelf=" + elf, "-D", "seconds=20", board,
                 os.path.join(here, "adapter_peer.vorn")],
                cwd=scratch, env=env, stdout=log, stderr=subprocess.STDOUT)
            try:
                deadline = time.time() + 120
                while proc.poll() is None and time.time() < deadline:
                    peer.sendto(b"abc", ("127.0.0.1", rxport))
                    try:
                        data = peer.recv(2048)
                        if got is None:
                            got = data
                    except socket.timeout:
                        pass
                status = proc.wait(timeout=120)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        if status != 0:
            fail("vorn ended with status %d" % status, out)
        if got != b"ABC":
            fail("the peer got %r, not b'ABC'" % (got,), out)
        with open(out, errors="replace") as text:
            received = [l for l in text.read().splitlines() if "Received:" in l]
        if not received or set(received) != {":info: inj : Received: 0002616263"}:
            fail("the injector logged %r" % (received[:3],), out)
        console = os.path.join(scratch, "console.log")
        if not os.path.exists(console):
            fail("the guest's console log is missing", out)
        with open(console, errors="replace") as text:
            if text.read() != "counting for ever\n":
                fail("the guest's console log differs", console, out)
        if shutil.which("tshark"):
            listing = subprocess.run(
                ["tshark", "-r", os.path.join(scratch, "spw.pcapng"), "-T",
                 "fields", "-e", "frame.len", "-e",
                 "frame.packet_flags_direction", "-e", "data"],
                env=env, capture_output=True, text=True)
            kinds = set(listing.stdout.splitlines())
            if kinds != {"5\t0x00000001\t0002616263", "5\t0x00000002\tfe02414243"}:
                fail("tshark's reading differs:\n" + listing.stdout +
                     listing.stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASSED")


if __name__ == "__main__":
    main()
