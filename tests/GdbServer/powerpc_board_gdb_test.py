#!/usr/bin/env python3
"""gdb-multiarch on the e500, 750 and P2020 board scripts served with -D
gdb=PORT and no image: GDB loads the program itself, the processor stands
at its entry and steps from there (on the e500 cores through RAM that TLB1
maps as for an image given with -D elf=), and after a detach vorn runs out
its time and ends with status 0.

    powerpc_board_gdb_test.py VORN SYSCONFIG_DIR GUEST_DIR
"""
import os, re, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import free_port, wait_listening
from gdbsession import (board_test_setup, connect, finish, report, run_batch,
                        sections_of, symbol)

vorn, sysconfig, guests, gdb, env, home = board_test_setup()
failures = []

# Board script, its defines, GDB's architecture and the program GDB loads
# (the P2020 guest finds its DUART where the CCSR block is placed).
BOARDS = [
    ("e500", [], "powerpc:e500", "e500/hello.elf"),
    ("ppc750", [], "powerpc:750", "ppc750/mmu.elf"),
    ("p2020", ["-D", "ccsr=0xE0000000"], "powerpc:e500", "p2020/hello.elf"),
]

for board, defines, arch, image in BOARDS:
    elf = os.path.join(guests, image)
    entry = symbol(gdb, elf, "_start")
    port = free_port()
    proc = subprocess.Popen(
        [vorn, "--no-color", "-D", "gdb=%d" % port] + defines +
        [os.path.join(sysconfig, board + ".vorn")],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, env=env)
    if not wait_listening(port, proc):
        proc.kill()
        failures.append("%s: vorn did not serve GDB without an image: %r"
                        % (board, proc.communicate()[0].decode()))
        continue
    text = run_batch(gdb, elf, ["set architecture " + arch] + connect(port) +
                     ["load", "echo @@entry\\n", "p/x $pc", "stepi", "stepi",
                      "echo @@stepped\\n", "p/x $pc",
                      "echo @@detach\\n", "detach"])
    out = finish(proc, board, failures)
    sections = sections_of(text)
    pcs = [re.findall(r"^\$\d+ = (0x[0-9a-f]+)$", sections.get(name, ""),
                      re.M) for name in ("entry", "stepped")]
    if pcs != [["0x%x" % entry], ["0x%x" % (entry + 8)]]:
        failures.append("%s: pc 0x%x after the load and 0x%x after two "
                        "steps, seen %r: %s" % (board, entry, entry + 8, pcs,
                                                text))
    if "detached" not in sections.get("detach", ""):
        failures.append("%s: not detached: %s" % (board, text))
    if proc.returncode != 0:
        failures.append("%s: status %d after the detach: %r"
                        % (board, proc.returncode, out))

report(failures, home)
