#!/usr/bin/env python3
"""Runs a 750 guest on the 750 board script and compares the text it left
in outbuf with the expected file:

    run_guest.py VORN BOARD_SCRIPT RUN_SCRIPT IMAGE EXPECTED

The board script loads the image and runs it for a twentieth of a
simulated second; RUN_SCRIPT dumps outbuf with memory-read, and the dump's
bytes up to the first NUL are the guest's text. Exits with 77 (skipped),
saying why, while the plug-in or the board script is missing."""
import difflib, os, re, shutil, subprocess, sys, tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e500"))
from elfsym import symbol

DUMP_LINE = re.compile(r"^[0-9a-f]{9}: ((?: [0-9a-f]{2,8})+) : ")


def text_of(dump):
    """The bytes of a memory-read dump, up to the first NUL."""
    data = bytearray()
    for line in dump.splitlines():
        found = DUMP_LINE.match(line)
        if found:
            data += bytes.fromhex(found.group(1).replace(" ", ""))
    return bytes(data).split(b"\0", 1)[0]


def main():
    vorn, board, run, image, expected = sys.argv[1:6]
    plugin = os.path.join(os.path.dirname(vorn), "..", "lib",
                          "libVORNPPC750.so")
    for needed in (plugin, board):
        if not os.path.exists(needed):
            print("skipped: %s is not built" % needed)
            return 77
    outbuf, outlen = symbol(image, "outbuf")
    home = tempfile.mkdtemp()
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    try:
        proc = subprocess.run(
            [vorn, "--no-color", "--log-stderr", "-D", "elf=" + image,
             "-D", "time=0.05", "-D", "outbuf=0x%x" % outbuf,
             "-D", "outlen=%d" % min(outlen, 16384), board, run],
            stdin=subprocess.DEVNULL, capture_output=True, text=True,
            env=env, timeout=100)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    got = text_of(proc.stdout).decode(errors="replace")
    want = open(expected).read()
    failed = False
    if proc.returncode != 0:
        print("FAILED: exit status %d" % proc.returncode)
        failed = True
    if got != want:
        print("FAILED: outbuf differs from %s" % expected)
        sys.stdout.writelines(difflib.unified_diff(
            want.splitlines(True), got.splitlines(True), "expected", "outbuf"))
        failed = True
    if failed:
        print("--- simulator log (last lines)")
        print("\n".join(proc.stderr.splitlines()[-20:]))
    return 1 if failed else 0


sys.exit(main())
