#!/usr/bin/env python3
"""gdb-multiarch debugs the gdbprog guest on the LEON3 board with the
machine "machine0", served twice: by a GdbServer object that vorn creates
(gdb_machine.vorn with -D port=N, the scheduler running the board) and by
vorn-gdbserver --machine machine0. Each time GDB loads the guest itself,
stops at a breakpoint, shows a backtrace, steps, finishes, prints a
global, and after ^C (SIGINT to GDB) while the processor spins finds it
stopped in the loop; vorn-gdbserver also stops after a watched write. A
GdbServer object on a port in use is not created.

    gdb_machine_test.py VORN VORN_GDBSERVER BOARD_SCRIPT MACHINE_SCRIPT ELF
"""
import os, re, shutil, signal, socket, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import free_port, wait_listening

vorn, gdbserver, board, machine, elf = sys.argv[1:6]
gdb = shutil.which("gdb-multiarch")
if gdb is None:
    print("gdb-multiarch is not installed: test skipped")
    sys.exit(77)

SPIN = 0x40800000
home = tempfile.mkdtemp()
env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
env["HOME"] = home
failures = []


def symbol(name):
    out = subprocess.run([gdb, "-batch", "-nx", "-ex", "info address " + name,
                          elf], capture_output=True, text=True).stdout
    found = re.search(r"0x([0-9a-f]+)", out)
    if not found:
        sys.exit("no address for %s in %r" % (name, out))
    return int(found.group(1), 16)


def session(port, watch):
    """The GDB session's output, in sections named by the echo lines; with
    watch, a watchpoint on the global stops after its write."""
    commands = [
        "set confirm off", "set pagination off", "set width 0",
        "target remote 127.0.0.1:%d" % port,
        "echo @@load\\n", "load",
        "break bump",
        "echo @@break\\n", "continue",
        "echo @@bt\\n", "bt",
        "echo @@stepi\\n", "stepi", "p/x $pc",
        "echo @@finish\\n", "finish",
        "echo @@print\\n", "p counter",
        "delete",
    ] + (["watch counter", "echo @@watch\\n", "continue", "delete"]
         if watch else []) + [
        "set var $pc = 0x%x" % SPIN,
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
            # Long enough for the continue to reach the target.
            time.sleep(1)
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


def check(what, sections, section, pattern, label):
    if not re.search(pattern, sections.get(section, ""), re.M):
        failures.append("%s: %s: no /%s/ in %r" % (what, label, pattern,
                                                   sections.get(section, "")))


def check_session(what, sections, text, watch):
    found = re.search(r"Breakpoint 1 at 0x([0-9a-f]+)", text)
    stop = int(found.group(1), 16) if found else symbol("bump")
    check(what, sections, "load", r"^Start address 0x40000000", "loaded")
    check(what, sections, "break", r"Breakpoint 1, bump \(step=3\)",
          "breakpoint")
    check(what, sections, "bt",
          r"^#1\s+0x[0-9a-f]+ in main \(\) at .*gdbprog\.c:\d+",
          "backtrace through the window")
    check(what, sections, "stepi", r"^\$\d+ = 0x%x$" % (stop + 4), "stepi")
    check(what, sections, "finish", r"Value returned is \$\d+ = 6", "finish")
    check(what, sections, "print", r"^\$\d+ = 3$", "print")
    if watch:
        check(what, sections, "watch", r"Old value = 3\s+New value = 7",
              "watchpoint")
    check(what, sections, "interrupt", r"received signal SIGTRAP", "^C")
    check(what, sections, "stopped", r"^\$\d+ = 0x%x$" % SPIN,
          "stopped in the loop")
    if failures:
        print("---- %s session ----\n%s" % (what, text))


def finish(proc, what):
    """The program's output once it ended (stopped with SIGINT if need be)."""
    try:
        return proc.communicate(timeout=10)[0]
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGINT)
    try:
        return proc.communicate(timeout=20)[0]
    except subprocess.TimeoutExpired:
        proc.kill()
        failures.append("%s: the program did not end" % what)
        return proc.communicate()[0]


def serve(args, port, what, watch=False):
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    if not wait_listening(port, proc):
        proc.kill()
        failures.append("%s did not serve GDB: %r"
                        % (what, proc.communicate()[0].decode()))
        return
    sections, text = session(port, watch)
    check_session(what, sections, text, watch)
    out = finish(proc, what).decode(errors="replace")
    return out


port = free_port()
out = serve([vorn, "--no-color", "-D", "port=%d" % port, "-D", "board=" + board,
             machine], port, "GdbServer object")
if out is not None and \
        "GDB server started in background on port %d." % port not in out:
    failures.append("GdbServer object: no start line: %r" % out)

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
       "--port", str(port)], port, "vorn-gdbserver --machine", watch=True)

shutil.rmtree(home, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
