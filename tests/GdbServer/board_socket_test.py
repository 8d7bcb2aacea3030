#!/usr/bin/env python3
"""The GDB server on the LEON3 board over a raw socket, as `vorn -D elf=...
-D gdb=PORT` and vorn-gdbserver serve it: refused device writes, breakpoint
and watchpoint ranges, a second client refused, kill and detach, the port
range, SIGINT while waiting, and the board script read by vorn-gdbserver.

    board_socket_test.py VORN VORN_GDBSERVER BOARD_SCRIPT GUEST_ELF
"""
import os, shutil, signal, socket, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import Client, free_port, wait_listening

vorn, gdbserver, board, elf = sys.argv[1:5]
failures = []
home = tempfile.mkdtemp()
env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
env["HOME"] = home


def start(args, port):
    """A program serving GDB on port; None (with a failure) when it does
    not listen."""
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    if wait_listening(port, proc):
        return proc
    proc.kill()
    failures.append("%s did not serve GDB: %r"
                    % (args, proc.communicate()[0].decode()))
    return None


def board_on(port):
    return start([vorn, "--no-color", "-D", "elf=" + elf,
                  "-D", "gdb=%d" % port, board], port)


def finish(proc, what):
    """The program's output and status once it ended by itself."""
    try:
        out = proc.communicate(timeout=30)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        out = proc.communicate()[0].decode(errors="replace")
        failures.append("%s: the program did not end: %r" % (what, out))
    return out, proc.returncode


# A session ended by kill: refused writes and ranges, then vorn ends
# with a non-zero status instead of running the guest.
port = free_port()
proc = board_on(port)
if proc:
    gdb = Client(port, failures)
    gdb.expect(b"?", b"S05")
    # A second GDB is refused at once, not queued unanswered.
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
        failures.append("a second client was accepted while one is served")
    except ConnectionRefusedError:
        pass
    except OSError as e:
        failures.append("a second client: %r instead of a refusal" % e)
    # Four bytes to the UART's data register are one word store, as the
    # processor's; a write where nothing is mapped is refused.
    gdb.expect(b"M80000100,4:00000041", b"OK")
    gdb.expect(b"M30000000,4:00000041", b"E00")
    for packet in (b"Z0,40000000,ffffffff", b"Z2,fffffffffffffff0,100",
                   b"Z2,ffffffff0,100", b"Z0,40000000,8",
                   b"Z3,40000000,100000"):
        started = time.time()
        gdb.expect(packet, b"E00")
        if time.time() - started > 5:
            failures.append("%r took %.1f s" % (packet, time.time() - started))
    gdb.expect(b"Z0,40000000,4", b"OK")
    gdb.expect(b"z0,40000000,4", b"OK")
    gdb.expect(b"Z2,40000000,1000", b"OK")
    gdb.expect(b"z2,40000000,1000", b"OK")
    gdb.expect(b"k", b"")
    gdb.close()
    out, status = finish(proc, "kill")
    if status == 0:
        failures.append("kill: vorn exited 0: %r" % out)
    if "GDB killed the target" not in out:
        failures.append("kill: not reported: %r" % out)
    if "gdbprog done" in out:
        failures.append("kill: the guest ran on: %r" % out)

# A detach leaves the guest to run on.
port = free_port()
proc = board_on(port)
if proc:
    gdb = Client(port, failures)
    gdb.expect(b"D", b"OK")
    gdb.close()
    out, status = finish(proc, "detach")
    if "gdbprog done" not in out or "GDB killed" in out:
        failures.append("detach: the guest did not run on: %r" % out)

# GDB's own kill.
gdb_multiarch = shutil.which("gdb-multiarch")
port = free_port()
proc = board_on(port) if gdb_multiarch else None
if proc:
    session = subprocess.run([gdb_multiarch, "-batch", "-nx",
                              "-ex", "target remote 127.0.0.1:%d" % port,
                              "-ex", "kill", elf],
                             capture_output=True, text=True, timeout=60)
    if "killed" not in session.stdout + session.stderr:
        failures.append("gdb kill: %r" % (session.stdout + session.stderr))
    out, status = finish(proc, "gdb kill")
    if status == 0 or "gdbprog done" in out:
        failures.append("gdb kill: vorn went on (%d): %r" % (status, out))

# A port beyond 65535 is refused, not truncated to another one.
text, status = finish(subprocess.Popen(
    [vorn, "--no-color", "-D", "elf=" + elf, "-D", "gdb=70000", board],
    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
    env=env), "port 70000")
if status == 0 or "port 70000 is outside the range 0 to 65535" not in text \
        or "gdbprog done" in text:
    failures.append("port 70000: %d %r" % (status, text))

# vorn-gdbserver reads the board script whole and serves its processor.
port = free_port()
proc = start([gdbserver, "--machine-file", board, "--cpu", "cpu0",
              "--port", str(port)], port)
if proc:
    gdb = Client(port, failures)
    gdb.expect(b"qfThreadInfo", b"m1")
    gdb.expect(b"?", b"S05")
    gdb.close()
    out, status = finish(proc, "vorn-gdbserver")
    if status != 0 or "has errors" in out:
        failures.append("vorn-gdbserver: %d %r" % (status, out))

# SIGINT ends vorn-gdbserver's wait for GDB.
port = free_port()
proc = start([gdbserver, "--machine-file", board, "--cpu", "cpu0",
              "--port", str(port)], port)
if proc:
    proc.send_signal(signal.SIGINT)
    out, status = finish(proc, "vorn-gdbserver SIGINT")
    if "Stopping GDB server" not in out:
        failures.append("vorn-gdbserver SIGINT: %d %r" % (status, out))

shutil.rmtree(home, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
