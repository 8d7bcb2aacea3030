"""What the GDB server's end-to-end tests share: framing, ports, waiting for
the server to listen, and a client that speaks the remote protocol."""
import os
import random
import socket
import time


def frame(payload):
    return b"$" + payload + b"#" + b"%02x" % (sum(payload) & 0xff)


# Each test process draws its ports from a span of its own, chosen by its
# process id: tests that run at the same time were started close together
# and so have ids less than a span count apart, and do not pick the same
# port between the probe and the server's bind.
PORT_SPAN = 8
FIRST_PORT, END_PORT = 20000, 32768
_ports_drawn = 0


def _bindable(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
        return True


def free_port():
    """A port free now, below the kernel's ephemeral range, so that no
    client connection made meanwhile is given it before the server binds."""
    global _ports_drawn
    spans = (END_PORT - FIRST_PORT) // PORT_SPAN
    base = FIRST_PORT + (os.getpid() % spans) * PORT_SPAN
    for _ in range(PORT_SPAN):
        port = base + _ports_drawn % PORT_SPAN
        _ports_drawn += 1
        if _bindable(port):
            return port
    for _ in range(200):
        port = random.randrange(FIRST_PORT, END_PORT)
        if _bindable(port):
            return port
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """True once something listens on the port (read from /proc, so the
    server's single accept is not used up by a probe)."""
    try:
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if int(fields[1].split(":")[1], 16) == port and fields[3] == "0A":
                    return True
    except OSError:
        pass
    return False


def wait_listening(port, proc, seconds=30):
    """True once the port listens; False when proc ended or time ran out."""
    deadline = time.time() + seconds
    while time.time() < deadline and proc.poll() is None:
        if listening(port):
            return True
        time.sleep(0.05)
    return False


class Client:
    """One connection to the server; failures are collected, not raised."""

    def __init__(self, port, failures, timeout=10):
        self.sock = socket.create_connection(("127.0.0.1", port),
                                             timeout=timeout)
        self.failures = failures

    def read_exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                break
            data += chunk
        return data

    def read_reply(self):
        """The acknowledgements, then one frame's payload (its checksum
        checked); None when the connection ends first."""
        data = b""
        try:
            while not data.endswith(b"#"):
                chunk = self.sock.recv(1)
                if not chunk:
                    return None
                data += chunk
            data += self.read_exactly(2)
        except socket.timeout:
            self.failures.append("no reply in time after %r" % data)
            return None
        start = data.index(b"$")
        payload = data[start + 1:-3]
        if frame(payload) != data[start:]:
            self.failures.append("bad checksum in reply %r" % data)
        return data[:start], payload

    def expect(self, request, reply):
        self.sock.sendall(frame(request))
        got = self.read_reply()
        if got != (b"+", reply):
            self.failures.append("%r: expected %r, got %r"
                                 % (request, reply, got))

    def close(self):
        self.sock.close()
