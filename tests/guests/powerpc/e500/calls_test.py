#!/usr/bin/env python3
"""Runs calls.vorn on the calls guest after the e500 board script and
checks what the instrumentation commands did:

    calls_test.py VORN BOARD_SCRIPT CALLS_SCRIPT IMAGE

- the call without a script logs "Call handler invoked at" with the
  function's address each of the three times it runs;
- the call with hook.vs runs its Python (hook.py prints a line) once;
- the call with fail.vs, whose Python raises, logs "Execution of fail.vs
  failed" and the guest runs on to its end;
- the skip jumps over the one instruction at skip_here;
- the idle operation of tag 3 holds the processor at idle_here, idling,
  until "wake-up", after which it falls through once and the guest runs on
  into the recursion and its branch to itself at bottom_loop;
- the stack trace prints the current frame and 32 callers, 33 lines of
  "0x" words: pc at bottom_loop, every caller's return address in deep;
- the stack trace of an unmapped pc fails with "Could not read from
  cpu.pc = 70000000".

Exits with 77 (skipped), saying why, while the e500 plug-in or the board
script is missing."""
import os, re, shutil, sys, tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from elfsym import symbol
from vornrun import run_vorn, text_of

HOOK_VS = 'script-run file="hook.py"\n'
HOOK_PY = 'print("python call hook ran")\n'
FAIL_VS = 'script-run script="raise RuntimeError(\'call hook fails\')"\n'
FRAME = re.compile(r"^0x[0-9a-f]{8} 0x[0-9a-f]{8}( 0x[0-9a-f]{8})? 0x[0-9a-f]{8} ")


def main():
    vorn, board, calls, image = map(os.path.abspath, sys.argv[1:5])
    plugin = os.path.join(os.path.dirname(vorn), "..", "lib", "libVORNE500.so")
    for needed in (plugin, board):
        if not os.path.exists(needed):
            print("skipped: %s is not built" % needed)
            return 77
    names = ["counted", "hooked", "failing", "skip_here", "idle_here",
             "bottom_loop"]
    at = {name: symbol(image, name)[0] for name in names}
    deep, deep_size = symbol(image, "deep")
    outbuf = symbol(image, "outbuf")[0]
    variables = [("image", image), ("outbuf", "0x%x" % outbuf),
                 ("outlen", 64)]
    variables += [(name, "0x%x" % at[name]) for name in names]
    scratch = tempfile.mkdtemp()
    try:
        for name, text in (("hook.vs", HOOK_VS), ("hook.py", HOOK_PY),
                           ("fail.vs", FAIL_VS)):
            with open(os.path.join(scratch, name), "w") as f:
                f.write(text)
        proc = run_vorn(vorn, variables, [board, calls], scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    out, err = proc.stdout, proc.stderr
    problems = []

    def check(ok, what):
        if not ok:
            problems.append(what)

    log = out + err
    check(log.count("Call handler invoked at %08x" % at["counted"]) == 3,
          "three call-handler lines with counted's address")
    check(out.count("python call hook ran") == 1, "the Python hook's line once")
    check(log.count("Execution of fail.vs failed") == 1,
          "the failing script logged once")
    lines = [line.rstrip() for line in out.splitlines()]

    def after(label):
        i = lines.index(label)
        return lines[i + 1]

    try:
        check(int(after("pc while idle")) == at["idle_here"],
              "the first run held at idle_here")
        check(int(after("idle steps")) > 4000000,
              "most of the first run's 5000000 steps idle")
        check(int(after("pc after the wake-up")) == at["bottom_loop"],
              "the run after the wake-up at bottom_loop")
        start = lines.index("stack trace") + 1
    except (ValueError, IndexError):
        problems.append("the echoed labels in the output")
        start = len(lines)
    frames = []
    for line in lines[start:]:
        if not FRAME.match(line):
            break
        frames.append(line.split())
    check(len(frames) == 33, "33 stack-trace lines (got %d)" % len(frames))
    if frames:
        check(int(frames[0][0], 16) == at["bottom_loop"],
              "the first line at bottom_loop")
        check(all(deep <= int(f[0], 16) < deep + deep_size
                  for f in frames[1:]), "every caller's return in deep")
    check(text_of(out) == b"calls\nhits=00000005 skipped=00000000 \n",
          "the guest's text: five hits, the store skipped")
    check("Could not read from cpu.pc = 70000000" in log,
          "the unmapped pc's command error")
    if problems:
        for p in problems:
            print("FAILED: %s" % p)
        print("--- standard output\n" + out)
        print("--- log (last lines)\n" + "\n".join(err.splitlines()[-30:]))
        return 1
    return 0


sys.exit(main())
