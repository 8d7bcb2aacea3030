#!/usr/bin/env python3
"""Debugs the mmu guest on the 750 board with Debian's gdb-multiarch: the
board script serves GDB with -D gdb=PORT; gdb -batch (architecture
powerpc:750) reads r1, pc, msr, cr, lr, ctr and xer at a breakpoint in
main, writes and reads a floating-point register (8 bytes, GDB's registers
32-63), steps one instruction and stops at the system-call vector the
program installs at 0xC00.

    gdb_ppc750_test.py VORN BOARD_SCRIPT GUEST_ELF

Skipped (77) without gdb-multiarch, the 750 plug-in or the board script."""
import os, re, shutil, subprocess, sys, time

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "GdbServer"))
from gdbwire import free_port, listening
from gdbsession import clean_env, connect, gdb_or_skip, sections_of, symbol

vorn, board, elf = sys.argv[1:4]
plugin = os.path.join(os.path.dirname(vorn), "..", "lib", "libVORNPPC750.so")
for needed in (plugin, board):
    if not os.path.exists(needed):
        print("skipped: %s is not built" % needed)
        sys.exit(77)
gdb = gdb_or_skip()

port = free_port()
env, home = clean_env()
proc = subprocess.Popen([vorn, "--no-color", "-D", "elf=" + elf,
                         "-D", "gdb=%d" % port, board],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, env=env)
deadline = time.time() + 30
while time.time() < deadline and not listening(port) and proc.poll() is None:
    time.sleep(0.05)
if not listening(port):
    proc.kill()
    out, err = proc.communicate()
    shutil.rmtree(home, ignore_errors=True)
    sys.exit("the board did not serve GDB: %r %r" % (out, err))

setup = connect(port)
commands = setup[:-1] + ["set architecture powerpc:750", setup[-1]] + [
    "echo @@entry\\n", "p/x $pc",
    "break main",
    "echo @@cont\\n", "continue",
    "echo @@regs\\n", "info registers r1 pc msr cr lr ctr xer",
    "echo @@fpr\\n", "set var $f5 = 1.5", "p $f5", "p/x $fpscr",
    "echo @@stepi\\n", "stepi", "p/x $pc",
    "break *0xc00",
    "echo @@vector\\n", "continue", "p/x $pc",
    "echo @@detach\\n", "delete", "detach",
]
args = [gdb, "-batch", "-nx"]
for c in commands:
    args += ["-ex", c]
args.append(elf)
try:
    session = subprocess.run(args, capture_output=True, text=True, timeout=120)
    text = session.stdout + session.stderr
except subprocess.TimeoutExpired as e:
    text = "gdb timed out: %r" % (e.stdout,)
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
if pc is None or not main <= pc < main + 64:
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
check("fpr", r"^\$\d+ = 1\.5$", "f5 written and read back")
check("fpr", r"^\$\d+ = 0x0$", "fpscr")
check("stepi", r"^\$\d+ = 0x%x$" % ((pc or 0) + 4), "stepi")
check("vector", r"Breakpoint 2, 0x0*c00 in \?\? \(\)", "stopped at the vector")
check("vector", r"^\$\d+ = 0xc00$", "pc at the system-call vector")
check("detach", r"\[Inferior 1 \(.*\) detached\]", "detached")
for f in failures:
    print("FAIL:", f)
if failures:
    print("---- gdb session ----\n" + text)
    print("---- board ----\n" + out.decode(errors="replace") +
          err.decode(errors="replace"))
sys.exit(1 if failures else 0)
