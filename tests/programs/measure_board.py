#!/usr/bin/env python3
"""The measurement models on the LEON3 board running the compute guest.

    measure_board.py VORN BOARD IMAGE EXPECTED

BOARD is the board script (leon3.vorn), IMAGE the compute guest and
EXPECTED its expected console output. One run carries an execution
profiler, a sampler and a script sequencer; a second a serial matcher
that stops the processor at one console line; a third gives the models
bad input. Each run's CSV files are read back with the csv module.
"""
import csv
import os
import subprocess
import sys
import tempfile

FREQ = 50000000          # the board's default processor frequency
PROFILE_HZ = 20000       # a profiler row every 2500 cycles
SAMPLE_HZ = 10000        # a sampler row every 5000 cycles

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(vorn, board, image, workdir, script):
    path = os.path.join(workdir, "measure.vorn")
    with open(path, "w") as f:
        f.write(script)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = workdir
    done = subprocess.run([vorn, "--no-color", "-D", "image=" + image, board,
                           path], cwd=workdir, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=240)
    return (done.returncode, done.stdout.decode(errors="replace"),
            done.stderr.decode(errors="replace"))


# Loads the image and runs it to its halt; the run lets the devices finish.
BOOT = """log-level warning
memory-load obj=mem file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4
"""
RUN_TO_HALT = """run obj=cpu0
"""


def guest_lines(lines):
    """The console lines of the guest: after the image is loaded, before the
    statistics, without the board's log lines and the sequencer's echoes."""
    start = next((i for i, l in enumerate(lines)
                  if l.startswith("start address")), -1) + 1
    guest = []
    for l in lines[start:]:
        if l == "Execution-Stats:":
            break
        if not l.startswith((":", "sequence ")):
            guest.append(l)
    return guest


def profiler_sampler_sequencer(vorn, board, image, expected, workdir):
    with open(os.path.join(workdir, "once.vorn"), "w") as f:
        f.write('echo "sequence once"\n')
    with open(os.path.join(workdir, "tick.vorn"), "w") as f:
        f.write('echo "sequence tick"\n')
    script = BOOT + f"""ExecutionProfiler.new name=prof0 freq={PROFILE_HZ}
object-set-timesource obj=prof0 ts=cpu0
prof0.open-csv file=profile.csv
Sampler.new name=samp0 freq={SAMPLE_HZ}
samp0.add prop=cpu0.pc
samp0.add prop=gpTimer.scaler
object-set-timesource obj=samp0 ts=cpu0
samp0.open-csv file=sample.csv
ScriptSequencer.new name=seq0
object-set-timesource obj=seq0 ts=cpu0
seq0.add-sequence file=once.vorn time=0.001
seq0.add-sequence file=tick.vorn time=0.002 cycle=0.002
""" + RUN_TO_HALT + """prof0.close-csv
samp0.close-csv
cpu0.pstat
"""
    status, out, err = run(vorn, board, image, workdir, script)
    check(status == 0, f"profiler run: exit status {status}: {err}")
    lines = [l.rstrip() for l in out.splitlines()]
    # The guest's output is intact and in order.
    check(guest_lines(lines) == expected.splitlines(),
          "profiler run: the guest's output changed:\n" + out)

    # The once-file ran once at 1 ms, the cyclic one at 2, 4, 6, ... ms.
    steps = None
    for l in lines:
        words = l.split()
        if len(words) == 2 and words[0] == "steps:":
            steps = int(words[-1])
    check(steps is not None and steps > 0, "pstat gave no steps:\n" + out)
    check(lines.count("sequence once") == 1,
          "the once-file did not run exactly once:\n" + out)
    ticks = lines.count("sequence tick")
    check(ticks == 0 or
          lines.index("sequence once") < lines.index("sequence tick"),
          "the cyclic file ran before the one at 1 ms:\n" + out)

    with open(os.path.join(workdir, "profile.csv"), newline="") as f:
        rows = list(csv.reader(f))
    check(len(rows) > 2, f"profile.csv has {len(rows)} lines")
    header, body = rows[0], rows[1:]
    check(len(header) == 45, f"profile header has {len(header)} columns")
    col = {name: i for i, name in enumerate(header)}
    period = 1.0 / PROFILE_HZ
    previous_time = 0.0
    step_sum = 0
    for n, row in enumerate(body, 1):
        if not check(len(row) == 45, f"profile row {n}: {len(row)} columns"):
            break
        time = float(row[col["TIME"]])
        srt = float(row[col["SRT"]])
        total = int(row[col["STEPS(TOTAL)"]])
        instr = int(row[col["STEPS(INSTRUCTIONS)"]])
        idle = int(row[col["STEPS(IDLE)"]])
        # Real values have two decimals.
        check(abs(time - n * period) <= 0.006 and time >= previous_time,
              f"profile row {n}: TIME {time} after {previous_time}")
        check(abs(srt - period) <= 0.005, f"profile row {n}: SRT {srt}")
        check(0 <= total <= period * FREQ,
              f"profile row {n}: {total} steps in {period * FREQ} cycles")
        check(instr + idle == total, f"profile row {n}: {instr}+{idle} "
              f"steps are not {total}")
        previous_time = time
        step_sum += total
    # The first rows are the guest computing, never idle.
    check(int(body[0][col["STEPS(TOTAL)"]]) > 0 and
          int(body[0][col["STEPS(IDLE)"]]) == 0,
          "profile row 1: the processor did not run: " + ",".join(body[0]))
    # Each row counts the steps since the one before: together they are the
    # processor's steps up to the last row, at most one period short.
    if steps is not None:
        check(step_sum <= steps and steps - step_sum <= period * FREQ,
              f"profile steps add up to {step_sum}, the processor's {steps}")
    run_ms = len(body) * period * 1000.0
    # A tick every 2 ms of the run.
    check(int(run_ms / 2.0) - 1 <= ticks <= int(run_ms / 2.0) + 1 and
          ticks >= 1,
          f"{ticks} cyclic runs in about {run_ms:.2f} ms:\n" + out)

    with open(os.path.join(workdir, "sample.csv"), newline="") as f:
        rows = list(csv.reader(f))
    check(rows and rows[0] == ["SRT", "cpu0.pc", "gpTimer.scaler"],
          f"sample header {rows[:1]}")
    cycles = FREQ // SAMPLE_HZ
    pcs = set()
    for n, row in enumerate(rows[1:], 1):
        if not check(len(row) == 3, f"sample row {n}: {row}"):
            break
        check(int(row[0]) == n * cycles,
              f"sample row {n}: SRT {row[0]}, not {n * cycles}")
        pc = int(row[1], 0)
        check(0x40000000 <= pc < 0x40100000,
              f"sample row {n}: pc {row[1]} outside the image")
        pcs.add(pc)
    check(len(rows) > 3 and len(pcs) > 1,
          f"the sampler saw {len(pcs)} pcs in {len(rows) - 1} rows")


def matcher(vorn, board, image, expected, workdir):
    script = BOOT + """SerialMatcher.new name=match0
object-set-timesource obj=match0 ts=cpu0
connect a=apbuart.tx[0] b=match0:SerialIface
connect a=console.serial[0] b=match0:UartIface
match0.add-breakpoint regex="sorted 0+1"
""" + RUN_TO_HALT + """echo "stopped"
"""
    status, out, err = run(vorn, board, image, workdir, script)
    check(status == 0, f"matcher run: exit status {status}: {err}")
    lines = [l.rstrip() for l in out.splitlines()]
    want = expected.splitlines()
    want = want[:want.index("sorted 00000001") + 1] + ["stopped"]
    check(guest_lines(lines) == want,
          "matcher run: not stopped at the line, or output lost:\n" + out +
          "\nwanted:\n" + "\n".join(want))


def bad_input(vorn, board, image, expected, workdir):
    script = BOOT + """ExecutionProfiler.new name=prof0 freq=1000
object-set-timesource obj=prof0 ts=cpu0
if try prof0.open-csv file=no/such/dir/profile.csv {
  echo "opened"
} else {
  echo "refused path"
}
if try ExecutionProfiler.new name=prof1 freq=0 {
  echo "made prof1"
} else {
  echo "refused freq"
}
if try Sampler.new name=samp1 freq=-5 {
  echo "made samp1"
} else {
  echo "refused freq"
}
Sampler.new name=samp0 freq=1000
if try samp0.add prop=cpu0.noSuchProperty {
  echo "added"
} else {
  echo "refused property"
}
SerialMatcher.new name=match0
if try match0.add-breakpoint regex="(DONE" {
  echo "added"
} else {
  echo "refused regex"
}
ScriptSequencer.new name=seq0
object-set-timesource obj=seq0 ts=cpu0
if try seq0.add-sequence file=x.vorn time=0.001 cycle=0 {
  echo "added"
} else {
  echo "refused cycle"
}
""" + RUN_TO_HALT
    status, out, err = run(vorn, board, image, workdir, script)
    check(status == 0, f"bad-input run: exit status {status}: {err}")
    refusals = ["refused path", "refused freq", "refused freq",
                "refused property", "refused regex", "refused cycle"]
    lines = guest_lines([l.rstrip() for l in out.splitlines()])
    check(lines == refusals + expected.splitlines(),
          "bad-input run: not refused, or the guest did not go on to the "
          "end:\n" + out)
    # Each refusal alone, without "try": the command says why.
    setup = """ExecutionProfiler.new name=prof0 freq=1000
Sampler.new name=samp0 freq=1000
SerialMatcher.new name=match0
ScriptSequencer.new name=seq0
object-set-timesource obj=seq0 ts=cpu0
"""
    for command, text in [
            ("prof0.open-csv file=no/such/dir/p.csv",
             "Could not open CSV file for writing."),
            ("samp0.open-csv file=no/such/dir/s.csv",
             "Could not open CSV file for writing."),
            ("ExecutionProfiler.new name=prof1 freq=0",
             "frequency 0 refused: profiling needs a positive frequency"),
            ("Sampler.new name=samp1 freq=-5",
             "frequency -5 refused: sampling needs a positive frequency"),
            ("samp0.add prop=cpu0.noSuchProperty",
             "object cpu0 has no property noSuchProperty"),
            ('match0.add-breakpoint regex="(DONE"', "invalid pattern '(DONE'"),
            ("seq0.add-sequence file=x.vorn time=0.001 cycle=-1",
             "cycle -1 refused: a cyclic sequence needs a positive cycle")]:
        status, out, err = run(vorn, board, image, workdir,
                               setup + command + "\n")
        check(text in out + err,
              f"'{command}': no '{text}' in:\n{out}{err}")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    vorn, board, image = (os.path.abspath(a) for a in sys.argv[1:4])
    with open(sys.argv[4]) as f:
        expected = f.read()
    for case in (profiler_sampler_sequencer, matcher, bad_input):
        with tempfile.TemporaryDirectory() as workdir:
            case(vorn, board, image, expected, workdir)
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
