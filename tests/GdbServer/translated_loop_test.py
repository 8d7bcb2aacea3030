#!/usr/bin/env python3
"""Breakpoints and watchpoints in a loop that already runs as host code:
the LEON3 board serves GDB for the hot-loop guest, which runs until it is
interrupted; a breakpoint set then inside the loop stops at its
instruction on every iteration, and a watchpoint on the word the loop
stores stops after the store of every iteration. The same session with the
interpreter alone must give the same stops and registers.

    translated_loop_test.py VORN BOARD_SCRIPT SESSION_SCRIPT HOTLOOP_ELF
"""
import os, re, shutil, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import Client, frame, free_port, wait_listening

vorn, board, script, elf = sys.argv[1:5]
START, LAGGING, STORE, LAST, DONE = (0x40000000, 0x40000034, 0x40000038,
                                     0x40001000, 0x40001004)
failures = []
home = tempfile.mkdtemp()
env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
env["HOME"] = home


def request(gdb, packet):
    gdb.sock.sendall(frame(packet))
    got = gdb.read_reply()
    return got[1] if got else None


def registers(gdb):
    """g1, g2, pc and npc from the g packet."""
    text = request(gdb, b"g")
    if not text or len(text) < 70 * 8:
        failures.append("g: %r" % text)
        return None
    word = lambda n: int(text[n * 8:n * 8 + 8], 16)
    return {"g1": word(1), "g2": word(2), "pc": word(68), "npc": word(69)}


def stop(gdb, what):
    """Continues to the next stop: its reply and the registers there."""
    reply = request(gdb, b"c")
    if not reply or reply[:1] not in (b"S", b"T"):
        failures.append("%s: the guest did not stop: %r" % (what, reply))
        return reply, None
    return reply, registers(gdb)


def session(interpreter):
    """The stops of one session, as (reply, registers) pairs; a connection
    lost on the way is a failure that shows what vorn printed."""
    children = []
    try:
        return serve(interpreter, children)
    except OSError as error:
        out = b""
        for proc in children:
            proc.kill()
            out += proc.communicate()[0]
        failures.append("%s: %s; vorn printed %r"
                        % ("interpreter" if interpreter else "translated",
                           error, out.decode(errors="replace")))
        return []


def serve(interpreter, children):
    """session's work; the vorn it starts goes into children."""
    port = free_port()
    args = [vorn, "--no-color", "-D", "image=" + elf, "-D", "gdbport=%d" % port]
    if interpreter:
        args += ["-D", "interpreter=1"]
    proc = subprocess.Popen(args + [board, script], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    children.append(proc)
    stops = []
    mode = "interpreter" if interpreter else "translated"
    if not wait_listening(port, proc):
        proc.kill()
        failures.append("%s: vorn did not serve GDB: %r"
                        % (mode, proc.communicate()[0].decode()))
        return stops
    gdb = Client(port, failures)
    gdb.expect(b"?", b"S05")
    # Long enough for the loop to be translated and to run as host code.
    gdb.sock.sendall(frame(b"c"))
    time.sleep(0.5)
    gdb.sock.sendall(b"\x03")
    got = gdb.read_reply()
    interrupted = registers(gdb)
    if not got or got[1][:1] not in (b"S", b"T") or not interrupted:
        failures.append("%s: interrupt: %r" % (mode, got))
        gdb.close()
        proc.kill()
        proc.communicate()
        return stops
    if not START <= interrupted["pc"] < STORE + 20:
        failures.append("%s: interrupted outside the loop: %r"
                        % (mode, interrupted))
    if interrupted["g2"] < 1000:
        failures.append("%s: the loop ran only %d times before the "
                        "interrupt" % (mode, interrupted["g2"]))
    gdb.expect(b"Z0,%x,4" % LAGGING, b"OK")
    previous = interrupted
    for n in range(3):
        reply, regs = stop(gdb, "%s: breakpoint %d" % (mode, n))
        if not regs:
            break
        if regs["pc"] != LAGGING or regs["g1"] != regs["g2"] + 1:
            failures.append("%s: breakpoint %d stopped at %r"
                            % (mode, n, regs))
        # The first stop comes within one iteration, the others after one.
        elif n and regs["g1"] != previous["g1"] + 1:
            failures.append("%s: breakpoint %d skipped iterations: %r after "
                            "%r" % (mode, n, regs, previous))
        stops.append((reply, {k: v - interrupted["g2"] if k[0] == "g" else v
                              for k, v in regs.items()}))
        previous = regs
    gdb.expect(b"z0,%x,4" % LAGGING, b"OK")
    gdb.expect(b"Z2,%x,4" % LAST, b"OK")
    for n in range(2):
        reply, regs = stop(gdb, "%s: watchpoint %d" % (mode, n))
        if not regs:
            break
        # The store of the iteration the breakpoint stopped in comes
        # first; the stop is at the instruction after the store.
        last = request(gdb, b"m%x,4" % LAST)
        if regs["g1"] != previous["g1"] + (1 if n else 0) or \
                regs["pc"] != STORE + 4 or last != b"%08x" % regs["g1"]:
            failures.append("%s: watchpoint %d stopped at %r, last %r"
                            % (mode, n, regs, last))
        stops.append((reply, {k: v - interrupted["g2"] if k[0] == "g" else v
                              for k, v in regs.items()}))
        previous = regs
    gdb.expect(b"z2,%x,4" % LAST, b"OK")
    # The guest ends after the detach, and the session script lists the
    # processor's counters.
    gdb.expect(b"M%x,4:00000001" % DONE, b"OK")
    gdb.expect(b"D", b"OK")
    gdb.close()
    try:
        out = proc.communicate(timeout=30)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        out = proc.communicate()[0].decode(errors="replace")
        failures.append("%s: vorn did not end after the detach" % mode)
    trampolines = re.search(r"executed-trampolines: (\d+)", out)
    if not trampolines:
        failures.append("%s: no counters after the detach: %r" % (mode, out))
    elif (int(trampolines.group(1)) > 0) == interpreter:
        failures.append("%s: %s translated code entered: %r"
                        % (mode, trampolines.group(1), out))
    return stops


translated = session(False)
interpreted = session(True)
if translated != interpreted:
    failures.append("the stops differ with translation on:\n  %r\n  %r"
                    % (translated, interpreted))
shutil.rmtree(home, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
