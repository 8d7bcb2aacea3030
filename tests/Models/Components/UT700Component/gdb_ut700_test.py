#!/usr/bin/env python3
"""gdb-multiarch debugs the gdbprog guest on the UT700 system, served
twice: by the GdbServer object of ut700.vorn -D gdb=N (the scheduler
running the system, the processor in the loop of the spin guest, which
stands where GDB loads its program, so that the load writes over code the
processor has run) and by vorn-gdbserver --machine-file ut700.vorn
--machine machine0. Each time GDB loads the guest itself, stops at a
breakpoint, steps one instruction, finishes, prints a global, then writes
a loop of its own ("ba .") over the first instruction of bump, which has
run once and which main calls again, continues into it and after ^C
(SIGINT to GDB) finds the processor stopped there (on the branch or its
delay slot). With bump's code put back and the processor sent into bump
again, a continue runs the guest to its end, where the processor halts:
GDB is told the target stopped, and told again at once by one more
continue. A second session of each sets an access, a write and a read
watchpoint on the global in turn: each stops once, in bump, after the
access, with GDB's report of the watchpoint and the value.

    gdb_ut700_test.py VORN VORN_GDBSERVER UT700_SCRIPT ELF SPIN_ELF GDBWIRE_DIR
"""
import re, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, gdbserver, board, elf, spin, wire = sys.argv[1:7]
sys.path.insert(0, wire)
from gdbwire import free_port
from gdbsession import (check_sections, clean_env, connect,
                        expect_start_line, gdb_or_skip, gdbprog_commands,
                        gdbprog_expected, report, run_session, serve)

gdb = gdb_or_skip()
env, home = clean_env()
failures = []


def session(port, what):
    commands = connect(port) + gdbprog_commands() + [
        "echo @@bump\\n", "p/x (unsigned)&bump",
        "set var $bump0 = *(unsigned *)&bump",
        "set var $bump1 = *((unsigned *)&bump + 1)",
        "set var *(unsigned *)&bump = 0x10800000",
        "set var *((unsigned *)&bump + 1) = 0x01000000",
        "echo @@interrupt\\n", "continue",
        "echo @@stopped\\n", "p/x $pc",
        "set var *(unsigned *)&bump = $bump0",
        "set var *((unsigned *)&bump + 1) = $bump1",
        "set var $pc = bump", "set var $npc = bump + 4",
        "echo @@end\\n", "continue",
        "echo @@again\\n", "continue",
        "detach",
    ]
    sections, text = run_session(gdb, elf, commands, env)
    found = re.search(r"^\$\d+ = (0x[0-9a-f]+)$", sections.get("bump", ""),
                      re.M)
    loop = int(found.group(1), 16) if found else -1
    check_sections(failures, what, sections, text, gdbprog_expected(text) + [
        ("interrupt", r"received signal SIGTRAP", "^C"),
        ("stopped", r"^\$\d+ = 0x(%x|%x)$" % (loop, loop + 4),
         "stopped in the loop"),
        ("end", r"received signal SIGTRAP", "stop at the guest's end"),
        ("end", r"^\d+\s+ta\s+0$", "stopped where it halted"),
        ("again", r"received signal SIGTRAP", "stop of the halted target"),
    ])


# Kind, the stop GDB reports, in order of the accesses in bump(4): the
# read of counter, its write, the read of the result.
WATCHES = [
    ("awatch", r"Hardware access \(read/write\) watchpoint \d+: counter\s+"
               r"Value = 3$"),
    ("watch", r"Hardware watchpoint \d+: counter\s+Old value = 3\s+"
              r"New value = 7$"),
    ("rwatch", r"Hardware read watchpoint \d+: counter\s+Value = 7$"),
]


def watch_session(port, what):
    commands = connect(port) + gdbprog_commands()
    for kind, _ in WATCHES:
        commands += [kind + " counter", "echo @@%s\\n" % kind, "continue",
                     "p/x $pc", "delete"]
    commands += ["echo @@end\\n", "continue", "detach"]
    sections, text = run_session(gdb, elf, commands, env)
    expected = gdbprog_expected(text)
    for kind, stop in WATCHES:
        expected += [(kind, stop, kind + " stop"),
                     (kind, r"bump \(step=4\)", kind + " in bump")]
    expected.append(("end", r"received signal SIGTRAP",
                     "stop at the guest's end"))
    check_sections(failures, what, sections, text, expected)
    for kind, _ in WATCHES:
        # Each stop shows the value once ("Value =" or "Old value =").
        hits = len(re.findall(r"^(Old value|Value) = ",
                              sections.get(kind, ""), re.M))
        if hits != 1:
            failures.append("%s: %s stopped %d times: %r"
                            % (what, kind, hits, sections.get(kind, "")))


def guest_ended(what, out):
    # Served by a machine, time stops with the halt: the UART may still
    # hold the line's last characters.
    if out is not None and "gdbprog do" not in out:
        failures.append("%s: the guest did not end: %r" % (what, out))


port = free_port()
out = serve([vorn, "--no-color", "-D", "elf=" + spin, "-D", "gdb=%d" % port,
             board], port, "GdbServer object", env, failures, session)
expect_start_line(failures, "GdbServer object", out, port)
guest_ended("GdbServer object", out)

port = free_port()
out = serve([gdbserver, "--machine-file", board, "--machine", "machine0",
             "--port", str(port)], port, "vorn-gdbserver --machine", env,
            failures, session)
guest_ended("vorn-gdbserver --machine", out)

port = free_port()
out = serve([vorn, "--no-color", "-D", "elf=" + spin, "-D", "gdb=%d" % port,
             board], port, "GdbServer object, watchpoints", env, failures,
            watch_session)
guest_ended("GdbServer object, watchpoints", out)

port = free_port()
out = serve([gdbserver, "--machine-file", board, "--machine", "machine0",
             "--port", str(port)], port, "vorn-gdbserver --machine, watchpoints",
            env, failures, watch_session)
guest_ended("vorn-gdbserver --machine, watchpoints", out)

report(failures, home)
