#!/usr/bin/env python3
"""gdb-multiarch on the GR740 system of gr740.vorn -D irqamp=1 -D gdb=N
running the halt2 guest, its processors held at the entry until GDB
continues: processor 0 switches the others on and waits for its word at
0x410000, they reach the loop at "spin", and GDB's ^C stops them all
there. GDB sets the word and continues: processor 0 halts processor 2 through
the IRQ(A)MP's error mode register, a halt without error mode, and that
stops the continue: GDB is told that thread 3 stopped. A second continue
is told so again at once. Processor 2 is then the current thread, halted
in the loop at "spin".

    gdb_gr740_halt_test.py VORN GR740_SCRIPT HALT2_ELF GDBWIRE_DIR
"""
import re, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, board, elf, wire = sys.argv[1:5]
sys.path.insert(0, wire)
from gdbwire import free_port, wait_listening
from gdbsession import clean_env, connect, finish, gdb_or_skip, report, \
    run_session

gdb = gdb_or_skip()
env, home = clean_env()
failures = []

port = free_port()
proc = subprocess.Popen([vorn, "--no-color", "-D", "irqamp=1",
                         "-D", "elf=" + elf, "-D", "gdb=%d" % port, board],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.STDOUT, env=env)
if not wait_listening(port, proc):
    proc.kill()
    print("FAIL: vorn did not serve GDB: %r" % proc.communicate()[0].decode())
    sys.exit(1)

commands = connect(port) + [
    "echo @@interrupt\\n", "continue",
    "echo @@stopped\\n", "info threads",
    "set var *(unsigned *) 0x00410000 = 1",
    "echo @@halt\\n", "continue",
    "echo @@again\\n", "continue",
    "echo @@threads\\n", "info threads",
    "echo @@done\\n", "kill"]
sections, text = run_session(gdb, elf, commands, env)
expected = [
    ("interrupt", r"received signal SIGTRAP", "^C while the processors run"),
    ("stopped", r"^\s+3\s+Thread 3\s+0x[0-9a-f]+ in spin \(\)",
     "processor 2 in the loop before the halt"),
    ("halt", r"^Thread 3 received signal SIGTRAP", "stop of the halted "
     "processor"),
    ("again", r"^Thread 3 received signal SIGTRAP", "stop of it again"),
    ("threads", r"^\*\s+3\s+Thread 3\s+0x[0-9a-f]+ in spin \(\)", "thread 3 current, "
     "in the loop"),
    ("threads", r"^\s+4\s+Thread 4\s", "four threads"),
]
for section, pattern, label in expected:
    if not re.search(pattern, sections.get(section, ""), re.M):
        failures.append("%s: no /%s/ in %r" % (label, pattern,
                                                sections.get(section, "")))
finish(proc, "vorn", failures)
if failures:
    print(text)
report(failures, home)
