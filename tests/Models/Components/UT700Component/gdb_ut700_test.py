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
continue.

    gdb_ut700_test.py VORN VORN_GDBSERVER UT700_SCRIPT ELF SPIN_ELF GDBWIRE_DIR
"""
import os, re, shutil, signal, subprocess, sys, tempfile, threading

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, gdbserver, board, elf, spin, wire = sys.argv[1:7]
sys.path.insert(0, wire)
from gdbwire import free_port, wait_listening

gdb = shutil.which("gdb-multiarch")
if gdb is None:
    print("gdb-multiarch is not installed: test skipped")
    sys.exit(77)

home = tempfile.mkdtemp()
env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
env["HOME"] = home
failures = []


def session(port):
    """The GDB session's output, in sections named by the echo lines."""
    commands = [
        "set confirm off", "set pagination off", "set width 0",
        "target remote 127.0.0.1:%d" % port,
        "echo @@load\\n", "load",
        "break bump",
        "echo @@break\\n", "continue",
        "echo @@stepi\\n", "stepi", "p/x $pc",
        "echo @@finish\\n", "finish",
        "echo @@print\\n", "p counter",
        "delete",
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
    args = [gdb, "-batch", "-nx"]
    for c in commands:
        args += ["-ex", c]
    args.append(elf)
    proc = subprocess.Popen(args, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env)
    text = ""
    # A continue that never stops prints nothing more: the timer ends it.
    timer = threading.Timer(90, proc.kill)
    timer.start()
    stopped = threading.Event()

    def interrupt():
        # A ^C that reaches GDB before its continue does is lost: it is sent
        # again until the target has stopped.
        while not stopped.wait(1 if not interrupt.sent else 5):
            interrupt.sent = True
            proc.send_signal(signal.SIGINT)
    interrupt.sent = False
    for line in proc.stdout:
        text += line
        if line.startswith("@@interrupt"):
            threading.Thread(target=interrupt, daemon=True).start()
        elif line.startswith("@@stopped"):
            stopped.set()
    stopped.set()
    timer.cancel()
    if proc.wait() == -signal.SIGKILL:
        text += "\n(gdb timed out)"
    sections, name = {}, "start"
    for line in text.splitlines():
        if line.startswith("@@"):
            name = line[2:]
            continue
        sections.setdefault(name, []).append(line)
    return {k: "\n".join(v) for k, v in sections.items()}, text


def check_session(what, sections, text):
    found = re.search(r"Breakpoint 1 at 0x([0-9a-f]+)", text)
    stop = int(found.group(1), 16) if found else 0
    found = re.search(r"^\$\d+ = (0x[0-9a-f]+)$", sections.get("bump", ""),
                      re.M)
    loop = int(found.group(1), 16) if found else -1
    expected = [
        ("load", r"^Start address 0x40000000", "loaded"),
        ("break", r"Breakpoint 1, bump \(step=3\)", "breakpoint"),
        ("stepi", r"^\$\d+ = 0x%x$" % (stop + 4), "stepi"),
        ("finish", r"Value returned is \$\d+ = 6", "finish"),
        ("print", r"^\$\d+ = 3$", "print"),
        ("interrupt", r"received signal SIGTRAP", "^C"),
        ("stopped", r"^\$\d+ = 0x(%x|%x)$" % (loop, loop + 4),
         "stopped in the loop"),
        ("end", r"received signal SIGTRAP", "stop at the guest's end"),
        ("end", r"^\d+\s+ta\s+0$", "stopped where it halted"),
        ("again", r"received signal SIGTRAP", "stop of the halted target"),
    ]
    before = len(failures)
    for section, pattern, label in expected:
        if not re.search(pattern, sections.get(section, ""), re.M):
            failures.append("%s: %s: no /%s/ in %r" % (
                what, label, pattern, sections.get(section, "")))
    if len(failures) > before:
        print("---- %s session ----\n%s" % (what, text))


def finish(proc, what):
    """The program's output once it ended (stopped with SIGINT if need be)."""
    for wait in (10, 20):
        try:
            return proc.communicate(timeout=wait)[0]
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGINT)
    proc.kill()
    failures.append("%s: the program did not end" % what)
    return proc.communicate()[0]


def serve(args, port, what):
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    if not wait_listening(port, proc):
        proc.kill()
        failures.append("%s did not serve GDB: %r"
                        % (what, proc.communicate()[0].decode()))
        return None
    sections, text = session(port)
    check_session(what, sections, text)
    out = finish(proc, what).decode(errors="replace")
    # Served by a machine, time stops with the halt: the UART may still
    # hold the line's last characters.
    if "gdbprog do" not in out:
        failures.append("%s: the guest did not end: %r" % (what, out))
    return out


port = free_port()
out = serve([vorn, "--no-color", "-D", "elf=" + spin, "-D", "gdb=%d" % port,
             board], port,
            "GdbServer object")
if out is not None and \
        "GDB server started in background on port %d." % port not in out:
    failures.append("GdbServer object: no start line: %r" % out)

port = free_port()
serve([gdbserver, "--machine-file", board, "--machine", "machine0",
       "--port", str(port)], port, "vorn-gdbserver --machine")

shutil.rmtree(home, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
