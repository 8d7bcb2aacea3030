#!/usr/bin/env python3
"""Debugs the interrupts guest on the e500 board with Debian's
gdb-multiarch: the board script serves GDB with -D gdb=PORT; gdb -batch
(architecture powerpc:e500) reads r1, pc, msr, cr, lr, ctr and xer at a
breakpoint in main, writes and reads the upper halves of the GPRs
(GDB's registers 32-63) through ev5, steps one instruction and stops at the
entry of the system-call vector.

    gdb_e500_test.py VORN BOARD_SCRIPT GUEST_ELF

Skipped (77) without gdb-multiarch, the e500 plug-in or the board script."""
import os, re, shutil, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "GdbServer"))
from gdbwire import free_port
from gdbsession import (clean_env, connect, gdb_or_skip, run_batch,
                        sections_of, start_board, symbol)

vorn, board, elf = sys.argv[1:4]
plugin = os.path.join(os.path.dirname(vorn), "..", "lib", "libVORNE500.so")
for needed in (plugin, board):
    if not os.path.exists(needed):
        print("skipped: %s is not built" % needed)
        sys.exit(77)
gdb = gdb_or_skip()

port = free_port()
env, home = clean_env()
proc = start_board(vorn, board, elf, port, env, home)

setup = connect(port)
commands = setup[:-1] + ["set architecture powerpc:e500", setup[-1]] + [
    "echo @@entry\\n", "p/x $pc",
    "break main",
    "echo @@cont\\n", "continue",
    "echo @@regs\\n", "info registers r1 pc msr cr lr ctr xer",
    "echo @@upper\\n", "set var $ev5.uint64 = 0x123456789abcdef0",
    "p/x $r5", "p/x $ev5.uint64",
    "set var $r5 = 0x0badcafe", "p/x $ev5.uint64",
    "echo @@stepi\\n", "stepi", "p/x $pc",
    "break *(vectors + 0x800)",
    "echo @@vector\\n", "continue", "p/x $pc",
    "echo @@detach\\n", "delete", "detach",
]
text = run_batch(gdb, elf, commands)
# The guest spins at its end after the detach: the board runs on until
# it is stopped here.
proc.terminate()
try:
    out, err = proc.communicate(timeout=30)
except subprocess.TimeoutExpired:
    proc.kill()
    out, err = proc.communicate()
shutil.rmtree(home, ignore_errors=True)

sections = sections_of(text)
entry = symbol(gdb, elf, "_start")
main = symbol(gdb, elf, "main")
vectors = symbol(gdb, elf, "vectors")
stack_top = symbol(gdb, elf, "stack_top")
guest_done = symbol(gdb, elf, "guest_done")
failures = []


def check(section, pattern, what):
    if not re.search(pattern, sections.get(section, ""), re.M):
        failures.append("%s: no /%s/ in %r" % (what, pattern,
                                               sections.get(section, "")))


def value_of(section, name):
    found = re.search(r"^%s\s+0x([0-9a-f]+)" % name,
                      sections.get(section, ""), re.M)
    return int(found.group(1), 16) if found else None


check("entry", r"= 0x%x$" % entry, "stopped at the entry")
check("cont", r"Breakpoint 1, main \(\)", "breakpoint reported")
pc = value_of("regs", "pc")
if pc is None or not main <= pc < main + 32:
    failures.append("breakpoint pc %r is not in main 0x%x" % (pc, main))
sp = value_of("regs", "r1")
if sp is None or not stack_top - 16384 <= sp < stack_top:
    failures.append("r1 %r is not in the guest's stack below 0x%x"
                    % (sp, stack_top))
for reg in ("msr", "cr", "ctr", "xer"):
    if value_of("regs", reg) is None:
        failures.append("no %s in %r" % (reg, sections.get("regs")))
if value_of("regs", "lr") != guest_done:
    failures.append("lr %r is not the return address 0x%x of the call to main"
                    % (value_of("regs", "lr"), guest_done))
check("upper", r"^\$\d+ = 0x9abcdef0$", "the low half written through ev5")
check("upper", r"^\$\d+ = 0x123456789abcdef0$", "ev5 read back")
check("upper", r"^\$\d+ = 0x123456780badcafe$",
      "r5 written, its upper half kept")
check("stepi", r"^\$\d+ = 0x%x$" % ((pc or 0) + 4), "stepi")
check("vector", r"Breakpoint 2, (0x[0-9a-f]+ in )?vectors \(\)",
      "stopped at the vector")
check("vector", r"^\$\d+ = 0x%x$" % (vectors + 0x800),
      "pc at the system-call vector")
check("detach", r"\[Inferior 1 \(.*\) detached\]", "detached")
for f in failures:
    print("FAIL:", f)
if failures:
    print("---- gdb session ----\n" + text)
    print("---- board ----\n" + out.decode(errors="replace") +
          err.decode(errors="replace"))
sys.exit(1 if failures else 0)
