#!/usr/bin/env python3
"""Debugs a guest on the LEON3 board with Debian's gdb-multiarch: the board
script serves GDB with -D gdb=PORT, gdb -batch drives a whole session
(breakpoints, registers, backtrace, stepping, finish, a watchpoint, detach)
and the answers are checked against the guest's own symbols.

    gdb_multiarch_test.py VORN BOARD_SCRIPT GUEST_ELF
"""
import re, shutil, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import free_port
from gdbsession import (clean_env, connect, gdb_or_skip, run_batch,
                        sections_of, start_board, symbol)

vorn, board, elf = sys.argv[1:4]
gdb = gdb_or_skip()


port = free_port()
env, home = clean_env()
proc = start_board(vorn, board, elf, port, env)

commands = connect(port) + [
    "echo @@entry\\n", "p/x $pc",
    "break main",
    "echo @@cont\\n", "continue",
    "echo @@regs\\n", "info registers pc npc sp",
    "echo @@bt\\n", "bt",
    "echo @@x\\n", "x/3i $pc",
    "echo @@stepi\\n", "stepi", "info registers pc npc",
    "break bump",
    "echo @@bt2\\n", "continue", "bt",
    "echo @@finish\\n", "finish",
    "delete",
    "echo @@g1\\n", "set var $g1 = 0x1234", "p/x $g1",
    "echo @@watch\\n", "watch counter",
    "continue",
    "echo @@detach\\n", "delete", "detach",
]
text = run_batch(gdb, elf, commands)
try:
    out, err = proc.communicate(timeout=60)
except subprocess.TimeoutExpired:
    proc.kill()
    out, err = proc.communicate()
    err += b"\n(vorn did not end after the detach)"
shutil.rmtree(home, ignore_errors=True)
board_out = out.decode(errors="replace")

sections = sections_of(text)

entry = symbol(gdb, elf, "_start")
main = symbol(gdb, elf, "main")
bump = symbol(gdb, elf, "bump")
counter = symbol(gdb, elf, "counter")
failures = []


def check(section, pattern, what):
    if not re.search(pattern, sections.get(section, ""), re.M):
        failures.append("%s: no /%s/ in %r" % (what, pattern,
                                               sections.get(section, "")))


def pc_of(section):
    found = re.search(r"^pc\s+0x([0-9a-f]+)", sections.get(section, ""), re.M)
    return int(found.group(1), 16) if found else None


def npc_of(section):
    found = re.search(r"^npc\s+0x([0-9a-f]+)", sections.get(section, ""), re.M)
    return int(found.group(1), 16) if found else None


check("entry", r"= 0x%x$" % entry, "stopped at the entry")
check("cont", r"Breakpoint 1, main \(\)", "breakpoint reported")
regs_pc = pc_of("regs")
if regs_pc is None or not main <= regs_pc < main + 16:
    failures.append("breakpoint pc %r is not at main 0x%x" % (regs_pc, main))
if npc_of("regs") != (regs_pc or 0) + 4:
    failures.append("npc %r does not follow pc %r" % (npc_of("regs"), regs_pc))
check("regs", r"^sp\s+0x40ff[0-9a-f]{4}", "stack pointer in the stack")
check("bt", r"^#0\s+main \(\) at .*gdbprog\.c:\d+", "backtrace names main")
check("x", r"^=> 0x%x <main\+\d+>:" % (regs_pc or 0), "x/3i at pc")
if len(re.findall(r"^\s*(=>\s*)?0x[0-9a-f]+ <main\+\d+>:", sections.get("x", ""),
                  re.M)) != 3:
    failures.append("x/3i does not show three instructions: %r"
                    % sections.get("x"))
step_pc, step_npc = pc_of("stepi"), npc_of("stepi")
if regs_pc is None or step_pc != regs_pc + 4 or step_npc != regs_pc + 8:
    failures.append("stepi: pc %r npc %r after %r" % (step_pc, step_npc,
                                                       regs_pc))
check("bt2", r"Breakpoint 2, bump \(step=3\)", "breakpoint in bump")
check("bt2", r"^#0\s+bump \(step=3\) at .*gdbprog\.c:\d+", "bt frame 0")
check("bt2", r"^#1\s+0x[0-9a-f]+ in main \(\) at .*gdbprog\.c:\d+",
      "bt frame 1 through the register window")
check("finish", r"main \(\) at .*gdbprog\.c:\d+", "finish back in main")
check("finish", r"Value returned is \$\d+ = 6", "finish return value")
check("g1", r"^\$\d+ = 0x1234$", "g1 written and read back")
check("watch", r"Hardware watchpoint \d+: counter", "watchpoint set")
check("watch", r"Old value = 3\s+New value = 7", "watchpoint reports values")
check("watch", r"bump \(step=4\)", "watchpoint stops in bump")
check("detach", r"\[Inferior 1 \(Remote target\) detached\]", "detached")
if "gdbprog done" not in board_out:
    failures.append("the program did not run on after detach: %r %r"
                    % (board_out, err))
board_err = err.decode(errors="replace")
if "warning" in board_out + board_err:
    failures.append("the board warned while GDB worked: %r %r"
                    % (board_out, board_err))
if "GDB Stopped!" not in board_out:
    failures.append("the board did not see the detach: %r" % board_out)
for f in failures:
    print("FAIL:", f)
if failures:
    print("---- gdb session ----\n" + text)
sys.exit(1 if failures else 0)
