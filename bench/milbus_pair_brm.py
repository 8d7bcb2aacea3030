#!/usr/bin/env python3
"""What 1553 traffic between two LEON3 boards costs.

Runs the two boards of leon3-pair.vorn joined by a 1553 bus
(tests/guests/sparc/milbus/brm_pair.vorn) for SECS simulated seconds,
each processor spinning in its guest: board a's B1553BRM as bus controller
sends one 32-word transfer to board b's, terminal 5, in every 1 ms minor
frame (brm_slots_bc.c, brm_slots_rt.c); then the same without the traffic
(the controller is never started). Prints the wall time of both (best of
RUNS), the traffic's share of the run, the transfers the bus carried and
the transfers per host second.

    bench/milbus_pair_brm.py BUILD_DIR [RUNS] [SECS]

RUNS defaults to 3, SECS to 10.
"""
import os, re, shutil, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.join(HERE, "..", "tests", "guests", "sparc", "milbus")

RUN = """
object-prop-write prop=a-brm.config.bc.minorFrameTimerFreq value=1000000
memory-write obj=a-mem addr=0x40100000 data=$traffic elemsize=2
memory-load obj=a-mem file=$bc start-addr-var=entry
object-prop-write prop=a-cpu0.pc value=$entry
object-prop-write prop=a-cpu0.npc value=$entry + 4
memory-load obj=b-mem file=$rt start-addr-var=entry
object-prop-write prop=b-cpu0.pc value=$entry
object-prop-write prop=b-cpu0.npc value=$entry + 4
sched0.run secs=$secs
words = milbus.stats.sentWords
echo "words:" $words
"""
WORDS = re.compile(r"^words: (\d+)", re.M)


def run(vorn, pair, images, script, traffic, secs, scratch):
    argv = [vorn, "--no-color", "-D", "extra=" + os.path.join(
                SOURCES, "brm_pair.vorn"),
            "-D", "bc=" + os.path.join(images, "brm_slots_bc.elf"),
            "-D", "rt=" + os.path.join(images, "brm_slots_rt.elf"),
            "-D", "traffic=%d" % traffic, "-D", "secs=%s" % secs,
            pair, script]
    env = dict(os.environ, HOME=scratch)
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, cwd=scratch,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    out = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        sys.exit("vorn failed: %s\n%s%s" % (" ".join(argv), out,
                                             done.stderr.decode()))
    words = WORDS.search(out)
    if not words:
        sys.exit("no word count in the output:\n" + out)
    return wall, int(words.group(1))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    secs = sys.argv[3] if len(sys.argv) > 3 else "10"
    vorn = os.path.join(build, "bin", "vorn")
    pair = os.path.join(build, "share", "vorn", "sysconfig", "leon3-pair.vorn")
    images = os.path.join(build, "tests", "guests", "sparc", "milbus")
    scratch = tempfile.mkdtemp(prefix="vorn-milbus-")
    try:
        script = os.path.join(scratch, "run.vorn")
        with open(script, "w") as f:
            f.write(RUN)
        best = {}
        for traffic in (1, 0):
            walls = []
            for _ in range(runs):
                wall, words = run(vorn, pair, images, script, traffic, secs,
                                  scratch)
                walls.append(wall)
            best[traffic] = (min(walls), words)
        wall, words = best[1]
        quiet, none = best[0]
        transfers = words // 34  # command, 32 data words, status
        print("with traffic:    %.3f s wall, %d transfers (%d words)" %
              (wall, transfers, words))
        print("without traffic: %.3f s wall (%d words)" % (quiet, none))
        print("traffic adds:    %.1f %%" % (100.0 * (wall - quiet) / quiet))
        print("transfers per host second: %.0f" % (transfers / wall))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
