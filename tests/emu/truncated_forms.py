#!/usr/bin/env python3
"""Cuts every line of a module of custom forms short at each token and has
emu-opt parse the results: each must fail with a diagnostic on the cut line
or the line after it, never crash.

Usage: truncated_forms.py EMU_OPT INPUT

Two corpora are made from INPUT: the module cut off at the token (the rest
of the text missing), and the line cut off with the rest of the module kept
after it. Each corpus is one run of EMU_OPT with -split-input-file."""

import re
import subprocess
import sys

TOKEN = re.compile(r'"[^"]*"|[%^@][\w$.-]+|->|[\w.$-]+|\S')
DIAGNOSTIC = re.compile(r'within split at <stdin>:(\d+) offset :(\d+):(\d+): error:')
SPLIT = "// -----"


def run(emu_opt, chunks):
    """Runs emu-opt over the chunks; returns {chunk index: [(line, col)]},
    the exit code and stderr."""
    # A split is named by the line of the separator before it (1 for the
    # first), and its lines are counted from that separator's line.
    text, starts, line = [], {}, 1
    for index, chunk in enumerate(chunks):
        starts[line] = (index, 0 if index == 0 else 1)
        text.append(chunk)
        line += chunk.count("\n") + (1 if index == 0 else 2)
    proc = subprocess.run([emu_opt, "-split-input-file", "-"],
                          input=("\n" + SPLIT + "\n").join(text),
                          capture_output=True, text=True)
    errors = {}
    for match in DIAGNOSTIC.finditer(proc.stderr):
        index, shift = starts[int(match.group(1))]
        errors.setdefault(index, []).append(
            (int(match.group(2)) - shift, int(match.group(3))))
    return errors, proc.returncode, proc.stderr


def main():
    emu_opt, source = sys.argv[1], sys.argv[2]
    lines = open(source).read().split("\n")
    whole = subprocess.run([emu_opt, source], capture_output=True, text=True)
    if whole.returncode != 0:
        sys.exit("the uncut module does not parse:\n" + whole.stderr)

    cut_off, cut_short, cases = [], [], []
    for number, text in enumerate(lines):
        if "emu." not in text or text.lstrip().startswith("//"):
            continue
        tokens = [m.end() for m in TOKEN.finditer(text)]
        for end in tokens[:-1]:
            prefix = "\n".join(lines[:number] + [text[:end]])
            cut_off.append(prefix)
            cut_short.append(prefix + "\n" + "\n".join(lines[number + 1:]))
            # Lines are counted from 1 within a chunk.
            cases.append((number + 1, text[:end]))

    failures = []
    for name, chunks, may_parse in (("cut off", cut_off, False),
                                    ("cut short", cut_short, True)):
        errors, code, stderr = run(emu_opt, chunks)
        if code not in (0, 1) or "Stack dump" in stderr or "Assertion" in stderr:
            failures.append("%s: emu-opt exited with %d\n%s" %
                            (name, code, stderr[-2000:]))
            continue
        for index, (cut_line, prefix) in enumerate(cases):
            found = errors.get(index)
            if not found:
                if not may_parse:
                    failures.append("%s: no diagnostic for %r" % (name, prefix))
                continue
            # On the cut line, or where the next token (or the end) is.
            line, _ = found[0]
            if not cut_line <= line <= cut_line + 1:
                failures.append("%s: diagnostic at line %d, cut at line %d: %r" %
                                (name, line, cut_line, prefix))
    print("%d cuts, each in two corpora" % len(cases))
    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
