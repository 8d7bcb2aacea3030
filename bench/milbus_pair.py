#!/usr/bin/env python3
"""Two LEON3 boards (leon3-pair.vorn) with a GR1553B each on one 1553 bus:
board a's controller sends one 32-word transfer to board b's terminal in
every 1 ms slot for 10 simulated seconds (10000 transfers); the same run
with dummy descriptors carries no bus traffic. Prints the best wall time
of each, the transfers per host second and what the traffic adds to the
run (the target is under 10%).

    bench/milbus_pair.py BUILD_DIR [RUNS] [CORE] [interp]

With "interp" the interpreter alone runs the guests (-D bt=0).

The guests are tests/guests/sparc/milbus/gr1553b_stream.c (controller,
built twice, with and without traffic) and gr1553b_sink.c (terminal). The
terminal's per-transfer warning is kept out of the run by the log level.
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchrun import best_run  # noqa: E402

TRANSFERS = 10000


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    core = sys.argv[3] if len(sys.argv) > 3 else "2"
    interp = len(sys.argv) > 4 and sys.argv[4] == "interp"
    vorn = os.path.join(build, "bin", "vorn")
    pair = os.path.join(build, "share", "vorn", "sysconfig", "leon3-pair.vorn")
    guests = os.path.join(build, "tests", "guests", "sparc", "milbus")
    source = os.path.dirname(os.path.abspath(__file__))
    devices = os.path.join(source, "..", "tests", "guests", "sparc", "milbus",
                           "gr1553b_pair.vorn")
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    extra = os.path.join(home, "extra.vorn")
    with open(extra, "w") as f:
        f.write(f'exec file="{devices}"\nlog-level error\n')
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    walls = {}
    for name in ("stream", "stream_idle"):
        image = os.path.join(guests, f"gr1553b_{name}.elf")
        sink = os.path.join(guests, "gr1553b_sink.elf")
        if not (os.path.exists(image) and os.path.exists(sink)):
            print(f"{name}: no {image} or {sink}")
            continue
        argv = ["taskset", "-c", core, vorn, "--no-color",
                "-D", "elfa=" + image, "-D", "elfb=" + sink,
                "-D", "extra=" + extra,
                "-D", "testPlugins=" + os.path.join(build, "tests", "plugins"),
                "-D", "consolea=" + os.path.join(home, f"{name}-a.log"),
                "-D", "consoleb=" + os.path.join(home, f"{name}-b.log"),
                pair]
        if interp:
            argv[4:4] = ["-D", "bt=0"]
        wall, _ = best_run(argv, env, runs)
        walls[name] = wall
        with open(os.path.join(home, f"{name}-a.log")) as f:
            lines = f.read().split("\n")
        console = [line for line in lines if line][-1]  # the last run's
        print(f"{name}: wall {wall:.3f} s (best of {runs}); board a: "
              f"{console}")
    shutil.rmtree(home, ignore_errors=True)
    if "stream" in walls and walls.get("stream_idle"):
        traffic, idle = walls["stream"], walls["stream_idle"]
        print(f"transfers per host second: {TRANSFERS / traffic:.0f}")
        print(f"traffic adds {(traffic - idle) / idle * 100:.1f}% to the run")


if __name__ == "__main__":
    main()
