#!/usr/bin/env python3
"""What the machine "machine0" costs and how fast ^C stops it through GDB,
on the LEON3 board.

Runs a guest (default forever, which never idles) for SECONDS of simulated
time (default 2) by its processor (`run obj=cpu0`) and by a machine
holding the processor (`run obj=machine0`, 10 us quanta), and prints the
wall time and MIPS of both and the machine's share. Then, with gdb-multiarch's wire protocol spoken
directly, times ^C in a running continue: served by a GdbServer object
(scheduler quanta) and by vorn-gdbserver --machine (machine quanta).

    bench/machine_run.py BUILD_DIR [GUEST] [RUNS] [SECONDS]
"""
import os, re, shutil, socket, subprocess, sys, tempfile, time

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "GdbServer"))
from gdbwire import frame, free_port, listening
sys.path.insert(0, HERE)
from benchrun import best_run

MACHINE_RUN = """
memory-load obj=mem file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4
plugin-load Machine
Machine.new name=machine0
connect a=machine0.cpus b=cpu0:CpuIface
run obj=$runner time=$secs
cpu0.steps - cpu0.idleSteps
"""


def steps_of(out):
    numbers = re.findall(r"^(\d+)$", out, re.M)
    return int(numbers[-1]) if numbers else 0


def interrupt_latency(argv, port, env, runs):
    """Seconds from ^C to the stop reply in a running continue, best of
    runs; None when the server did not serve."""
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.time() + 30
    while not listening(port) and time.time() < deadline:
        time.sleep(0.05)
    best = None
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            def reply(pending=b""):
                """Reads through the end of the next frame."""
                while not re.search(rb"#..", pending):
                    pending += s.recv(4096)
                return pending
            s.sendall(frame(b"?"))
            reply()
            for _ in range(runs):
                s.sendall(frame(b"c"))
                assert s.recv(1) == b"+"
                time.sleep(0.2)
                start = time.perf_counter()
                s.sendall(b"\x03")
                reply()
                took = time.perf_counter() - start
                best = took if best is None else min(best, took)
            s.sendall(frame(b"D"))
            reply()
    except (OSError, AssertionError):
        best = None
    proc.kill()
    proc.wait()
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    guest = sys.argv[2] if len(sys.argv) > 2 else "forever"
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    secs = sys.argv[4] if len(sys.argv) > 4 else "2"
    vorn = os.path.join(build, "bin", "vorn")
    gdbserver = os.path.join(build, "bin", "vorn-gdbserver")
    board = os.path.join(build, "share", "vorn", "sysconfig", "leon3.vorn")
    image = os.path.join(build, "tests", "guests", "sparc", "leon3",
                         guest + ".elf")
    machine_file = os.path.join(HERE, "..", "tests", "GdbServer",
                                "gdb_machine.vorn")
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    script = os.path.join(home, "machine_run.vorn")
    with open(script, "w") as f:
        f.write(MACHINE_RUN)

    def run_by(runner):
        return best_run([vorn, "--no-color", "-D", "image=" + image,
                         "-D", "runner=" + runner, "-D", "secs=" + secs,
                         board, script], env, runs)
    cpu_wall, cpu_out = run_by("cpu0")
    machine_wall, machine_out = run_by("machine0")
    for what, wall, out in (("cpu0", cpu_wall, cpu_out),
                            ("machine0", machine_wall, machine_out)):
        steps = steps_of(out)
        mips = steps / wall / 1e6 if wall else 0.0
        print(f"run obj={what}: {guest} wall {wall * 1000:.1f} ms "
              f"(best of {runs}), {steps} steps, {mips:.1f} MIPS")
    if cpu_wall:
        print(f"machine share: {100.0 * (machine_wall / cpu_wall - 1):+.1f} %")

    if shutil.which("gdb-multiarch") is None:
        print("(the ^C latencies use the wire protocol; no GDB needed)")
    port = free_port()
    took = interrupt_latency([vorn, "--no-color", "-D", "port=%d" % port,
                              "-D", "board=" + board, machine_file],
                             port, env, runs)
    print("^C to stop reply, GdbServer object (scheduler): %s"
          % ("%.2f ms" % (took * 1000) if took is not None else "no answer"))
    port = free_port()
    took = interrupt_latency([gdbserver, "--machine-file", machine_file,
                              "--machine", "machine0", "--port", str(port)],
                             port, env, runs)
    print("^C to stop reply, vorn-gdbserver --machine: %s"
          % ("%.2f ms" % (took * 1000) if took is not None else "no answer"))
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
