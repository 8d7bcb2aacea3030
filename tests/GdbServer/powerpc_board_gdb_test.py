#!/usr/bin/env python3
"""gdb-multiarch on the e500, 750 and P2020 board scripts served with -D
gdb=PORT and no image: GDB loads the program itself, the processor stands
at its entry and steps from there (on the e500 cores through RAM that TLB1
maps as for an image given with -D elf=), and after a detach vorn runs out
its time and ends with status 0. On the e500 cores the 8-byte accumulator
takes a value and shows it whole; on the 750 "info all-registers" lists
GDB's whole set, the registers the processor has no value for shown as
unavailable.

    powerpc_board_gdb_test.py VORN SYSCONFIG_DIR GUEST_DIR
"""
import os, re, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import free_port, wait_listening
from gdbsession import (board_test_setup, connect, finish, report, run_batch,
                        sections_of, symbol)

vorn, sysconfig, guests, gdb, env, home = board_test_setup()
failures = []

SPE_ACCUMULATOR = (["set $acc = 0x1122334455667788", "echo @@registers\\n",
                    "p/x $acc"],
                   r"^\$\d+ = 0x1122334455667788$")
CLASSIC_SET = (["echo @@registers\\n", "info all-registers"],
               r"^sr0\s+<unavailable>$(?s:.*)^thrm3\s+0x")

# Board script, its defines, GDB's architecture, the program GDB loads (the
# P2020 guest finds its DUART where the CCSR block is placed), and registers
# shown after the load with what they must show.
BOARDS = [
    ("e500", [], "powerpc:e500", "e500/hello.elf", SPE_ACCUMULATOR),
    ("ppc750", [], "powerpc:750", "ppc750/mmu.elf", CLASSIC_SET),
    ("p2020", ["-D", "ccsr=0xE0000000"], "powerpc:e500", "p2020/hello.elf",
     SPE_ACCUMULATOR),
]

for board, defines, arch, image, (registers, shown) in BOARDS:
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
                     ["load"] + registers +
                     ["echo @@entry\\n", "p/x $pc", "stepi", "stepi",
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
    if not re.search(shown, sections.get("registers", ""), re.M):
        failures.append("%s: registers: no /%s/ in %s" % (board, shown, text))
    if "detached" not in sections.get("detach", ""):
        failures.append("%s: not detached: %s" % (board, text))
    if proc.returncode != 0:
        failures.append("%s: status %d after the detach: %r"
                        % (board, proc.returncode, out))

report(failures, home)
