#!/usr/bin/env python3
"""Checks a link capture with tshark against an expected listing:
    check_capture.py CAPTURE EXPECTED
Each frame is listed as its length, its check-sequence status (tshark
checking the FCS: 1 good, 0 bad), the pad bytes the controller added to a
frame shorter than 60 bytes, its protocols and tshark's summary.
Exits with 77 (skipped) when tshark is missing."""
import difflib, shutil, subprocess, sys

def main():
    capture, expected = sys.argv[1:3]
    tshark = shutil.which("tshark")
    if not tshark:
        print("skipped: tshark is not installed")
        return 77
    proc = subprocess.run(
        [tshark, "-r", capture, "-o", "eth.fcs:always",
         "-o", "eth.check_fcs:TRUE", "-o", "ip.check_checksum:TRUE",
         "-o", "udp.check_checksum:TRUE", "-T", "fields",
         "-e", "frame.len", "-e", "eth.fcs.status", "-e", "ip.checksum.status",
         "-e", "udp.checksum.status", "-e", "eth.padding",
         "-e", "frame.protocols", "-e", "_ws.col.Info"],
        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        print("FAILED: tshark: %s" % proc.stderr.strip())
        return 1
    got = proc.stdout
    want = open(expected).read()
    if got != want:
        print("FAILED: the capture differs from %s" % expected)
        sys.stdout.writelines(difflib.unified_diff(
            want.splitlines(True), got.splitlines(True), "expected", "capture"))
        return 1
    return 0

if __name__ == "__main__":
    sys.exit(main())
