"""What the gdb-multiarch end-to-end tests share: finding GDB, an
environment of their own, a batch session whose output is split into the
sections its echo lines name (with ^C sent while the target runs), checks
of those sections, and a server started and ended around a session.

A session's commands mark its sections with `echo @@NAME\\n`; the lines
before the first mark are the section "start". Failures are collected in
a list the caller owns and reports with report()."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from gdbwire import listening, wait_listening


def gdb_or_skip():
    """The path of gdb-multiarch; without it the test is skipped."""
    gdb = shutil.which("gdb-multiarch")
    if gdb is None:
        print("gdb-multiarch is not installed: test skipped")
        sys.exit(77)
    return gdb


def clean_env():
    """The environment without VORN_ settings and with a HOME of its own,
    and that HOME (the caller removes it)."""
    home = tempfile.mkdtemp()
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    return env, home


def board_test_setup():
    """What a test of the board scripts takes from its command line (VORN
    SYSCONFIG_DIR GUEST_DIR) and needs around it: those three, GDB, the
    environment and its HOME."""
    vorn, sysconfig, guests = sys.argv[1:4]
    gdb = gdb_or_skip()
    env, home = clean_env()
    return vorn, sysconfig, guests, gdb, env, home


def symbol(gdb, elf, name):
    """The address GDB gives the symbol in the ELF file."""
    out = subprocess.run([gdb, "-batch", "-nx", "-ex", "info address " + name,
                          elf], capture_output=True, text=True).stdout
    found = re.search(r"0x([0-9a-f]+)", out)
    if not found:
        sys.exit("no address for %s in %r" % (name, out))
    return int(found.group(1), 16)


def start_board(vorn, board, elf, port, env, home=None):
    """Starts vorn on the board script with -D elf=ELF -D gdb=PORT and waits
    up to 30 seconds for it to listen; the process. When it does not serve
    the test fails, after removing the HOME if one is given."""
    proc = subprocess.Popen([vorn, "--no-color", "-D", "elf=" + elf,
                             "-D", "gdb=%d" % port, board],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env)
    deadline = time.time() + 30
    while (time.time() < deadline and not listening(port)
           and proc.poll() is None):
        time.sleep(0.05)
    if not listening(port):
        proc.kill()
        out, err = proc.communicate()
        if home:
            shutil.rmtree(home, ignore_errors=True)
        sys.exit("the board did not serve GDB: %r %r" % (out, err))
    return proc


def run_batch(gdb, elf, commands):
    """The output of gdb -batch with the commands on the ELF file, stdout
    then stderr; after two minutes what it printed, marked as timed out."""
    args = [gdb, "-batch", "-nx"]
    for c in commands:
        args += ["-ex", c]
    args.append(elf)
    try:
        session = subprocess.run(args, capture_output=True, text=True,
                                 timeout=120)
        return session.stdout + session.stderr
    except subprocess.TimeoutExpired as e:
        return "gdb timed out: %r" % (e.stdout,)


def connect(port):
    """The commands that set GDB up for a batch session and connect it to
    the server on the port."""
    return ["set confirm off", "set pagination off", "set width 0",
            "target remote 127.0.0.1:%d" % port]


def gdbprog_commands(backtrace=False):
    """The gdbprog guest as every board debugs it: GDB loads it, stops in
    bump, shows the backtrace if asked, steps one instruction, finishes bump
    and prints the global; then the breakpoint is deleted."""
    return (["echo @@load\\n", "load",
             "break bump",
             "echo @@break\\n", "continue"] +
            (["echo @@bt\\n", "bt"] if backtrace else []) +
            ["echo @@stepi\\n", "stepi", "p/x $pc",
             "echo @@finish\\n", "finish",
             "echo @@print\\n", "p counter",
             "delete"])


def gdbprog_expected(text, backtrace=False):
    """What the sections of gdbprog_commands() show: the guest loaded at
    0x40000000, the stop in bump(3), the backtrace into main through the
    register window, the step to the breakpoint's next word, bump's 6 and
    the global's 3."""
    found = re.search(r"Breakpoint 1 at 0x([0-9a-f]+)", text)
    stop = int(found.group(1), 16) if found else 0
    return ([("load", r"^Start address 0x40000000", "loaded"),
             ("break", r"Breakpoint 1, bump \(step=3\)", "breakpoint")] +
            ([("bt", r"^#1\s+0x[0-9a-f]+ in main \(\) at .*gdbprog\.c:\d+",
               "backtrace through the window")] if backtrace else []) +
            [("stepi", r"^\$\d+ = 0x%x$" % (stop + 4), "stepi"),
             ("finish", r"Value returned is \$\d+ = 6", "finish"),
             ("print", r"^\$\d+ = 3$", "print")])


def sections_of(text):
    """The text split at its @@NAME lines: NAME to the lines below it."""
    sections, name = {}, "start"
    for line in text.splitlines():
        if line.startswith("@@"):
            name = line[2:]
            continue
        sections.setdefault(name, []).append(line)
    return {k: "\n".join(v) for k, v in sections.items()}


def run_session(gdb, elf, commands, env, seconds=90):
    """Runs gdb -batch with the commands on the ELF file; the sections and
    the whole output. Once the section "interrupt" starts, SIGINT goes to
    GDB until the section "stopped" does: a ^C that reaches GDB before its
    continue does is lost, so it is sent after a second and again every
    five. After the seconds GDB is killed."""
    args = [gdb, "-batch", "-nx"]
    for c in commands:
        args += ["-ex", c]
    args.append(elf)
    proc = subprocess.Popen(args, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env)
    # A continue that never stops prints nothing more: the timer ends it.
    timer = threading.Timer(seconds, proc.kill)
    timer.start()
    stopped = threading.Event()

    def interrupt():
        wait = 1
        while not stopped.wait(wait):
            proc.send_signal(signal.SIGINT)
            wait = 5

    text = ""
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
    return sections_of(text), text


def check_sections(failures, what, sections, text, expected):
    """Each (section, pattern, label) of expected whose pattern is not in
    its section is a failure; the session is printed once if any is."""
    before = len(failures)
    for section, pattern, label in expected:
        if not re.search(pattern, sections.get(section, ""), re.M):
            failures.append("%s: %s: no /%s/ in %r" % (
                what, label, pattern, sections.get(section, "")))
    if len(failures) > before:
        print("---- %s session ----\n%s" % (what, text))


def finish(proc, what, failures, running=False):
    """The program's output once it ended, as bytes: SIGINT after ten
    seconds and again after twenty more, then it is killed (a failure). A
    program that runs on after GDB left (running) gets the first SIGINT at
    once."""
    waits = (10, 20)
    if running:
        proc.send_signal(signal.SIGINT)
        waits = (20,)
    for wait in waits:
        try:
            return proc.communicate(timeout=wait)[0]
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGINT)
    proc.kill()
    failures.append("%s: the program did not end" % what)
    return proc.communicate()[0]


def serve(args, port, what, env, failures, session, running=False):
    """Starts the server args, and once it listens on the port runs
    session(port, what); the server's output when it ended, or None when it did
    not serve (a failure). running: the program goes on after the session
    (finish)."""
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    if not wait_listening(port, proc):
        proc.kill()
        failures.append("%s did not serve GDB: %r"
                        % (what, proc.communicate()[0].decode()))
        return None
    session(port, what)
    return finish(proc, what, failures, running).decode(errors="replace")


def expect_start_line(failures, what, out, port):
    """A GdbServer object's server says it started on the port."""
    line = "GDB server started in background on port %d." % port
    if out is not None and line not in out:
        failures.append("%s: no start line: %r" % (what, out))


def report(failures, home=None):
    """Removes the HOME, prints the failures and exits 1 if there are any,
    0 if not."""
    if home:
        shutil.rmtree(home, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
