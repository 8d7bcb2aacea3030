#!/usr/bin/env python3
"""gdb-multiarch on the GR740 system of gr740.vorn -D gdb=N: processor 0
runs the spin guest's loop until GDB has loaded the smp guest itself. GDB
sees the four processors as threads 1 to 4, points each at the program's
entry, and continues: processor 0 switches the others on, and the first
of them to reach secondary() stops at the breakpoint there, reported as
its own thread with its own index as the argument. Two more continues stop
the other two there: processors in lockstep reach it in the same cycle,
and GDB's step of one processor over it lets no other run past it. A
fourth continue runs the guest to its end, where processor 0 halts: GDB
is told that its thread stopped there, and told again at once by a fifth.

    gdb_gr740_test.py VORN GR740_SCRIPT SMP_ELF SPIN_ELF GDBWIRE_DIR
"""
import re, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, board, elf, spin, wire = sys.argv[1:6]
sys.path.insert(0, wire)
from gdbwire import free_port, wait_listening
from gdbsession import (clean_env, connect, finish, gdb_or_skip, report,
                        sections_of)

gdb = gdb_or_skip()
env, home = clean_env()
failures = []

port = free_port()
proc = subprocess.Popen([vorn, "--no-color", "-D", "elf=" + spin,
                         "-D", "gdb=%d" % port, board],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.STDOUT, env=env)
if not wait_listening(port, proc):
    proc.kill()
    print("FAIL: vorn did not serve GDB: %r" % proc.communicate()[0].decode())
    sys.exit(1)

commands = connect(port) + ["echo @@threads\\n", "info threads",
                            "echo @@load\\n", "load"]
for thread in range(1, 5):
    commands += ["thread %d" % thread, "set var $pc = _start",
                 "set var $npc = _start + 4"]
commands += ["break secondary",
             "echo @@break\\n", "continue",
             "echo @@index\\n", "p index",
             "echo @@break2\\n", "continue",
             "echo @@break3\\n", "continue",
             "echo @@after\\n", "info threads",
             "delete",
             "echo @@end\\n", "continue",
             "echo @@again\\n", "continue",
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
    ("threads", r"^\s+4\s+Thread 4\s+0x00400000", "four threads in the loop"),
    ("load", r"^Start address 0x00000000", "loaded"),
    ("break", r"^Thread (\d) hit Breakpoint 1, secondary \(index=(\d)\)",
     "breakpoint"),
    ("after", r"^\s+1\s+Thread 1\s", "processor 0 still listed"),
    ("end", r"^Thread 1 received signal SIGTRAP", "stop at the guest's end"),
    ("end", r"^\d+\s+ta\s+0$", "processor 0 where it halted"),
    ("again", r"^Thread 1 received signal SIGTRAP",
     "stop of the halted target"),
]
for section, pattern, label in expected:
    if not re.search(pattern, sections.get(section, ""), re.M):
        failures.append("%s: no /%s/ in %r" % (label, pattern,
                                                sections.get(section, "")))
hits = [re.search(r"^Thread (\d) hit Breakpoint 1, secondary \(index=(\d)\)",
                  sections.get(name, ""), re.M)
        for name in ("break", "break2", "break3")]
hit = hits[0]
stopped = sorted(int(h.group(1)) for h in hits if h)
if stopped != [2, 3, 4]:
    failures.append("threads stopped at secondary: %r, not 2, 3 and 4 once "
                    "each" % stopped)
for h in hits[1:]:
    if h and int(h.group(1)) != int(h.group(2)) + 1:
        failures.append("thread %s stopped with the index %s" % h.groups())
if hit and int(hit.group(1)) != int(hit.group(2)) + 1:
    failures.append("thread %s stopped with the index %s of another "
                    "processor" % (hit.group(1), hit.group(2)))
if hit and not re.search(r"^\$\d+ = %s$" % hit.group(2),
                         sections.get("index", ""), re.M):
    failures.append("p index: %r" % sections.get("index", ""))

out = finish(proc, "vorn", failures).decode(errors="replace")

# The guest's last line: processor 0 ran main to its end before it halted.
if "ldstub 00002710" not in out:
    failures.append("the guest did not end: %r" % out)
if failures:
    print(text)
report(failures, home)
