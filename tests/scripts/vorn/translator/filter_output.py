#!/usr/bin/env python3
"""Replaces what differs from host to host in vorn's output by fixed marks.

Reads standard input, writes standard output:
  - a run of host-code listing lines ("0x" and 16 hexadecimal digits, ":")
    becomes one line "<host code, AT&T>" or "<host code, Intel>" (Intel
    when no line names a register with "%"), with ", latencies" added
    when a line shows an instruction's latency;
  - a fragment's code address becomes HOST;
  - translation times become <time>, the native code size <size>;
  - the support library's note that the user has no configuration file
    goes.
"""
import re
import sys

LISTING = re.compile(r"^0x[0-9a-f]{16}:")
CODE = re.compile(r"\(with code 0x[0-9a-f]+\)")
JITTED = re.compile(r"jitted in \d+ s \d+ ns")
TOTAL = re.compile(r"^  translation-time: \d+ s \d+ ns$")
SIZE = re.compile(r"^  native-code-size: \d+$")
CONFIG = re.compile(r"^error: Could not open .*config\.yaml$")


def flush(run, out):
    if not run:
        return
    syntax = "AT&T" if any("%" in line for line in run) else "Intel"
    latency = ", latencies" if any("Latency:" in line for line in run) else ""
    out.append("<host code, %s%s>" % (syntax, latency))
    run.clear()


def main():
    out = []
    run = []
    for line in sys.stdin.read().splitlines():
        if LISTING.match(line):
            run.append(line)
            continue
        flush(run, out)
        if CONFIG.match(line):
            continue
        line = CODE.sub("(with code HOST)", line)
        line = JITTED.sub("jitted in <time>", line)
        if TOTAL.match(line):
            line = "  translation-time: <time>"
        if SIZE.match(line):
            line = "  native-code-size: <size>"
        out.append(line)
    flush(run, out)
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
