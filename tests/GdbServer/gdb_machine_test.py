#!/usr/bin/env python3
"""gdb-multiarch debugs the gdbprog guest on the LEON3 board with the
machine "machine0", served twice: by a GdbServer object that vorn creates
(gdb_machine.vorn with -D port=N, the scheduler running the board) and by
vorn-gdbserver --machine machine0. Each time GDB loads the guest itself,
stops at a breakpoint, shows a backtrace, steps, finishes, prints a
global, and after ^C (SIGINT to GDB) while the processor spins finds it
stopped in the loop; both also stop after a watched write. A GdbServer
object on a port in use is not created.

    gdb_machine_test.py VORN VORN_GDBSERVER BOARD_SCRIPT MACHINE_SCRIPT ELF
"""
import socket, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import free_port
from gdbsession import (check_sections, clean_env, connect,
                        expect_start_line, gdb_or_skip, gdbprog_commands,
                        gdbprog_expected, report, run_session, serve)

vorn, gdbserver, board, machine, elf = sys.argv[1:6]
gdb = gdb_or_skip()

SPIN = 0x40800000
env, home = clean_env()
failures = []


def session(port, what, watch=False):
    """With watch, a watchpoint on the global stops after its write."""
    commands = connect(port) + gdbprog_commands(backtrace=True)
    if watch:
        commands += ["watch counter", "echo @@watch\\n", "continue",
                     "delete"]
    commands += ["set var $pc = 0x%x" % SPIN,
                 "echo @@interrupt\\n", "continue",
                 "echo @@stopped\\n", "p/x $pc",
                 "detach"]
    sections, text = run_session(gdb, elf, commands, env)
    expected = gdbprog_expected(text, backtrace=True)
    if watch:
        expected.append(("watch", r"Old value = 3\s+New value = 7",
                         "watchpoint"))
    expected += [("interrupt", r"received signal SIGTRAP", "^C"),
                 ("stopped", r"^\$\d+ = 0x%x$" % SPIN, "stopped in the loop")]
    check_sections(failures, what, sections, text, expected)


port = free_port()
out = serve([vorn, "--no-color", "-D", "port=%d" % port, "-D", "board=" + board,
             machine], port, "GdbServer object", env, failures,
            lambda port, what: session(port, what, watch=True),
            running=True)
expect_start_line(failures, "GdbServer object", out, port)

# A port in use fails the creation with the system's error.
with socket.socket() as busy:
    busy.bind(("127.0.0.1", 0))
    busy.listen(1)
    port = busy.getsockname()[1]
    done = subprocess.run([vorn, "--no-color", "-D", "port=%d" % port,
                           "-D", "board=" + board, machine],
                          stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, env=env, timeout=60)
    text = done.stdout + done.stderr
    if done.returncode == 0 or \
            "GdbServer: cannot serve on port %d: bind: Address already in use" \
            % port not in text:
        failures.append("busy port: %d %r" % (done.returncode, text))

port = free_port()
serve([gdbserver, "--machine-file", machine, "--machine", "machine0",
       "--port", str(port)], port, "vorn-gdbserver --machine", env, failures,
      lambda port, what: session(port, what, watch=True))

report(failures, home)
