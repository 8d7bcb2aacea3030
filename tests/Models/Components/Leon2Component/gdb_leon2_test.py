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
import os, re, shutil, signal, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, board, elf, spin, wire = sys.argv[1:6]
sys.path.insert(0, wire)
from gdbwire import free_port, wait_listening

gdb = shutil.which("gdb-multiarch")
if gdb is None:
    print("gdb-multiarch is not installed: test skipped")
    sys.exit(77)

SPIN = 0x40700000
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
        "set var *(unsigned *)0x%x = 0x10800000" % SPIN,
        "set var *(unsigned *)0x%x = 0x01000000" % (SPIN + 4),
        "set var $pc = 0x%x" % SPIN,
        "set var $npc = 0x%x" % (SPIN + 4),
        "echo @@interrupt\\n", "continue",
        "echo @@stopped\\n", "p/x $pc",
        "detach",
    ]
    args = [gdb, "-batch", "-nx"]
    for c in commands:
        args += ["-ex", c]
    args.append(elf)
    proc = subprocess.Popen(args, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env)
    text = ""
    deadline = time.time() + 90
    for line in proc.stdout:
        text += line
        if line.startswith("@@interrupt"):
            time.sleep(1)  # long enough for the continue to reach the target
            proc.send_signal(signal.SIGINT)
        if time.time() > deadline:
            proc.kill()
            text += "\n(gdb timed out)"
            break
    proc.wait()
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
    expected = [
        ("load", r"^Start address 0x40000000", "loaded"),
        ("break", r"Breakpoint 1, bump \(step=3\)", "breakpoint"),
        ("stepi", r"^\$\d+ = 0x%x$" % (stop + 4), "stepi"),
        ("finish", r"Value returned is \$\d+ = 6", "finish"),
        ("print", r"^\$\d+ = 3$", "print"),
        ("interrupt", r"received signal SIGTRAP", "^C"),
        ("stopped", r"^\$\d+ = 0x%x$" % SPIN, "stopped in the loop"),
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
    return finish(proc, what).decode(errors="replace")


port = free_port()
out = serve([vorn, "--no-color", "-D", "elf=" + spin, "-D", "gdb=%d" % port,
             board], port,
            "GdbServer object")
if out is not None and \
        "GDB server started in background on port %d." % port not in out:
    failures.append("GdbServer object: no start line: %r" % out)

shutil.rmtree(home, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
