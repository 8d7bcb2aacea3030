#!/usr/bin/env python3
"""Whether a unity build binds every call as the sources alone do.

Give two object directories of one library, both compiled at -O0: one with
each source alone (VORN_LIBRARY_UNITY_BUILD=OFF), one in unity batches.
Without inlining, a function's code depends only on its source and on what
each name in it binds to, so every function must disassemble alike in
both, calls and address loads naming the same symbols; a call that a batch
bound to another source's helper shows as a difference. Addresses, local
labels and the places of merged strings are left out; a translation unit's
static constructors are compared as the set of what they call.

  utils/unity_binding_check.py alone/lib/Support batched/lib/Support

Exit status 1 on any difference.
"""

import multiprocessing
import os
import re
import subprocess
import sys
from collections import defaultdict

STARTUP = re.compile(r"^_GLOBAL__sub_I_|^_Z41__static_initialization_and_destruction_0")
ADDRESS = re.compile(r"\b[0-9a-f]+ <")
RELOCATION_OFFSET = re.compile(r"\s[0-9a-f]+: (R_X86_64_)")
LOCAL_LABEL = re.compile(r"\.LC\d+|\.L\d+")
SECTION_OFFSET = re.compile(r"(\.(?:rodata|data|bss)[\w.]*)[+-]0x[0-9a-f]+")


def functions(path):
    """{symbol: normalised disassembly} of the object's code."""
    out = subprocess.run(
        ["objdump", "-d", "-r", "-w", "--no-show-raw-insn", path],
        check=True, capture_output=True, text=True).stdout
    result = {}
    body = None
    for line in out.splitlines():
        m = re.match(r"[0-9a-f]+ <(.+)>:$", line)
        if m:
            body = result.setdefault(m.group(1), [])
            continue
        if body is None or not line.strip() or line.startswith("Disassembly"):
            continue
        # Drop the instruction's offset; keep what it names.
        text = line.split(":", 1)[1] if re.match(r"\s*[0-9a-f]+:", line) else line
        text = RELOCATION_OFFSET.sub(r"\1", ADDRESS.sub("<", text.strip()))
        text = SECTION_OFFSET.sub(r"\1", LOCAL_LABEL.sub(".L", text))
        body.append(text)
    return result


def objects(root):
    for base, _, files in os.walk(root):
        for f in sorted(files):
            if f.endswith(".o"):
                yield os.path.join(base, f)


def collect(root):
    bodies = defaultdict(set)
    startup = set()
    with multiprocessing.Pool(6) as pool:
        tables = pool.map(functions, list(objects(root)))
    for table in tables:
        for name, body in table.items():
            if STARTUP.match(name):
                startup.update(re.findall(r"R_X86_64_\w+\s+(\S+)", "\n".join(body)))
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
    print("%d functions compared, %d differences" % (len(alone), differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
