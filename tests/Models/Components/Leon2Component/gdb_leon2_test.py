#!/usr/bin/env python3
"""gdb-multiarch debugs the gdbprog guest on the LEON2 system, served by
the GdbServer object of leon2.vorn -D gdb=N (the scheduler running the
system, the processor in the loop of the spin guest until GDB loads its
program). GDB loads the guest itself, stops at a breakpoint, steps one
instruction, finishes, prints a global, then writes a loop of its own
("ba ." at 0x40700000), continues into it and after ^C (SIGINT to GDB)
finds the processor stopped there.

    gdb_leon2_test.py VORN LEON2_SCRIPT ELF SPIN_ELF GDBWIRE_DIR
"""
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, board, elf, spin, wire = sys.argv[1:6]
sys.path.insert(0, wire)
from gdbwire import free_port
from gdbsession import (check_sections, clean_env, connect,
                        expect_start_line, gdb_or_skip, gdbprog_commands,
                        gdbprog_expected, report, run_session, serve)

gdb = gdb_or_skip()
SPIN = 0x40700000
env, home = clean_env()
failures = []


def session(port, what):
    commands = connect(port) + gdbprog_commands() + [
        "set var *(unsigned *)0x%x = 0x10800000" % SPIN,
        "set var *(unsigned *)0x%x = 0x01000000" % (SPIN + 4),
        "set var $pc = 0x%x" % SPIN,
        "set var $npc = 0x%x" % (SPIN + 4),
        "echo @@interrupt\\n", "continue",
        "echo @@stopped\\n", "p/x $pc",
        "detach",
    ]
    sections, text = run_session(gdb, elf, commands, env)
    check_sections(failures, what, sections, text, gdbprog_expected(text) + [
        ("interrupt", r"received signal SIGTRAP", "^C"),
        ("stopped", r"^\$\d+ = 0x%x$" % SPIN, "stopped in the loop"),
    ])


port = free_port()
out = serve([vorn, "--no-color", "-D", "elf=" + spin, "-D", "gdb=%d" % port,
             board], port, "GdbServer object", env, failures, session,
            running=True)
expect_start_line(failures, "GdbServer object", out, port)

report(failures, home)
