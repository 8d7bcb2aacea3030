"""What the interpreter benchmarks of the LEON2 and the ERC32 share: the
integer loop and compute on one board and the same sources on the LEON3
board (leon3.vorn), each pinned to one host core, with per guest and board
the best wall time, the guest instructions and the MIPS, and per guest the
board's MIPS over the LEON3's. Every run has translation off (-D bt=0), so
that the figures are the interpreter's alone: the boards translate hot code
by default.

    main(BOARD, LABEL, USAGE) with sys.argv BUILD_DIR [RUNS] [CORE]

BOARD names the board script (BOARD.vorn), its processor (BOARD-cpu) and
the guests' directory under tests/guests/sparc; LABEL names it in the
ratio lines.
"""
import os
import shutil
import sys
import tempfile

from benchrun import best_run


def main(board_name, label, usage):
    if len(sys.argv) < 2:
        sys.exit(usage)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    core = sys.argv[3] if len(sys.argv) > 3 else "2"
    vorn = os.path.join(build, "bin", "vorn")
    sysconfig = os.path.join(build, "share", "vorn", "sysconfig")
    guests = os.path.join(build, "tests", "guests", "sparc")
    boards = {
        board_name: (os.path.join(sysconfig, board_name + ".vorn"),
                     board_name + "-cpu",
                     {"intloop": board_name + "/intloop.elf",
                      "compute": board_name + "/compute.elf"}),
        "leon3": (os.path.join(sysconfig, "leon3.vorn"), "cpu0",
                  {"intloop": "leon2/intloop-leon3.elf",
                   "compute": "leon3/compute.elf"}),
    }
    home = tempfile.mkdtemp(prefix="vorn-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    mips = {}
    print("The interpreter alone: translation off (-D bt=0) in every run")
    for board, (script, cpu, images) in boards.items():
        for guest, image in images.items():
            path = os.path.join(guests, image)
            if not os.path.exists(path):
                print(f"{board} {guest}: no {path}")
                continue
            argv = ["taskset", "-c", core, vorn, "--no-color", "-D", "bt=0",
                    "-D", "elf=" + path, script, "--run-command-string",
                    f"{cpu}.steps - {cpu}.idleSteps"]
            wall, out = best_run(argv, env, runs)
            numbers = [w for w in out.split() if w.isdigit()]
            steps = int(numbers[-1]) if numbers else 0
            mips[board, guest] = steps / wall / 1e6
            print(f"{board} {guest}: wall {wall * 1000:.1f} ms (best of "
                  f"{runs}), {steps} instructions, "
                  f"{mips[board, guest]:.1f} MIPS")
    shutil.rmtree(home, ignore_errors=True)
    for guest in ("intloop", "compute"):
        if (board_name, guest) in mips and mips.get(("leon3", guest)):
            print(f"{guest}: {label}/LEON3 MIPS "
                  f"{mips[board_name, guest] / mips['leon3', guest]:.2f}")
