"""What the benchmark scripts share: the best wall time of several runs of
one program."""
import subprocess
import time


def best_run(argv, env, runs, before=None):
    """The best wall seconds of Runs runs and the last run's output; before,
    when given, is called ahead of each run, outside its time."""
    best, out = None, ""
    for _ in range(runs):
        if before:
            before()
        start = time.perf_counter()
        done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        best = wall if best is None else min(best, wall)
        out = done.stdout.decode(errors="replace")
    return best, out
