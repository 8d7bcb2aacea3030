#!/usr/bin/env python3
"""Writes the expected text of each short PowerPC benchmark guest as QEMU
leaves it in the guest's output buffer for the same image, on its e500v2
and on its 750 (bench/ppc_guest_bench.py runs them):

    make_expected.py BUILD_DIR

Needs qemu-system-ppc and gdb-multiarch; the test suite itself only reads
the files this writes (expected/<cpu>-<guest>.out)."""
import os
import shutil
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "bench"))
from ppc_guest_bench import CPUS, PowerPCRunner  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    qemu = shutil.which("qemu-system-ppc")
    if not qemu or not shutil.which("gdb-multiarch"):
        sys.exit("needs qemu-system-ppc and gdb-multiarch")
    out = os.path.join(HERE, "expected")
    os.makedirs(out, exist_ok=True)
    for cpu in CPUS:
        runner = PowerPCRunner(build, 0, cpu)
        for guest in runner.guests():
            _, lines = runner.qemuRun(qemu, runner.image(guest, "short"))
            if not lines[0]:
                sys.exit(f"{cpu} {guest}: no output from QEMU")
            with open(os.path.join(out, f"{cpu}-{guest}.out"), "w") as f:
                f.write(lines[0] + "\n")
            print(f"{cpu} {guest}: {lines[0]}")
        shutil.rmtree(runner.home, ignore_errors=True)


if __name__ == "__main__":
    main()
