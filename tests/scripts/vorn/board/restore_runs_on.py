#!/usr/bin/env python3
"""A restored board goes on as the saved one.

  restore_runs_on.py VORN SYSCONFIG GUESTS BOARD GUEST SAVE RUN [-D x=y]...
                     [obj=RUNNABLE]

The board boots the guest (GUESTS/GUEST) and runs it SAVE simulated
seconds; there it is saved and runs on RUN seconds, printing what the
guest prints then, and is saved again. The first snapshot is then restored
in full and in place in the same vorn, and in a fresh vorn whose board has
no image, and each of the three runs RUN seconds: each must print the same
text and end in the same machine as the uninterrupted run (registers,
devices, pending events, memory, steps and time as the end snapshot holds
them).
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snapshot_state as state  # noqa: E402


def between(text, first, last):
    start = text.index(first) + len(first)
    return text[start:text.index(last, start)]


def main():
    vorn, sysconfig, guests, board, guest, save_at, run_for = sys.argv[1:8]
    extra = sys.argv[8:]
    run, defines = state.board_arguments(extra)
    script = os.path.join(sysconfig, board + ".vorn")
    cwd = tempfile.mkdtemp(prefix="vorn-restore-runs-on-")
    failures = []

    def session(args, runs):
        """vorn on args, each of runs (mark, restore) then running on and
        saving "<mark>.json"; its output, or None with the failure told."""
        commands = ""
        for mark, restore in runs:
            commands += (f"{restore}\necho begin{mark}\n{run}time={run_for}\n"
                         f"echo stop\nsave file={mark}.json\n")
        done = state.vorn(vorn, args, commands, cwd)
        if f"begin{runs[-1][0]}" not in done.stdout or \
                state.errors(done.stderr):
            print("FAILED: vorn", " ".join(args), done.stdout, done.stderr)
            return None
        return done.stdout

    try:
        boot = defines + ["-D", f"elf={os.path.join(guests, guest)}",
                          "-D", f"time={save_at}", script]
        saved = session(boot, [("end", "save file=s.json"),
                               ("full", "restore file=s.json"),
                               ("inplace", "restore file=s.json inplace=1")])
        fresh = session(defines + [script], [("fresh", "restore file=s.json")])
        if saved is None or fresh is None:
            return 1
        expected = between(saved, "beginend", "stop")
        for how, out in (("full", saved), ("inplace", saved),
                         ("fresh", fresh)):
            text = between(out, "begin" + how, "stop")
            if text != expected:
                failures.append(f"{how}: the guest printed {text!r}, "
                                f"not {expected!r}")
            diff = state.differences(cwd, "end.json", how + ".json")
            if diff:
                failures.append(f"{how}: " + "; ".join(diff[:10]))
    finally:
        shutil.rmtree(cwd)
    for failure in failures:
        print("FAILED:", board, guest, failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
