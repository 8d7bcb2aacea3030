#!/usr/bin/env python3
"""Debugs a PowerPC guest on its board with Debian's gdb-multiarch: the
board script serves GDB with -D gdb=PORT; gdb -batch reads r1, pc, msr, cr,
lr, ctr and xer at a breakpoint in main, tries the processor's own
registers, steps one instruction and stops at the entry of the system-call
vector:

    gdb_test.py CPU VORN BOARD_SCRIPT GUEST_ELF

CPU e500 debugs the interrupts guest (architecture powerpc:e500): it writes
and reads the upper halves of the GPRs (GDB's registers 32-63) through ev5
and stops at the vector IVOR8 points at (vectors + 0x800). CPU 750 debugs
the mmu guest (powerpc:750): it writes and reads a floating-point register
(8 bytes, GDB's registers 32-63) and stops at the system-call vector the
program installs at 0xC00.

Skipped (77) without gdb-multiarch, the processor's plug-in or the board
script."""
import os, re, shutil, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "GdbServer"))
from gdbwire import free_port
from gdbsession import (clean_env, connect, gdb_or_skip, run_batch,
                        sections_of, start_board, symbol)

# Per processor: its plug-in, GDB's architecture, how far past main the
# breakpoint may stop, the commands on its own registers (section "own")
# and what they must print, and the system-call vector's breakpoint, the
# stop it reports and its address from the image's symbols.
CPUS = {
    "e500": dict(
        plugin="libVORNE500.so", architecture="powerpc:e500", main_span=32,
        own=["set var $ev5.uint64 = 0x123456789abcdef0",
             "p/x $r5", "p/x $ev5.uint64",
             "set var $r5 = 0x0badcafe", "p/x $ev5.uint64"],
        own_checks=[
            (r"^\$\d+ = 0x9abcdef0$", "the low half written through ev5"),
            (r"^\$\d+ = 0x123456789abcdef0$", "ev5 read back"),
            (r"^\$\d+ = 0x123456780badcafe$",
             "r5 written, its upper half kept")],
        vector_break="break *(vectors + 0x800)",
        vector_stop=r"Breakpoint 2, (0x[0-9a-f]+ in )?vectors \(\)",
        vector=lambda gdb, elf: symbol(gdb, elf, "vectors") + 0x800),
    "750": dict(
        plugin="libVORNPPC750.so", architecture="powerpc:750", main_span=64,
        own=["set var $f5 = 1.5", "p $f5", "p/x $fpscr"],
        own_checks=[(r"^\$\d+ = 1\.5$", "f5 written and read back"),
                    (r"^\$\d+ = 0x0$", "fpscr")],
        vector_break="break *0xc00",
        vector_stop=r"Breakpoint 2, 0x0*c00 in \?\? \(\)",
        vector=lambda gdb, elf: 0xc00),
}

cpu, vorn, board, elf = sys.argv[1:5]
cpu = CPUS[cpu]
plugin = os.path.join(os.path.dirname(vorn), "..", "lib", cpu["plugin"])
for needed in (plugin, board):
    if not os.path.exists(needed):
        print("skipped: %s is not built" % needed)
        sys.exit(77)
gdb = gdb_or_skip()

port = free_port()
env, home = clean_env()
proc = start_board(vorn, board, elf, port, env, home)

setup = connect(port)
commands = setup[:-1] + ["set architecture " + cpu["architecture"],
                         setup[-1]] + [
    "echo @@entry\\n", "p/x $pc",
    "break main",
    "echo @@cont\\n", "continue",
    "echo @@regs\\n", "info registers r1 pc msr cr lr ctr xer",
    "echo @@own\\n"] + cpu["own"] + [
    "echo @@stepi\\n", "stepi", "p/x $pc",
    cpu["vector_break"],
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
vector = cpu["vector"](gdb, elf)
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
if pc is None or not main <= pc < main + cpu["main_span"]:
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
for pattern, what in cpu["own_checks"]:
    check("own", pattern, what)
check("stepi", r"^\$\d+ = 0x%x$" % ((pc or 0) + 4), "stepi")
check("vector", cpu["vector_stop"], "stopped at the vector")
check("vector", r"^\$\d+ = 0x%x$" % vector, "pc at the system-call vector")
check("detach", r"\[Inferior 1 \(.*\) detached\]", "detached")
for f in failures:
    print("FAIL:", f)
if failures:
    print("---- gdb session ----\n" + text)
    print("---- board ----\n" + out.decode(errors="replace") +
          err.decode(errors="replace"))
sys.exit(1 if failures else 0)
