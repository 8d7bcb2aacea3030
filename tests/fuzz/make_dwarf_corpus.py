#!/usr/bin/env python3
"""Writes the DWARF fuzz corpus: the DWARF sections of each ELF image given,
framed as DwarfFuzz.cpp reads them (a section index, a 4-byte big-endian
length, the bytes).

    tests/fuzz/make_dwarf_corpus.py OUT_DIR build/tests/guests/sparc/dwarfprog-*.elf
"""
import os
import struct
import sys

NAMES = [".debug_info", ".debug_abbrev", ".debug_str", ".debug_types",
         ".debug_aranges", ".debug_pubnames", ".debug_pubtypes",
         ".debug_ranges", ".debug_line", ".debug_loc", ".debug_frame"]


def sections(image):
    """The (name, bytes) of a 32-bit big-endian ELF file's sections."""
    shoff, = struct.unpack_from(">I", image, 32)
    shentsize, shnum, shstrndx = struct.unpack_from(">HHH", image, 46)
    headers = [struct.unpack_from(">IIIIIIIIII", image, shoff + i * shentsize)
               for i in range(shnum)]
    strtab = headers[shstrndx]
    names = image[strtab[4]:strtab[4] + strtab[5]]
    for h in headers:
        name = names[h[0]:names.index(b"\0", h[0])].decode()
        yield name, image[h[4]:h[4] + h[5]]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            image = f.read()
        framed = b""
        for name, data in sections(image):
            if name in NAMES:
                framed += bytes([NAMES.index(name)])
                framed += struct.pack(">I", len(data)) + data
        target = os.path.join(out, os.path.splitext(os.path.basename(path))[0])
        with open(target, "wb") as f:
            f.write(framed)


if __name__ == "__main__":
    main()
