#!/usr/bin/env python3
"""Four LEON4 processors of the GR740 system (gr740.vorn) running the
compute kernels at once under the machine "gr740-machine", against one.

Runs smpcompute1.elf (processor 0 alone does the work, processors 1 to 3
stay powered down) and smpcompute4.elf (each of the four does the same
work on its own data) and prints, best of RUNS, the guest instructions
(steps less idle steps, all processors), the run's wall time from the
run command's performance report and the MIPS:
  - one LEON4 run by itself (run obj=gr740-cpu0);
  - one LEON4 working under the machine, three powered down;
  - four LEON4 under the machine: the aggregate MIPS and its ratio to
    the one LEON4 run by itself;
  - one LEON4 by itself in each of four processes started together on
    the threaded run's cores, their MIPS summed: what the host gives four
    busy cores, the bound of any four-thread figure; and four times the
    slowest of them: the host's cores need not run at one speed, and four
    threads in lock step go at the pace of the slowest each quantum;
  - one LEON4 alone on a global scheduler of one thread at its default
    quantum, kept on the first core of THREAD_CORES, the others unbound:
    each quantum end leaves and enters the processor's run again, which
    no other thread then makes dearer; four times it bounds the threaded
    figure below;
all at the machine's default quantum, which is printed. The machine runs
its processors one after another in each quantum, so four of them cannot
reach four times one; the threaded mode runs the same four on a global
scheduler of four threads, one group per processor ("Scheduler.new",
"set-threads threads=4", as the GDB branch of gr740.vorn builds it, at
the scheduler's default quantum), thread n kept on the n-th core of
THREAD_CORES ("set-affinity"), and gives their aggregate MIPS and
ratio only once the smp guest's checked output, with its shared counter
under casa and ldstub locks, its IRQ(A)MP wake-ups and its processor
indices, is the committed one in that mode too; at each quantum of
QUANTA when given (ticks of the scheduler's 1 GHz clock, comma
separated), else at the default. On threads the processors see each
other's writes at host-dependent points of a quantum, so the time
processor 0 takes to halt varies from run to run by up to a quantum or
so: the measured run lasts two quanta beyond the halt time of a first
run and goes on in slices of 10 ms should processor 0 still not have
halted; its wall time is the sum of the parts. Then the integer loop of
the interpreter benchmark on a LEON4 (Leon4InterpBench) against a
LEON3 (Leon3InterpBench), run in turn, and the IRQ(A)MP's raise and
acknowledge of one line unmasked on four processors (GrlibDeviceBench).

    bench/gr740_smp.py [--bt=0] BUILD_DIR [RUNS] [CORE] [THREAD_CORES] [QUANTA]

RUNS defaults to 3, CORE (the host core every run is pinned to) to 2,
THREAD_CORES (the host cores of the threaded run) to 2-5. With --bt=0
every run leaves the processors to their interpreter (gr740.vorn's
"-D bt=0"): a quantum then holds about four times the host time of a
translated one, against the same cost of the barrier at its end.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources

CPUS = ["gr740-cpu%d" % n for n in range(4)]

# "-D" definitions of every run of vorn (--bt=0 adds "bt=0").
DEFINES = []

# The board without "elf", then the image: every processor starts at the
# entry (processors 1 to 3 once processor 0 switches them on).
RUN = """
memory-load obj=gr740-mem file=$image start-addr-var=entry
%s
run obj=$runner perf=1
""" % "\n".join("%s.pc = $entry\n%s.npc = $entry + 4" % (c, c) for c in CPUS)

# The same on the global scheduler, each processor on a thread of its
# own, each thread kept on one host core of the threaded run (a thread
# that the host moves to another core leaves its caches behind, and the
# other three wait for it). A first run goes in slices of 10 ms until
# processor 0 halts (ta 0 with traps disabled), at most 30 s (the language
# has no loop, so the slices are written out), and tells processor 0's
# steps at the halt; the measured run is then one run of that simulated
# time.
THREADED = """
memory-load obj=gr740-mem file=$image start-addr-var=entry
%s
Scheduler.new name=sched0
%s
sched0.set-threads threads=%d
%s
%s"""


def threaded(quantum, cores, processors=CPUS):
    """The threaded board at a quantum of that many ticks (None: the
    default), a thread and a group for each of the processors (the others
    stay unbound), thread n on the n-th of the host cores."""
    return THREADED % (
        "\n".join("%s.pc = $entry\n%s.npc = $entry + 4" % (c, c)
                  for c in CPUS),
        "\n".join("sched0.set-affinity thread-id=%d host-core=%s" % (n, c)
                  for n, c in enumerate(cores[:len(processors)])),
        len(processors),
        "\n".join("sched0.bind-to-group group=%d cpu=%s" % (n, c)
                  for n, c in enumerate(processors)),
        "" if quantum is None else "sched0.quanta = %d\n" % quantum)


def slices(quantum, cores, processors=CPUS):
    """Runs of 10 ms until processor 0 halts, at most 30 s."""
    return threaded(quantum, cores, processors) + (
        "if gr740-cpu0.state != 1 {\n  sched0.run secs=0.01\n"
        "} else {\n}\n") * 3000


def timed(quantum, cores, processors=CPUS):
    """The halt time of one run may fall short of another's: the run is
    longer by two quanta, and goes on in timed slices of 10 ms should
    processor 0 still not have halted (the report's hundredths of a
    second would lose slices of a quantum)."""
    return threaded(quantum, cores, processors) + \
        "sched0.run secs=$secs perf=1\n" + (
            "if gr740-cpu0.state != 1 {\n  sched0.run secs=0.01 perf=1\n"
            "} else {\n}\n") * 1000


WALL = re.compile(r"(?:Total execution time|Execution time):\s*([0-9.]+)s")
INSTRUCTIONS = " + ".join("%s.steps - %s.idleSteps" % (c, c) for c in CPUS)
LOOP = re.compile(r"integer loop \([^)]*\): ([0-9.]+) MIPS")
IRQAMP = re.compile(r"BM_IrqAmpRaiseAndAckFourCpus\s+([0-9.]+) ns")


def run(argv, env):
    done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(argv), out,
                                       done.stderr.decode(errors="replace")))
    return out


def guest_run(vorn, board, script, image, runner, processors, env, core,
              extra=()):
    """(instructions, wall seconds) of one run; the guest must have
    printed its checksum line. Extra are more "-D" definitions."""
    out = run(["taskset", "-c", core, vorn, "--no-color"] + DEFINES +
              ["-D", "image=" + image, "-D", "runner=" + runner] + list(extra) +
              [board, script, "--run-command-string", INSTRUCTIONS], env)
    if "processors %08x checksum" % processors not in out or \
            " same" not in out:
        sys.exit("%s on %s: no checksum line in %r" % (image, runner, out))
    wall = WALL.findall(out)
    numbers = [w for w in out.split() if w.isdigit()]
    if not wall or not numbers:
        sys.exit("no performance report or step count in %r" % out)
    # A run in parts reports each part.
    return int(numbers[-1]), sum(float(w) for w in wall)


def threaded_smp_differs(vorn, board, script, image, expected, env):
    """(None when the smp guest prints on the threaded scheduler what it
    prints under the machine, the committed file, else the difference;
    the scheduler's quantum)."""
    out = run([vorn, "--no-color"] + DEFINES + ["-D", "image=" + image,
                                                board, script,
               "--run-command-string", "sched0.quanta"], env)
    lines = [l for l in out.splitlines()
             if not re.match(r"^start address = 0x[0-9a-f]{8}$", l)
             and "no image given (-D elf=FILE)" not in l]
    quanta = lines.pop() if lines else "?"
    with open(expected) as f:
        want = f.read().splitlines()
    return (None if lines == want else "%r, not %r" % (lines, want)), quanta


def halt_time(vorn, board, script, image, env):
    """The simulated seconds processor 0 of the threaded board takes to
    halt, at 250 MHz and one step a cycle."""
    out = run([vorn, "--no-color"] + DEFINES + ["-D", "image=" + image,
                                                board, script,
               "--run-command-string", "gr740-cpu0.state * 0x100000000 + "
               "gr740-cpu0.steps"], env)
    value = int(out.split()[-1])
    if value >> 32 != 1:
        sys.exit("%s: processor 0 did not halt on the threaded board" % image)
    return (value & 0xFFFFFFFF) / 250e6


def best_mips(measure, runs):
    best = None
    for _ in range(runs):
        steps, wall = measure()
        mips = steps / wall / 1e6
        if best is None or mips > best[2]:
            best = (steps, wall, mips)
    return best


def best_value(argv, pattern, env, runs, pick):
    found = []
    for _ in range(runs):
        out = run(argv, env)
        hit = pattern.search(out)
        if not hit:
            sys.exit("%s printed no %r:\n%s" % (argv[-1], pattern.pattern,
                                                out))
        found.append(float(hit.group(1)))
    return pick(found)


def processes_at_once(vorn, board, script, image, env, cores):
    """(instructions, summed MIPS, the slowest one's MIPS) of one
    single-processor run in each of as many processes as cores, started
    together, each pinned to its core: what the host gives four cores at
    once, without any sharing."""
    argv = [vorn, "--no-color"] + DEFINES + ["-D", "image=" + image, "-D",
            "runner=gr740-cpu0", board, script, "--run-command-string",
            INSTRUCTIONS]
    started = [subprocess.Popen(["taskset", "-c", c] + argv, env=env,
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE) for c in cores]
    steps, mips, slowest = 0, 0.0, None
    for process in started:
        out, err = process.communicate()
        out = out.decode(errors="replace")
        wall = WALL.findall(out)
        numbers = [w for w in out.split() if w.isdigit()]
        if process.returncode != 0 or not wall or not numbers:
            sys.exit("a run of the processes at once failed:\n%s%s"
                     % (out, err.decode(errors="replace")))
        steps += int(numbers[-1])
        one = int(numbers[-1]) / sum(float(w) for w in wall) / 1e6
        mips += one
        slowest = one if slowest is None else min(slowest, one)
    return steps, mips, slowest


def core_list(cores):
    """The host cores of a taskset list such as 2-5 or 2,4,6."""
    found = []
    for part in cores.split(","):
        low, _, high = part.partition("-")
        found += [str(c) for c in range(int(low), int(high or low) + 1)]
    return found


def one_thread_mode(vorn, board, one, env, runs, cores, alone):
    """One LEON4 on a global scheduler of one thread, at its default
    quantum, the other three unbound: what the quantum ends alone cost a
    processor, with no other thread to wait for or to share lines with."""
    processors = CPUS[:1]
    with tempfile.NamedTemporaryFile("w", suffix=".vorn") as halting, \
            tempfile.NamedTemporaryFile("w", suffix=".vorn") as measured:
        halting.write(slices(None, cores, processors))
        halting.flush()
        ticks = run([vorn, "--no-color"] + DEFINES +
                    ["-D", "image=" + one, board, halting.name,
                     "--run-command-string", "sched0.quanta"], env).split()[-1]
        measured.write(timed(None, cores, processors))
        measured.flush()
        secs = halt_time(vorn, board, halting.name, one, env) + \
            2 * int(ticks) * 1e-9
        steps, wall, mips = best_mips(
            lambda: guest_run(vorn, board, measured.name, one, "sched0", 1,
                              env, cores[0], ["-D", "secs=%.9f" % secs]),
            runs)
        print("one LEON4 on one scheduler thread (core %s), three unbound: %d "
              "instructions in %.2f s, %.1f MIPS (best of %d), %.2fx one by "
              "itself, %d times it %.2fx (four threads with no wait and "
              "nothing shared)" % (cores[0], steps, wall, mips, runs,
                                   mips / alone, len(CPUS),
                                   len(CPUS) * mips / alone))


def threaded_mode(vorn, board, smp, smp_expected, four, env, runs, cores,
                  alone, quantum):
    """The four processors on four threads at the quantum (None: the
    scheduler's default), once the smp guest prints there what it
    prints under the machine."""
    with tempfile.NamedTemporaryFile("w", suffix=".vorn") as halting, \
            tempfile.NamedTemporaryFile("w", suffix=".vorn") as measured:
        halting.write(slices(quantum, core_list(cores)))
        halting.flush()
        differs, ticks = threaded_smp_differs(vorn, board, halting.name, smp,
                                              smp_expected, env)
        print("quantum of sched0: %s ticks of its 1 GHz clock%s"
              % (ticks, "" if quantum else " (its default)"))
        if differs:
            print("four LEON4 on four scheduler threads: not measured, the "
                  "smp guest prints %s" % differs)
            return
        measured.write(timed(quantum, core_list(cores)))
        measured.flush()
        # Two quanta (ticks of 1 ns) beyond the halt.
        secs = halt_time(vorn, board, halting.name, four, env) + \
            2 * int(ticks) * 1e-9
        steps, wall, mips = best_mips(
            lambda: guest_run(vorn, board, measured.name, four, "sched0", 4,
                              env, cores, ["-D", "secs=%.9f" % secs]), runs)
        print("four LEON4 on four scheduler threads (cores %s): %d "
              "instructions in %.2f s, %.1f MIPS (best of %d), %.2fx one "
              "by itself" % (cores, steps, wall, mips, runs, mips / alone))


def main():
    if "--bt=0" in sys.argv:
        sys.argv.remove("--bt=0")
        DEFINES.extend(["-D", "bt=0"])
        print("translation off: every processor runs on its interpreter")
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    core = sys.argv[3] if len(sys.argv) > 3 else "2"
    threaded_cores = sys.argv[4] if len(sys.argv) > 4 else "2-5"
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(build, "share", "vorn", "sysconfig", "gr740.vorn")
    guests = os.path.join(build, "bench", "guests", "sparc")
    one = os.path.join(guests, "smpcompute1.elf")
    four = os.path.join(guests, "smpcompute4.elf")
    smp = os.path.join(build, "tests", "guests", "sparc", "leon4", "smp.elf")
    smp_expected = os.path.join(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))), "tests", "guests", "sparc", "leon4",
        "expected", "smp.out")
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home

    quantum = run([vorn, "--no-color", board, "--run-command-string",
                   "gr740-machine.quanta"], env).split()[-1]
    print("default quantum of gr740-machine: %s ns" % quantum)
    with tempfile.NamedTemporaryFile("w", suffix=".vorn") as script:
        script.write(RUN)
        script.flush()
        results = {}
        for name, image, runner, processors in (
                ("one LEON4 by itself", one, "gr740-cpu0", 1),
                ("one LEON4 under the machine, three powered down", one,
                 "gr740-machine", 1),
                ("four LEON4 under the machine", four, "gr740-machine", 4)):
            steps, wall, mips = best_mips(
                lambda: guest_run(vorn, board, script.name, image, runner,
                                  processors, env, core), runs)
            results[name] = mips
            print("%s: %d instructions in %.2f s, %.1f MIPS (best of %d)"
                  % (name, steps, wall, mips, runs))
        alone = results["one LEON4 by itself"]
        print("four under the machine / one by itself: %.2fx (target 3.5x)"
              % (results["four LEON4 under the machine"] / alone))
        print("one under the machine / one by itself: %.2fx"
              % (results["one LEON4 under the machine, three powered down"]
                 / alone))
        cores = core_list(threaded_cores)
        best = max((processes_at_once(vorn, board, script.name, one, env,
                                      cores) for _ in range(runs)),
                   key=lambda r: r[1])
        print("one LEON4 in each of %d processes at once (cores %s, the "
              "host's bound): %.1f MIPS summed (best of %d), %.2fx one by "
              "itself; the slowest %.1f MIPS, %d times it %.2fx (the pace "
              "of lock step)" % (len(cores), threaded_cores, best[1], runs,
                                 best[1] / alone, best[2], len(cores),
                                 len(cores) * best[2] / alone))

    one_thread_mode(vorn, board, one, env, runs, core_list(threaded_cores),
                    alone)

    quanta = [int(q) for q in sys.argv[5].split(",")] \
        if len(sys.argv) > 5 else [None]
    for quantum in quanta:
        threaded_mode(vorn, board, smp, smp_expected, four, env, runs,
                      threaded_cores, alone, quantum)

    # The two in turn, so that a change of the core's speed meets both:
    # the ratio is the median of the pairs'.
    loop = {"Leon4InterpBench": [], "Leon3InterpBench": []}
    for _ in range(runs):
        for name, found in loop.items():
            found.append(best_value(["taskset", "-c", core,
                                     os.path.join(build, "bench", name)],
                                    LOOP, env, 1, max))
    for name, found in loop.items():
        print("%s integer loop: %.0f MIPS (best of %d)"
              % (name, max(found), runs))
    ratios = sorted(four / three for four, three in
                    zip(loop["Leon4InterpBench"], loop["Leon3InterpBench"]))
    print("LEON4 / LEON3 on the integer loop: %.3f (median of %d pairs run "
          "in turn; target within 5%%)" % (ratios[len(ratios) // 2], runs))

    raise_ack = best_value(["taskset", "-c", core,
                            os.path.join(build, "bench", "GrlibDeviceBench"),
                            "--benchmark_filter=BM_IrqAmpRaiseAndAckFourCpus"],
                           IRQAMP, env, runs, min)
    print("IRQ(A)MP raise of a line unmasked on four processors, with the "
          "acknowledge: %.1f ns (best of %d; target below 300 ns)"
          % (raise_ack, runs))
    shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
