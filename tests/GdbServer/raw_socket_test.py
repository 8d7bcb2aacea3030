#!/usr/bin/env python3
"""Drives the real gdb-server command over a raw loopback socket: framing,
checksums, retransmission, register packets, the ^C byte, the port range
and SIGINT while the server waits for GDB."""
import signal, socket, subprocess, sys, time

sys.dont_write_bytecode = True  # nothing written beside the sources
from gdbwire import Client, frame, free_port, wait_listening

vorn, plugins, script = sys.argv[1:4]

port = free_port()
proc = subprocess.Popen([vorn, "--no-color", "-D", "testPlugins=" + plugins,
                         "-D", "gdbport=%d" % port, "--run-commands", script],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
failures = []
client = None
deadline = time.time() + 20
while time.time() < deadline:
    try:
        client = Client(port, failures, timeout=5)
        break
    except OSError:
        time.sleep(0.1)
if client is None:
    proc.kill()
    sys.exit("could not connect: " + proc.communicate()[1].decode())
sock = client.sock
read_exactly = client.read_exactly
read_reply = client.read_reply
expect = client.expect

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
# A damaged frame that runs into the next one: both are refused with one
# "-", and the retransmission is served.
sock.sendall(b"$m0,4#" + frame(b"?"))
if read_exactly(1) != b"-":
    failures.append("damaged frame not refused")
expect(b"?", b"S05")
# The empty packet gets the empty reply.
expect(b"", b"")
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
# Ports outside 0 to 65535 are refused, not truncated to another port.
for bad in ("70000", "-1"):
    text = run_vorn("-D", "testPlugins=" + plugins, "-D", "gdbport=" + bad,
                    "--run-commands", script)
    if "port %s is outside the range 0 to 65535" % bad not in text:
        failures.append("port %s not refused: %r" % (bad, text))
# SIGINT while the server waits for GDB ends the wait and the script.
port = free_port()
waiting = subprocess.Popen([vorn, "--no-color", "-D", "testPlugins=" + plugins,
                            "-D", "gdbport=%d" % port, "--run-commands",
                            script], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
if not wait_listening(port, waiting):
    failures.append("no server to interrupt")
waiting.send_signal(signal.SIGINT)
try:
    text = waiting.communicate(timeout=10)[0].decode()
    if waiting.returncode == 0:
        failures.append("interrupted wait exited 0: %r" % text)
    if "GDB server stopped by ^C before GDB connected" not in text:
        failures.append("interrupted wait not reported: %r" % text)
except subprocess.TimeoutExpired:
    waiting.kill()
    waiting.communicate()
    failures.append("SIGINT did not end the wait for GDB")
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
