#!/usr/bin/env python3
"""Whether a unity build binds every reference as the sources alone do.

Give two object directories of one library, both compiled at -O0 with
-ffunction-sections -fdata-sections: one with each source alone, one in
unity batches. Every function and variable then has a section of its own
named after its symbol, and without inlining its code depends only on its
source and on what each name in it binds to. So each section's
disassembly, with its relocations, must come out the same in both; a call
or an address that a batch bound to another source's helper shows as a
difference. The static constructors of a translation unit are compared as
the set of what they reference.

  utils/unity_binding_check.py build-alone/lib/Support build-batched/lib/Support

Exit status 1 on any difference.
"""

import multiprocessing
import os
import re
import subprocess
import sys
from collections import defaultdict

SKIPPED = re.compile(r"^\.(rodata\.str|rodata\.cst|debug|eh_frame|comment|note|group|"
                     r"init_array|fini_array|gnu)")
STARTUP = re.compile(r"^\.text\.startup|^\.text$|^\.data$|^\.bss$|^\.rodata$")
LOCAL_LABEL = re.compile(r"\.LC\d+|\.L\d+")
MERGED = re.compile(r"\.rodata\.(str|cst)[\w.]*([+-]0x[0-9a-f]+)?")


def sections(path):
    """{section name: normalised disassembly of code, relocations of data}."""
    def objdump(*args):
        return subprocess.run(["objdump", "-w"] + list(args) + [path],
                              check=True, capture_output=True,
                              text=True).stdout
    result = {}
    name, body = None, []
    for line in objdump("-d", "-r", "--no-show-raw-insn").splitlines():
        m = re.match(r"Disassembly of section (\S+):$", line)
        if m:
            name = m.group(1)
            body = result.setdefault(name, [])
            continue
        if name is not None and line.strip():
            body.append(normalised(line))
    for line in objdump("-r").splitlines():
        m = re.match(r"RELOCATION RECORDS FOR \[(\S+)\]:$", line)
        if m:
            name = m.group(1)
            body = None if name.startswith(".text") else \
                result.setdefault(name, [])
            continue
        if body is not None and re.match(r"[0-9a-f]+ ", line):
            body.append(normalised(line))
    return result


def normalised(line):
    """The line without what only placement decides: where merged strings
    and local labels lie."""
    line = MERGED.sub(".rodata.str", line.strip())
    return LOCAL_LABEL.sub(".L", line)


def objects(root):
    for base, _, files in os.walk(root):
        for f in sorted(files):
            if f.endswith(".o"):
                yield os.path.join(base, f)


def collect(root):
    bodies = defaultdict(set)
    startup = set()
    with multiprocessing.Pool(6) as pool:
        tables = pool.map(sections, list(objects(root)))
    for table in tables:
        for name, body in table.items():
            if SKIPPED.match(name):
                continue
            if STARTUP.match(name):
                startup.update(l.split("\t")[-1] for l in body if "R_X86_64" in l)
                continue
            bodies[name].add("\n".join(body))
    return bodies, startup


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    alone, alone_startup = collect(sys.argv[1])
    batched, batched_startup = collect(sys.argv[2])
    differences = 0
    for name in sorted(set(alone) | set(batched)):
        if alone.get(name) != batched.get(name):
            differences += 1
            where = "only alone" if name not in batched else \
                "only batched" if name not in alone else "differs"
            print("%s: %s" % (where, name))
    for ref in sorted(alone_startup ^ batched_startup):
        differences += 1
        print("static constructors differ: %s" % ref)
    print("%d sections compared, %d differences" % (len(alone), differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
