#!/usr/bin/env python3
"""gdb-multiarch on the GR740 system of gr740.vorn -D irqamp=1 -D gdb=N
running the halt2 guest: processor 0 switches the others on and waits for
its word at 0x410000. GDB sets it and continues: processor 0 halts processor 2 through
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
    sections_of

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
    "set var *(unsigned *) 0x00410000 = 1",
    "echo @@halt\\n", "continue",
    "echo @@again\\n", "continue",
    "echo @@threads\\n", "info threads",
    "echo @@done\\n", "kill"]
args = [gdb, "-batch", "-nx"]
for c in commands:
    args += ["-ex", c]
args.append(elf)
try:
    text = subprocess.run(args, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, env=env,
                          timeout=90).stdout
except subprocess.TimeoutExpired as e:
    text = (e.stdout or b"").decode(errors="replace") + "\n(gdb timed out)"

sections = sections_of(text)
expected = [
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
