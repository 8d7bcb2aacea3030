#!/usr/bin/env python3
"""Runs the integer loop and compute on the ERC32 board (erc32.vorn) and the
same sources on the LEON3 board (leon3.vorn), pinned to one host core and
with translation off (-D bt=0): the interpreter alone. Prints per guest
and board the best wall time, the guest instructions and the MIPS, and
the ERC32/LEON3 MIPS ratio of each guest (the target is 0.9
or more).

    bench/erc32_interp.py BUILD_DIR [RUNS] [CORE]

The loop (tests/guests/sparc/leon2/intloop.c) runs 20 million rounds of an
add, an exclusive or, two shifts, an or and the loop's compare and branch;
the ERC32 builds it for V7 with register windows, the LEON3 for V8, flat.
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from against_leon3 import main  # noqa: E402

if __name__ == "__main__":
    main("erc32", "ERC32", __doc__)
