#!/usr/bin/env python3
"""Runs a P2020 guest on the P2020 board script and compares its console
transcript with the expected file:

    run_guest.py VORN BOARD_SCRIPT EXPECTED -D name=value...
                 [--symbol NAME]... [SCRIPT...]

The board script boots the image the -D arguments name (elf or bootimage,
with ccsr=0xE0000000) and runs until core 0 idles at the guest's end; the
console writes what the first DUART channel sends on standard output,
between the loader's "start address" line and the machine's report. Scripts after the board script
run once it returns; "--symbol NAME" defines NAME as the address of that
symbol of the image (-D elf= or, for a script that boots it itself,
-D image=). Exits with 77 (skipped), saying why, while the e500
or P2020 plug-in or the board script is missing."""
import difflib, os, re, shutil, subprocess, sys, tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                ".."))
from elfsym import symbol


def main():
    vorn, board, expected = sys.argv[1:4]
    rest = sys.argv[4:]
    lib = os.path.join(os.path.dirname(vorn), "..", "lib")
    for needed in (os.path.join(lib, "libVORNE500.so"),
                   os.path.join(lib, "libVORNP2020Devices.so"), board):
        if not os.path.exists(needed):
            print("skipped: %s is not built" % needed)
            return 77
    defines = []
    scripts = []
    symbols = []
    while rest:
        if rest[0] == "-D":
            defines += rest[:2]
            rest = rest[2:]
        elif rest[0] == "--symbol":
            symbols.append(rest[1])
            rest = rest[2:]
        else:
            scripts.append(rest.pop(0))
    image = [d.split("=", 1)[1] for d in defines
             if d.startswith("elf=") or d.startswith("image=")]
    for name in symbols:
        address, _ = symbol(image[0], name)
        defines += ["-D", "%s=0x%x" % (name, address)]
    home = tempfile.mkdtemp()
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    try:
        proc = subprocess.run(
            [vorn, "--no-color", "--log-stderr"] + defines + [board] +
            scripts, stdin=subprocess.DEVNULL, capture_output=True,
            text=True, env=env, timeout=100)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    # The board's notice when a script after it loads the image, then the
    # loader's line, and the machine's report after each run.
    got = re.sub(r"^p2020\.vorn: no image given .*\n", "", proc.stdout)
    if got.startswith("start address = "):
        got = got.split("\n", 1)[1] if "\n" in got else ""
    got = re.sub(r"^machine: cpuidx = \d+\n", "", got, flags=re.M)
    want = open(expected).read()
    failed = False
    if proc.returncode != 0:
        print("FAILED: exit status %d" % proc.returncode)
        failed = True
    if got != want:
        print("FAILED: the console differs from %s" % expected)
        sys.stdout.writelines(difflib.unified_diff(
            want.splitlines(True), got.splitlines(True), "expected",
            "console"))
        failed = True
    # A simulation error (a failed boot record, an access nothing answers)
    # fails the run; a missing user configuration file is no error here.
    errors = [l for l in proc.stderr.splitlines()
              if l.startswith("error:") and "config.yaml" not in l]
    if errors:
        print("FAILED: the run reported errors")
        failed = True
    if failed:
        sys.stdout.write(proc.stderr[-4000:])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
