#!/usr/bin/env python3
"""What the machine "machine0" costs on the UT700 system, and how long a
CAN frame takes from one controller to the other.

Boots the compute guest on ut700.vorn, run by the processor itself
(`run obj=ut700-cpu0`, the system built with -D nomachine=1) and by
machine0 holding it (`run obj=machine0`, its 100 us quanta), and prints
the MIPS of both, as the run command's performance report gives them
(best of RUNS) but counting only the executed steps (the processor's own
run idles 10 ms halted after the guest's end), and the machine's cost;
compute is short (some 10^6 instructions), so the same is done for one
simulated second of the forever guest, which shows the cost once the run
is under way, and again with machine0 in the Machine class's default
quanta of 10 us. Then runs the canloop guest with
no frames and with FRAMES standard frames of 8 bytes from ut700-canoc0 to
ut700-canoc1 on a SimpleCANBus (infinite speed: each frame is received
inside the transmission request) and prints the host time per frame, from the
request to its release in the receiver, the guest's register accesses
included. Last, the time from ^C to GDB's stop reply in a running
continue, served by the GdbServer object of -D gdb= (the processor in the
loop of the spin guest), spoken over the wire as bench/machine_run.py
does.

    bench/ut700_boot.py BUILD_DIR [RUNS] [FRAMES]

RUNS defaults to 5, FRAMES to 1000000. The report gives the run's time
in hundredths of a second, hence the many frames.
"""
import os, re, shutil, subprocess, sys, tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "GdbServer"))
from gdbwire import free_port
from machine_run import interrupt_latency

RUN = """
plugin-load BusModels
SimpleCANBus.new name=can0
can-connect bus=can0:CanBusIface dev=ut700:can_0
can-connect bus=can0:CanBusIface dev=ut700:can_1
memory-write obj=ut700-mem addr=0x40100000 data=$frames elemsize=2
memory-load obj=ut700-mem file=$image start-addr-var=entry
ut700-cpu0.pc = $entry
ut700-cpu0.npc = $entry + 4
if defined("quanta") {
  machine0.quanta = $quanta
} else {
}
if defined("secs") {
  run obj=$runner time=$secs perf=1
} else {
  run obj=$runner perf=1
}
steps = ut700-cpu0.steps
idle = ut700-cpu0.idleSteps
echo "steps:" $steps "idle:" $idle
"""

MIPS = re.compile(r"(?:Total execution time|Execution time):.*?"
                  r"([0-9.]+)s(?: \(wct\))?.*?([0-9.]+) MIPS")
STEPS = re.compile(r"^steps: (\d+) idle: (\d+)", re.M)


def report(argv, env, frames=None):
    """(wall seconds, MIPS) of the run's performance report; with frames,
    the canloop guest must have received that many."""
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        sys.exit("vorn failed: %s\n%s" % (" ".join(argv),
                                           done.stderr.decode()))
    if frames is not None and \
            "canloop: received %08x" % frames not in out:
        sys.exit("canloop did not receive its %d frames: %r" % (frames, out))
    found = MIPS.findall(out)
    counts = STEPS.findall(out)
    if not found or not counts:
        sys.exit("no performance report in %r" % out)
    seconds, mips = found[-1]
    # The report counts the steps a halted processor idles through (the
    # processor's own run gives the devices 10 ms after a halt, the
    # machine's does not): only the executed ones count here.
    steps, idle = (int(n) for n in counts[-1])
    executed = (steps - idle) / steps if steps else 1.0
    return float(seconds), float(mips) * executed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(build, "share", "vorn", "sysconfig", "ut700.vorn")
    guests = os.path.join(build, "tests", "guests", "sparc")
    compute = os.path.join(guests, "leon3", "compute.elf")
    forever = os.path.join(guests, "leon3", "forever.elf")
    canloop = os.path.join(guests, "ut700", "canloop.elf")
    spin = os.path.join(guests, "ut700", "spin.elf")
    home = tempfile.mkdtemp()
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    with tempfile.NamedTemporaryFile("w", suffix=".vorn") as script:
        script.write(RUN)
        script.flush()

        def run(image, runner, count, extra=()):
            return [vorn, "--no-color", "-D", "image=" + image,
                    "-D", "runner=" + runner, "-D", "frames=%d" % count,
                    "-D", "testPlugins=" + os.path.join(build, "tests",
                                                        "plugins"),
                    *extra, board, script.name]

        second = ("-D", "secs=1")
        for name, image, extra, quanta in (
                ("compute", compute, (), ()),
                ("forever, 1 s", forever, second, ()),
                ("forever, 1 s, 10 us quanta", forever, second,
                 ("-D", "quanta=10000"))):
            alone = max(report(run(image, "ut700-cpu0", 0,
                                   ("-D", "nomachine=1") + extra), env)[1]
                        for _ in range(runs))
            held = max(report(run(image, "machine0", 0, extra + quanta),
                              env)[1]
                       for _ in range(runs))
            print("%s by ut700-cpu0: %.1f MIPS, by machine0: %.1f MIPS "
                  "(best of %d): machine0 costs %.1f%%"
                  % (name, alone, held, runs, 100.0 * (1 - held / alone)))

        empty = min(report(run(canloop, "ut700-cpu0", 0), env, 0)[0]
                    for _ in range(runs))
        full = min(report(run(canloop, "ut700-cpu0", frames), env, frames)[0]
                   for _ in range(runs))
        print("CAN frame, request to release: %.3f us (%d frames, best of %d)"
              % (1e6 * (full - empty) / frames, frames, runs))

    port = free_port()
    took = interrupt_latency([vorn, "--no-color", "-D", "elf=" + spin,
                              "-D", "gdb=%d" % port, board], port, env, runs)
    print("^C to stop reply, GdbServer object: %s"
          % ("%.2f ms" % (took * 1000) if took is not None else "no answer"))
    shutil.rmtree(home, ignore_errors=True)


main()
