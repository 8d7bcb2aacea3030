#!/usr/bin/env python3
"""Drives the real vorn-gdbserver over a raw loopback socket: the banner,
register and memory packets, a single step, detaching, and every way the
command line can be wrong."""
import os, socket, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "GdbServer"))
from gdbwire import frame, free_port

server, machine = sys.argv[1:3]
failures = []


# Runs with a scratch directory as its working directory, so that no
# paths.vorn or machine.vorn of the tree is picked up by default.
scratch = tempfile.mkdtemp()


def start(*args):
    return subprocess.Popen([server] + list(args), cwd=scratch,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(proc, timeout=30):
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        failures.append("%r did not end" % proc.args)
    return out.decode(), err.decode(), proc.returncode


# --- Serving one processor to a client ----------------------------------
port = free_port()
proc = start("--machine-file", machine, "--cpu", "cpu0", "--port", str(port))
sock = None
deadline = time.time() + 30
while time.time() < deadline and proc.poll() is None:
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        break
    except OSError:
        time.sleep(0.1)
if sock is None:
    out, err, status = finish(proc, 5)
    sys.exit("could not connect (status %s): %s %s" % (status, out, err))


def read_reply():
    data = b""
    while not data.endswith(b"#"):
        chunk = sock.recv(1)
        if not chunk:
            return None
        data += chunk
    while len(data) < data.index(b"#") + 3:
        data += sock.recv(1)
    start = data.index(b"$")
    return data[:start], data[start + 1:-3]


def ask(request):
    sock.sendall(frame(request))
    reply = read_reply()
    if reply is None or reply[0] != b"+":
        failures.append("%r: no acknowledged reply: %r" % (request, reply))
        return b""
    return reply[1]


def expect(request, reply):
    got = ask(request)
    if got != reply:
        failures.append("%r: expected %r, got %r" % (request, reply, got))


expect(b"?", b"S05")
expect(b"p44", b"40000000")
expect(b"p45", b"40000004")
expect(b"m40000000,8", b"0100000001000000")
reply = ask(b"s")
if reply != b"S05":
    failures.append("step: reply %r" % reply)
expect(b"p44", b"40000004")
expect(b"p45", b"40000008")
# Detaching: OK, or the empty reply of a server without detach support.
if ask(b"D") not in (b"OK", b""):
    failures.append("detach not answered")
sock.close()
out, err, status = finish(proc)
for line in ("VORN: Standalone GdbServer\n",
             "Loading machine config: '%s'\n" % machine,
             "Starting GDB server on localhost:%d\n" % port,
             "Type \"target remote localhost:%d\" in GDB to connect\n" % port):
    if line not in out:
        failures.append("missing output %r in %r" % (line, out))
if status != 0:
    failures.append("serving ended with status %d: %r" % (status, err))
# Without --paths-file a missing default paths file is no error.
if "paths file" in err:
    failures.append("default paths file reported: %r" % err)

# --- Which settings win ---------------------------------------------------
def serves(args, port):
    """True when the server started with args answers '?' on port."""
    proc = start(*args)
    for line in proc.stdout:
        if b"in GDB to connect" in line:
            break
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as c:
            c.sendall(frame(b"?"))
            answer = b""
            while b"#" not in answer:
                chunk = c.recv(64)
                if not chunk:
                    break
                answer += chunk
    except OSError:
        answer = b""
    out, err, status = finish(proc)
    return b"S05" in answer and status == 0


# --cpu serves that processor whatever --machine names; the last --port wins.
port = free_port()
if not serves(["--machine-file", machine, "--machine", "nosuch", "--cpu",
               "cpu0", "--port", "1", "--port", str(port)], port):
    failures.append("--cpu with a later --port did not serve")
# An explicit paths file runs before the machine file.
paths = os.path.join(scratch, "paths.vorn")
with open(paths, "w") as f:
    f.write("var-set var=fromPaths val=1\n")
port = free_port()
if not serves(["--paths-file", paths, "--machine-file", machine,
               "--cpu", "cpu0", "--port", str(port)], port):
    failures.append("an explicit paths file did not serve")
os.remove(paths)

# --- Command lines that must fail before anything is served -------------
taken = socket.socket()
taken.bind(("127.0.0.1", 0))
taken.listen(1)
busy = taken.getsockname()[1]
missing = os.path.join(scratch, "missing.vorn")
cases = [
    # Without arguments: machine.vorn of the working directory, machine0.
    ([], "cannot find the machine file 'machine.vorn'"),
    (["--port"], "no argument given to port flag\n"),
    (["--machine-file"], "no argument given to machine-file flag\n"),
    (["--paths-file"], "no argument given to paths-file flag\n"),
    (["--machine"], "no argument given to machine flag\n"),
    (["--machine-file", machine, "--cpu"], "no argument given to cpu flag\n"),
    (["--bogus", "--port", "7"], "unknown argument '--bogus'"),
    (["--machine-file", machine, "extra"], "unknown argument 'extra'"),
    (["--machine-file", machine, "--port", "abc"], "invalid port 'abc'"),
    (["--machine-file", machine, "--port", "65536"], "invalid port '65536'"),
    (["--machine-file", machine, "--port", "-1"], "invalid port '-1'"),
    (["--machine-file", machine, "--port", ""], "invalid port ''"),
    (["--machine-file", missing], "cannot find the machine file '%s'" % missing),
    (["--paths-file", missing, "--machine-file", machine],
     "cannot find the paths file '%s'" % missing),
    (["--machine-file", machine, "--machine", "nosuch"],
     "no machine named 'nosuch'"),
    (["--machine-file", machine], "no machine named 'machine0'"),
    (["--machine-file", machine, "--cpu", "cpu9"], "no cpu named 'cpu9'"),
    # A port of their own: the server listens before it finds no
    # processor, and the default port may be another test's.
    (["--machine-file", machine, "--machine", "ms0", "--port", str(free_port())],
     "'ms0' has no processor to serve"),
    (["--machine-file", machine, "--cpu", "ram0", "--port", str(free_port())],
     "'ram0' has no processor to serve"),
    (["--machine-file", machine, "--cpu", "cpu0", "--port", str(busy)],
     "cannot serve on port %d" % busy),
]
for args, message in cases:
    out, err, status = finish(start(*args))
    if message not in err or status != 1:
        failures.append("%r: status %d, stderr %r, expected %r"
                        % (args, status, err, message))
    if "Starting GDB server" in out:
        failures.append("%r: started serving: %r" % (args, out))
taken.close()

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
