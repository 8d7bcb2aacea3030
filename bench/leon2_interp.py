#!/usr/bin/env python3
"""Runs the integer loop and compute on the LEON2 board (leon2.vorn) and the
same sources on the LEON3 board (leon3.vorn), pinned to one host core and
with translation off (-D bt=0): the interpreter alone. Prints per guest
and board the best wall time, the guest instructions and the MIPS, and
the LEON2/LEON3 MIPS ratio of each guest.

    bench/leon2_interp.py BUILD_DIR [RUNS] [CORE]

The UART status poll of the LEON2 register block is timed by
GrlibDeviceBench (bench/GrlibDeviceBench.cpp).
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from against_leon3 import main  # noqa: E402

if __name__ == "__main__":
    main("leon2", "LEON2", __doc__)
