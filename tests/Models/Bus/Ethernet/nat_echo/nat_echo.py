#!/usr/bin/env python3
"""A host client talks through the NAT bridge to the TCP echo guest.

    nat_echo.py VORN BOARD_SCRIPT ECHO_ELF DIR [-D name=value]...

Runs the board (the LEON3's, or another whose DIR/nat_echo.vorn joins the
guest to a NAT bridge in the same way; the -D arguments go to vorn) with
nat_echo.vorn from DIR, connects to the bridge's
host port on 127.0.0.1 while the guest's MAC is still unknown, sends three
lines and checks each comes back, then closes. Afterwards compares, with
the repeated wait messages taken out, vorn's output (the port written
PORT) with DIR/nat_echo.out and the guest's console with
DIR/nat_echo.console, and tshark's reading of the capture with
DIR/nat_echo.tshark.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "..", "GdbServer"))
# Below the kernel's ephemeral range: no client connection made elsewhere
# while vorn starts is given the bridge's port.
from gdbwire import free_port  # noqa: E402

LINES = [b"hello\n", b"vorn nat bridge\n", bytes(range(32, 127)) * 10 + b"\n"]
# Printed any number of times, depending on how the host and the
# simulation interleave.
REPEATED = ("greth: receive time-out",
            "Cannot resolve MAC address for 10.0.0.2 with ARP")


def fail(message, *files):
    print("FAILED: " + message)
    for f in files:
        if os.path.exists(f):
            with open(f, errors="replace") as text:
                print(text.read()[-6000:])
    sys.exit(1)


def compare(lines, expected_file, what):
    seen = [l for l in lines if not any(r in l for r in REPEATED)]
    with open(expected_file) as text:
        expected = text.read().splitlines()
    if seen != expected:
        fail(what + " differs:\n" + "\n".join(seen))


# The waits below last while vorn runs, however slowly (a loaded host, a
# sanitized build): ctest's time-out stops a vorn that hangs.
def connect(port, proc, out):
    while True:
        if proc.poll() is not None:
            fail("vorn ended before the bridge listened", out)
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except (ConnectionRefusedError, socket.timeout):
            time.sleep(0.01)


def receive(client, proc, out):
    while True:
        try:
            return client.recv(4096)
        except socket.timeout:
            if proc.poll() is not None:
                fail("vorn ended before the guest answered", out)
        except ConnectionResetError:
            fail("the bridge reset the connection", out)


def main():
    vorn, board, elf, here = sys.argv[1:5]
    defines = sys.argv[5:]
    if not shutil.which("tshark"):
        fail("tshark is needed (Debian package tshark; build.sh installs it)")
    scratch = tempfile.mkdtemp(prefix="vorn-nat-echo-")
    try:
        home = os.path.join(scratch, "home")
        os.makedirs(os.path.join(home, ".config", "vorn"))
        open(os.path.join(home, ".config", "vorn", "config.yaml"), "w").close()
        env = dict(os.environ, HOME=home, LC_ALL="C")
        port = free_port()
        out = os.path.join(scratch, "vorn.out")
        with open(out, "wb") as log:
            proc = subprocess.Popen(
                [vorn, "--no-color", "-D", "natport=%d" % port,
                 "-D", "echoelf=" + elf] + defines + [board,
                 os.path.join(here, "nat_echo.vorn")],
                cwd=scratch, env=env, stdout=log, stderr=subprocess.STDOUT)
            try:
                client = connect(port, proc, out)
                for line in LINES:
                    client.sendall(line)
                    back = b""
                    while len(back) < len(line):
                        chunk = receive(client, proc, out)
                        if not chunk:
                            break
                        back += chunk
                    if back != line:
                        fail("sent %r, got back %r" % (line, back), out)
                client.close()
                status = proc.wait()
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        if status != 0:
            fail("vorn ended with status %d" % status, out)
        with open(out, errors="replace") as text:
            lines = text.read().splitlines()
        if not any(REPEATED[1] in l for l in lines):
            fail("the client was not kept waiting for the guest's MAC", out)
        compare([l.replace(str(port), "PORT") for l in lines],
                os.path.join(here, "nat_echo.out"), "vorn's output")
        with open(os.path.join(scratch, "console.log"), errors="replace") as text:
            compare(text.read().splitlines(),
                    os.path.join(here, "nat_echo.console"), "the console")
        fields = ["frame.len", "eth.src", "eth.dst", "eth.fcs.status",
                  "arp.opcode", "ip.checksum.status", "tcp.flags.str",
                  "tcp.len", "tcp.checksum.status"]
        cmd = ["tshark", "-r", os.path.join(scratch, "eth0.pcapng"),
               "-o", "eth.fcs:always", "-o", "eth.check_fcs:TRUE",
               "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE",
               "-T", "fields", "-E", "separator=,"]
        for f in fields:
            cmd += ["-e", f]
        listing = subprocess.run(cmd, env=env, capture_output=True, text=True)
        with open(os.path.join(here, "nat_echo.tshark")) as text:
            expected = text.read()
        if listing.stdout != expected:
            fail("tshark's reading differs:\n" + listing.stdout + listing.stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASSED")


if __name__ == "__main__":
    main()
