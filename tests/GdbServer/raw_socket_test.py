#!/usr/bin/env python3
"""Drives the real gdb-server command over a raw loopback socket: framing,
checksums, retransmission, register packets and the ^C byte."""
import socket, subprocess, sys, time

vorn, plugins, script = sys.argv[1:4]


def frame(payload):
    return b"$" + payload + b"#" + b"%02x" % (sum(payload) & 0xff)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


port = free_port()
proc = subprocess.Popen([vorn, "--no-color", "-D", "testPlugins=" + plugins,
                         "-D", "gdbport=%d" % port, "--run-commands", script],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
sock = None
deadline = time.time() + 20
while time.time() < deadline:
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        break
    except OSError:
        time.sleep(0.1)
if sock is None:
    proc.kill()
    sys.exit("could not connect: " + proc.communicate()[1].decode())

failures = []


def read_exactly(n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def read_reply():
    """The '+' then one frame; checks the reply's checksum."""
    data = b""
    while not data.endswith(b"#") :
        chunk = sock.recv(1)
        if not chunk:
            return None
        data += chunk
    data += read_exactly(2)
    start = data.index(b"$")
    payload = data[start + 1:-3]
    if frame(payload) != data[start:]:
        failures.append("bad checksum in reply %r" % data)
    return data[:start], payload


def expect(request, reply):
    sock.sendall(frame(request))
    got = read_reply()
    if got != (b"+", reply):
        failures.append("%r: expected %r, got %r" % (request, reply, got))


# A damaged packet is refused with "-" and not executed; the resent one works.
sock.sendall(b"$P44=2000#00")
if read_exactly(1) != b"-":
    failures.append("bad checksum not refused")
expect(b"p44", b"00000000")
expect(b"?", b"S05")
expect(b"qSupported:multiprocess+", b"PacketSize=2048")
expect(b"qfThreadInfo", b"m1")
expect(b"P44=1000", b"OK")
expect(b"p44", b"00001000")
expect(b"p45", b"00001004")
expect(b"p48", b"E00")
g = None
sock.sendall(frame(b"g"))
ack, g = read_reply()
if len(g) != 576 or g[544:552] != b"00001000":
    failures.append("g block: %r" % g)
# Upper-case checksum digits are accepted.
sock.sendall(b"$?#3F")
if read_reply() != (b"+", b"S05"):
    failures.append("upper-case checksum refused")
# ^C during a continue ends it with S05.
sock.sendall(frame(b"c"))
if read_exactly(1) != b"+":
    failures.append("continue not acknowledged")
time.sleep(0.3)
sock.sendall(b"\x03")
sock.settimeout(10)
reply = read_reply()
if reply != (b"", b"S05"):
    failures.append("^C: %r" % (reply,))
sock.close()
try:
    out, err = proc.communicate(timeout=20)
except subprocess.TimeoutExpired:
    proc.kill()
    out, err = proc.communicate()
    failures.append("vorn did not end after the client closed")
text = out.decode()
for line in ("Starting GDB server...", "GDB Connected!", "GDB Stopped!",
             "target remote localhost:%d" % port):
    if line not in text:
        failures.append("missing output %r in %r" % (line, text))
if proc.returncode != 0:
    failures.append("exit status %d, stderr %r" % (proc.returncode, err))


def run_vorn(*args):
    done = subprocess.run([vorn, "--no-color"] + list(args),
                          capture_output=True, timeout=30)
    return done.stdout.decode() + done.stderr.decode()


# Nothing to serve: the command fails before opening a socket.
text = run_vorn("--run-commands",
               script.replace("gdb_server.vs", "gdb_server_no_target.vs"))
if ("No scheduler, machine or cpu specified. Fallbacks sched0, machine0, "
        "cpu0 do not exist.") not in text:
    failures.append("no-target error missing: %r" % text)
# A port already taken: the bind failure is reported.
with socket.socket() as taken:
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    busy = taken.getsockname()[1]
    text = run_vorn("-D", "testPlugins=" + plugins, "-D", "gdbport=%d" % busy,
                    "--run-commands", script)
    if "gdbserver: system error bind: " not in text:
        failures.append("bind error missing: %r" % text)


def traced_session(config):
    """The packets traced by a session whose settings file holds config."""
    import os, shutil, tempfile
    home = tempfile.mkdtemp()
    os.makedirs(os.path.join(home, ".config", "vorn"))
    with open(os.path.join(home, ".config", "vorn", "config.yaml"), "w") as f:
        f.write(config)
    traced = os.path.join(home, "traced.vs")
    with open(script) as f, open(traced, "w") as out:
        out.write("log-level trace\n" + f.read())
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    port = free_port()
    child = subprocess.Popen([vorn, "--no-color", "-D", "testPlugins=" + plugins,
                              "-D", "gdbport=%d" % port, "--run-commands",
                              traced], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as c:
                c.sendall(frame(b"?"))
                c.recv(16)
            break
        except OSError:
            time.sleep(0.1)
    try:
        text = child.communicate(timeout=20)[0].decode()
    except subprocess.TimeoutExpired:
        child.kill()
        text = child.communicate()[0].decode()
    shutil.rmtree(home, ignore_errors=True)
    return text


# The setting "gdb/log-commands" traces each packet and reply.
text = traced_session("gdb:\n  log-commands: true\n")
for line in ("gdb command: '$?#3f'", "gdbserver reply: '$S05#b8'"):
    if line not in text:
        failures.append("log-commands: missing %r in %r" % (line, text))
text = traced_session("gdb:\n  log-commands: false\n")
if "gdb command:" in text:
    failures.append("packets traced without log-commands: %r" % text)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
