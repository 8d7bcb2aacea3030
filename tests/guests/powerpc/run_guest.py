#!/usr/bin/env python3
"""Runs an e500 or 750 guest on its board script and compares the text it
left in outbuf with the expected file:

    run_guest.py PLUGIN VORN BOARD_SCRIPT RUN_SCRIPT IMAGE EXPECTED
    run_guest.py --snapshot SECONDS PLUGIN VORN BOARD_SCRIPT SCRIPT_DIR IMAGE
                 EXPECTED

PLUGIN names the processor's plug-in (VORNE500, VORNPPC750).

The board script loads the image and runs it for a twentieth of a
simulated second, long enough for every guest to reach the loop at its
end; RUN_SCRIPT (run_guest.vorn) then dumps outbuf with memory-read, and
the dump's bytes up to the first NUL are the guest's text.

With --snapshot the board script runs the guest for SECONDS only, then
SCRIPT_DIR/snapshot_save.vorn saves the machine and dumps what the guest
has written so far, which must begin the expected text and stop short
of its end; a fresh vorn restores the snapshot into the board
built without an image (snapshot_restore.vorn), runs on and must end with
the expected text.

Exits with 77 (skipped), saying why, while the plug-in or the board
script is missing."""
import difflib, os, shutil, sys, tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
from elfsym import symbol
from vornrun import missing, run_vorn, text_of


def differs(want, got, what):
    """Prints the difference of the texts under a FAILED line."""
    print("FAILED: %s" % what)
    sys.stdout.writelines(difflib.unified_diff(
        want.splitlines(True), got.splitlines(True), "expected", "outbuf"))


def main():
    args = sys.argv[1:]
    snapshot_at = None
    if args[0] == "--snapshot":
        snapshot_at, args = args[1], args[2:]
    name, args = args[0], args[1:]
    # The runs happen in a scratch directory: the paths must not be relative.
    vorn, board, run, image, expected = map(os.path.abspath, args[:5])
    absent = missing(vorn, name, board)
    if absent:
        print("skipped: %s is not built" % absent)
        return 77
    outbuf, outlen = symbol(image, "outbuf")
    dump = [("outbuf", "0x%x" % outbuf), ("outlen", outlen)]
    want = open(expected).read()
    scratch = tempfile.mkdtemp()
    runs = []
    failed = False
    try:
        if snapshot_at is None:
            runs.append(run_vorn(vorn, [("elf", image), ("time", 0.05)] + dump,
                                 [board, run], scratch))
        else:
            saved = [("snapshot", os.path.join(scratch, "guest.json"))] + dump
            runs.append(run_vorn(
                vorn, [("elf", image), ("time", snapshot_at)] + saved,
                [board, os.path.join(run, "snapshot_save.vorn")], scratch))
            part = text_of(runs[0].stdout).decode(errors="replace")
            if not part or len(part) >= len(want) or not want.startswith(part):
                differs(want, part, "the text at the snapshot is not a "
                        "beginning of the expected text short of its end")
                failed = True
            restore = os.path.join(run, "snapshot_restore.vorn")
            runs.append(run_vorn(vorn, saved, [board, restore], scratch))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    got = text_of(runs[-1].stdout).decode(errors="replace")
    for proc in runs:
        if proc.returncode != 0:
            print("FAILED: exit status %d" % proc.returncode)
            failed = True
    if got != want:
        differs(want, got, "outbuf differs from %s" % expected)
        failed = True
    if failed:
        for proc in runs:
            print("--- simulator log (last lines)")
            print("\n".join(proc.stderr.splitlines()[-20:]))
    return 1 if failed else 0


sys.exit(main())
