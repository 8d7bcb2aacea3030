#!/usr/bin/env python3
"""How a run on the board scripts ends. ^C ends a guest that never
ends with status 130 on every SPARC board, and so does ^C while the board
waits for GDB; -D time= ends it after that much simulated time with
status 0; without an image every script that boots one of -D elf= says so
in one line and runs nothing.

SIGINT is sent only once the program catches it (SigCgt in its /proc
status), that is once the run or the wait for GDB has begun: sent
earlier it would end the program before the board has run at all.

    board_end_test.py VORN SYSCONFIG_DIR GUEST_DIR GDBWIRE_DIR
"""
import os, re, shutil, signal, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
vorn, sysconfig, guests, wire = sys.argv[1:5]
sys.path.insert(0, wire)
from gdbwire import free_port

# Board script, its processor 0 and its guest that never ends.
BOARDS = [
    ("leon3", "cpu0", "leon3/forever.elf"),
    ("leon3-spw", "cpu0", "leon3/forever.elf"),
    ("ut700", "ut700-cpu0", "leon3/forever.elf"),
    ("gr740", "gr740-cpu0", "leon4/forever.elf"),
    ("ngmp", "ngmp-cpu0", "leon4/forever.elf"),
    ("leon2", "leon2-cpu", "leon2/forever.elf"),
    ("erc32", "erc32-cpu", "erc32/forever.elf"),
]
# Board scripts that serve GDB with -D gdb=.
GDB_BOARDS = ["leon3", "ut700", "gr740", "ngmp", "leon2", "erc32"]
# Every board script that boots an image of -D elf= alone.
IMAGE_BOARDS = [b for b, _, _ in BOARDS] + ["leon3-pci", "leon3-ti", "e500",
                                           "ppc750", "p2020"]

home = tempfile.mkdtemp()
env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
env["HOME"] = home
failures = []
SIGINT_BIT = 1 << (signal.SIGINT - 1)


def script(board):
    return os.path.join(sysconfig, board + ".vorn")


def start(args):
    return subprocess.Popen([vorn, "--no-color"] + args,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env)


def catches_sigint(proc):
    try:
        with open("/proc/%d/status" % proc.pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & SIGINT_BIT != 0
    except OSError:
        pass
    return False


def interrupt(what, proc, seconds=60):
    """Sends SIGINT once the program catches it; the output once it ended
    with status 130, or None (a failure) when it ended before, did not end
    or ended otherwise."""
    deadline = time.time() + seconds
    while proc.poll() is None and not catches_sigint(proc):
        if time.time() > deadline:
            break
        time.sleep(0.01)
    if proc.poll() is not None or not catches_sigint(proc):
        proc.kill()
        failures.append("%s: no run to interrupt: %r"
                        % (what, proc.communicate()[0].decode()))
        return None
    proc.send_signal(signal.SIGINT)
    try:
        out = proc.communicate(timeout=seconds)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        failures.append("%s: ^C did not end the run: %r"
                        % (what, proc.communicate()[0].decode()))
        return None
    if proc.returncode != 130:
        failures.append("%s: status %r, not 130: %r"
                        % (what, proc.returncode, out))
        return None
    return out


def run(what, args, seconds=120):
    proc = start(args)
    try:
        out = proc.communicate(timeout=seconds)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        out = proc.communicate()[0].decode(errors="replace")
        failures.append("%s: did not end: %r" % (what, out))
    return proc.returncode, out


def notice(board):
    return ("%s.vorn: no image given (-D elf=FILE): the board is built and "
            "nothing runs" % board)


for board, cpu, image in BOARDS:
    elf = os.path.join(guests, image)
    what = "%s ^C" % board
    out = interrupt(what, start(["-D", "elf=" + elf, script(board)]))
    if out is not None:
        if not re.search(r"^stopped at simulated time [0-9.e+-]+ s$", out,
                         re.M):
            failures.append("%s: no stop line: %r" % (what, out))
        # The error lines of a failing script stay away too.
        if "error: " in out.replace("error: Could not open", ""):
            failures.append("%s: an error after ^C: %r" % (what, out))

    what = "%s -D time=0.05" % board
    status, out = run(what, ["-D", "elf=" + elf, "-D", "time=0.05",
                             script(board), "--run-command-string",
                             "time obj=%s" % cpu])
    if status != 0:
        failures.append("%s: status %r: %r" % (what, status, out))
    if not re.search(r"^%s: time = 0\.05 s" % cpu, out, re.M):
        failures.append("%s: not 0.05 simulated seconds: %r" % (what, out))
    if "counting for ever" not in out:
        failures.append("%s: the guest did not run: %r" % (what, out))
    if notice(board) in out:
        failures.append("%s: the no-image line with an image: %r"
                        % (what, out))

for board in GDB_BOARDS:
    interrupt("%s ^C while waiting for GDB" % board,
              start(["-D", "gdb=%d" % free_port(), script(board)]))

for board in IMAGE_BOARDS:
    what = "%s with -D elff=" % board
    status, out = run(what, ["-D", "elff=x.elf", script(board)])
    if status != 0:
        failures.append("%s: status %r: %r" % (what, status, out))
    lines = [l for l in out.splitlines() if "nothing runs" in l]
    if lines != [notice(board)]:
        failures.append("%s: not one line %r: %r" % (what, notice(board),
                                                      out))

shutil.rmtree(home, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
