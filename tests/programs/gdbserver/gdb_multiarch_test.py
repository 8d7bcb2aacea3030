#!/usr/bin/env python3
"""GDB itself against vorn-gdbserver: connect, show pc and npc, stepi and
show them again; pc must advance by 4. Exits 77 (skipped) without
gdb-multiarch."""
import os, re, shutil, subprocess, sys, tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "GdbServer"))
from gdbwire import free_port

SKIP = 77
server, machine = sys.argv[1:3]
gdb = shutil.which("gdb-multiarch")
if not gdb:
    print("SKIP: gdb-multiarch is not installed")
    sys.exit(SKIP)

port = free_port()
proc = subprocess.Popen([server, "--machine-file", machine, "--cpu", "cpu0",
                         "--port", str(port)], cwd=tempfile.mkdtemp(),
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                        text=True)
# The server is listening once it has told how to connect.
ready = False
for line in proc.stdout:
    if "in GDB to connect" in line:
        ready = True
        break
if not ready:
    print("FAIL: vorn-gdbserver did not start: %s" % proc.stdout.read())
    sys.exit(1)

commands = ["set architecture sparc", "set endian big",
            "target remote localhost:%d" % port, "info registers pc npc",
            "stepi", "info registers pc npc", "detach"]
args = [gdb, "-batch", "-nx"]
for c in commands:
    args += ["-ex", c]
try:
    done = subprocess.run(args, capture_output=True, text=True, timeout=15)
    text = done.stdout + done.stderr
    timed_out = False
except subprocess.TimeoutExpired as e:
    out = e.stdout or ""
    text = out.decode() if isinstance(out, bytes) else out
    timed_out = True
proc.kill()
proc.wait()

pcs = re.findall(r"^pc\s+(0x[0-9a-f]+)", text, re.M)
if not pcs or pcs[0] != "0x40000000":
    print("FAIL: pc before stepi: %r\n%s" % (pcs, text))
    sys.exit(1)
if timed_out or len(pcs) < 2 or pcs[1] != "0x40000004":
    print("FAIL: pc after stepi %r%s\n%s"
          % (pcs[1:], " (gdb timed out)" if timed_out else "", text))
    sys.exit(1)
sys.exit(0)
