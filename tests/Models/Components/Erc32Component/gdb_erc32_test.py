#!/usr/bin/env python3
"""The GDB server of `vorn -D elf=... -D gdb=PORT erc32.vorn` over a raw
socket: the processor stopped at the entry, the guest's first word read
through GDB, then detach lets the guest run
to its end.

    gdb_erc32_test.py VORN BOARD_SCRIPT GUEST_ELF GDBWIRE_DIR
"""
import subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, board, elf, wire = sys.argv[1:5]
sys.path.insert(0, wire)
from gdbwire import Client, free_port, wait_listening
from gdbsession import clean_env, report

failures = []
env, home = clean_env()

port = free_port()
proc = subprocess.Popen([vorn, "--no-color", "-D", "elf=" + elf,
                         "-D", "gdb=%d" % port, board],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.STDOUT, env=env)
if wait_listening(port, proc):
    gdb = Client(port, failures)
    gdb.expect(b"?", b"S05")
    gdb.expect(b"m2000000,4", b"03007e00")  # sethi %hi(0x01F80000), %g1
    gdb.expect(b"D", b"OK")
    gdb.close()
try:
    out = proc.communicate(timeout=60)[0].decode(errors="replace")
except subprocess.TimeoutExpired:
    proc.kill()
    out = proc.communicate()[0].decode(errors="replace")
    failures.append("vorn did not end")
if proc.returncode != 0:
    failures.append("exit status %d" % proc.returncode)
for line in ("hello from the ERC32\n", "timer 12 pending\n"):
    if line not in out:
        failures.append("no line %r" % line)
if failures:
    print(out)
report(failures, home)
