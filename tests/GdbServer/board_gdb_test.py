#!/usr/bin/env python3
"""gdb-multiarch on every SPARC board script served with -D gdb=PORT. With
-D elf= the processors stand at the image's entry when GDB attaches, all
of them as threads; a kill makes vorn fail (status 255) without running
the guest, a detach lets the guest run on to its normal end (status 0),
its output whole, the UART's last characters included, and none of it
before the detach. Without an image GDB loads the program itself and
continues it to its end, where processor 0 halts, then detaches.

    board_gdb_test.py VORN SYSCONFIG_DIR GUEST_DIR
"""
import os, re, subprocess, sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import free_port, wait_listening
from gdbsession import (board_test_setup, connect, finish, report, run_batch,
                        sections_of, symbol)

vorn, sysconfig, guests, gdb, env, home = board_test_setup()
failures = []

# Board script, processors, image and the output that ends it. lastchars
# halts before its UART has sent its line, gdbprog's start code does not
# wait for its last character either.
BOARDS = [
    ("gr740", 4, "leon4/lastchars.elf", b"last characters\r\n"),
    ("ngmp", 4, "leon4/lastchars.elf", b"last characters\r\n"),
    ("leon2", 1, "leon2/gdbprog.elf", b"gdbprog done\n"),
    ("ut700", 1, "leon3/gdbprog.elf", b"gdbprog done\n"),
    ("leon3", 1, "leon3/gdbprog.elf", b"gdbprog done\n"),
]

STOPPED = b"GDB Stopped!\n"


def serve(board, defines, commands, elf):
    """vorn on the board with -D gdb and the defines, GDB's commands run
    against it: the sections, the whole session and vorn's status and
    output, or None when vorn did not serve (a failure)."""
    port = free_port()
    args = [vorn, "--no-color"] + defines + ["-D", "gdb=%d" % port,
                                             os.path.join(sysconfig,
                                                          board + ".vorn")]
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    if not wait_listening(port, proc):
        proc.kill()
        failures.append("%s: vorn did not serve GDB: %r"
                        % (board, proc.communicate()[0].decode()))
        return None
    text = run_batch(gdb, elf, connect(port) + commands)
    out = finish(proc, board, failures)
    return sections_of(text), text, proc.returncode, out


def expect(board, what, cond, detail):
    if not cond:
        failures.append("%s: %s: %r" % (board, what, detail))


for board, cpus, image, last in BOARDS:
    elf = os.path.join(guests, image)
    entry = symbol(gdb, elf, "_start")

    # At the entry, every processor a thread there; then a detach.
    served = serve(board, ["-D", "elf=" + elf],
                   ["echo @@threads\\n", "info threads",
                    "echo @@pcs\\n", "thread apply all p/x $pc",
                    "echo @@detach\\n", "detach"], elf)
    if served:
        sections, text, status, out = served
        threads = re.findall(r"^\*?\s+\d+\s+Thread \d+", sections.get(
            "threads", ""), re.M)
        if cpus > 1:
            expect(board, "%d threads" % cpus, len(threads) == cpus, text)
        pcs = re.findall(r"^\$\d+ = (0x[0-9a-f]+)$", sections.get("pcs", ""),
                         re.M)
        expect(board, "every processor at the entry 0x%x" % entry,
               len(pcs) == cpus and all(int(pc, 16) == entry for pc in pcs),
               text)
        expect(board, "detached", "detached" in sections.get("detach", ""),
               text)
        expect(board, "status 0 after the detach", status == 0, out)
        before, _, after = out.partition(STOPPED)
        expect(board, "nothing printed before the detach",
               last.split(b" ")[0] not in before, out)
        expect(board, "the guest's whole output after the detach",
               last in after.replace(STOPPED, b""), out)

    # At the entry, killed: the guest never runs.
    served = serve(board, ["-D", "elf=" + elf],
                   ["echo @@kill\\n", "kill"], elf)
    if served:
        sections, text, status, out = served
        expect(board, "killed", "killed" in sections.get("kill", ""), text)
        expect(board, "status 255 after the kill", status == 255, out)
        expect(board, "no guest output after the kill",
               last.split(b" ")[0] not in out, out)

    # No image: GDB loads the program and runs it to its end.
    served = serve(board, [], ["load", "echo @@end\\n", "continue",
                               "echo @@detach\\n", "detach"], elf)
    if served:
        sections, text, status, out = served
        expect(board, "continue runs the loaded program to its end",
               re.search(r"received signal SIGTRAP", sections.get("end", ""))
               and re.search(r"\bta\s+0\b", sections.get("end", "")), text)
        expect(board, "status 0 after the detach", status == 0, out)
        expect(board, "the loaded program's output",
               last in out.replace(STOPPED, b""), out)

report(failures, home)
