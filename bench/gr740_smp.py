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
all at the machine's default quantum, which is printed. Then the integer
loop of the interpreter benchmark on a LEON4 (Leon4InterpBench) against a
LEON3 (Leon3InterpBench), and the IRQ(A)MP's raise and acknowledge of one
line unmasked on four processors (GrlibDeviceBench).

    bench/gr740_smp.py BUILD_DIR [RUNS] [CORE]

RUNS defaults to 3, CORE (the host core every run is pinned to) to 2.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources

CPUS = ["gr740-cpu%d" % n for n in range(4)]

# The board without "elf", then the image: every processor starts at the
# entry (processors 1 to 3 once processor 0 switches them on).
RUN = """
memory-load obj=gr740-mem file=$image start-addr-var=entry
%s
run obj=$runner perf=1
""" % "\n".join("%s.pc = $entry\n%s.npc = $entry + 4" % (c, c) for c in CPUS)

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


def guest_run(vorn, board, script, image, runner, processors, env, core):
    """(instructions, wall seconds) of one run; the guest must have
    printed its checksum line."""
    out = run(["taskset", "-c", core, vorn, "--no-color",
               "-D", "image=" + image, "-D", "runner=" + runner,
               board, script, "--run-command-string", INSTRUCTIONS], env)
    if "processors %08x checksum" % processors not in out or \
            " same" not in out:
        sys.exit("%s on %s: no checksum line in %r" % (image, runner, out))
    wall = WALL.findall(out)
    numbers = [w for w in out.split() if w.isdigit()]
    if not wall or not numbers:
        sys.exit("no performance report or step count in %r" % out)
    return int(numbers[-1]), float(wall[-1])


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


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    core = sys.argv[3] if len(sys.argv) > 3 else "2"
    vorn = os.path.join(build, "bin", "vorn")
    board = os.path.join(build, "share", "vorn", "sysconfig", "gr740.vorn")
    guests = os.path.join(build, "bench", "guests", "sparc")
    one = os.path.join(guests, "smpcompute1.elf")
    four = os.path.join(guests, "smpcompute4.elf")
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

    loop = {}
    for name in ("Leon4InterpBench", "Leon3InterpBench"):
        loop[name] = best_value(["taskset", "-c", core,
                                 os.path.join(build, "bench", name)],
                                LOOP, env, runs, max)
        print("%s integer loop: %.0f MIPS (best of %d)"
              % (name, loop[name], runs))
    print("LEON4 / LEON3 on the integer loop: %.3f (target within 5%%)"
          % (loop["Leon4InterpBench"] / loop["Leon3InterpBench"]))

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
