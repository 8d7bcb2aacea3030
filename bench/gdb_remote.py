#!/usr/bin/env python3
"""Times the GDB server on the LEON3 board over loopback: gdb-multiarch's
`load` of a 1 MiB image, the round trip of an m packet of 1 KiB, and how
long a ^C takes to end a running continue.

    bench/gdb_remote.py BUILD_DIR [RUNS]
"""
import os, shutil, socket, subprocess, sys, tempfile, time, re

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "GdbServer"))
from gdbwire import frame, free_port, listening

BLOB = r"""
char blob[1 << 20] = {1, 2, 3};
int main(void) {
  for (;;)
    blob[0]++;
  return 0;
}
"""


def start_board(vorn, board, elf, env):
    port = free_port()
    proc = subprocess.Popen([vorn, "--no-color", "-D", "elf=" + elf, "-D",
                             "gdb=%d" % port, board], env=env,
                            stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.time() + 30
    while time.time() < deadline and not listening(port):
        time.sleep(0.02)
    return proc, port


def read_reply(sock):
    data = b""
    while not (len(data) >= 3 and data[-3:-2] == b"#" and b"$" in data):
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    return data[data.index(b"$") + 1:-3]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    here = os.path.dirname(os.path.abspath(__file__))
    guests = os.path.join(here, "..", "tests", "guests", "sparc")
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(build, "share", "vorn", "sysconfig", "leon3.vorn")
    gdb = shutil.which("gdb-multiarch")
    gcc = shutil.which("sparc64-linux-gnu-gcc")
    if not gdb or not gcc:
        sys.exit("needs gdb-multiarch and sparc64-linux-gnu-gcc")
    work = tempfile.mkdtemp()
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = work
    source = os.path.join(work, "blob.c")
    with open(source, "w") as f:
        f.write(BLOB)
    elf = os.path.join(work, "blob.elf")
    subprocess.run([gcc, "-m32", "-mcpu=leon3", "-O0", "-fno-pic", "-no-pie",
                    "-nostdlib", "-T", os.path.join(guests, "leon3.ld"),
                    os.path.join(guests, "leon3_start.S"), source, "-o", elf],
                   check=True)

    for run in range(runs):
        proc, port = start_board(vorn, board, elf, env)
        start = time.perf_counter()
        out = subprocess.run([gdb, "-batch", "-nx", "-ex",
                              "target remote 127.0.0.1:%d" % port,
                              "-ex", "load", "-ex", "detach", elf],
                             capture_output=True, text=True).stdout
        wall = time.perf_counter() - start
        proc.kill()
        proc.wait()
        size = re.search(r"load size (\d+)", out)
        rate = re.search(r"Transfer rate: ([\d.]+) (\w+)/sec", out)
        print("load: %s bytes, gdb reports %s %s/s, whole session %.3f s"
              % (size.group(1) if size else "?", rate.group(1) if rate else "?",
                 rate.group(2) if rate else "", wall))

    proc, port = start_board(vorn, board, elf, env)
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    request = frame(b"m40000000,400")
    count = 2000
    start = time.perf_counter()
    for _ in range(count):
        sock.sendall(request)
        reply = read_reply(sock)
        sock.sendall(b"+")
    per = (time.perf_counter() - start) / count
    print("m of 1 KiB: %.1f us per round trip (%d bytes of hex)"
          % (per * 1e6, len(reply)))

    for run in range(runs):
        sock.sendall(frame(b"c"))
        time.sleep(0.5)
        start = time.perf_counter()
        sock.sendall(b"\x03")
        while True:
            reply = read_reply(sock)
            if reply is not None and reply.startswith(b"S05"):
                break
        print("^C to stop reply: %.1f ms" % ((time.perf_counter() - start)
                                             * 1e3))
    sock.close()
    proc.kill()
    proc.wait()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
