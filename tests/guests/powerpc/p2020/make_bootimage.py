#!/usr/bin/env python3
"""Writes an SPI/SD boot image of a 32-bit big-endian ELF guest.

    make_bootimage.py <guest.elf> <output> [ADDRESS=DATA ...]

The image holds the header the board's boot sequencer reads (the word
"BOOT" at 0x40; at 0x48 the code's length, at 0x50 its offset in the
image, at 0x58 the address it is copied to, at 0x60 the entry point, at
0x68 the number of configuration records), then the records from 0x80
(8 bytes each: address, data; each ADDRESS=DATA argument is a 32-bit
write, and the list ends with an end-of-configuration record), then the
code: the ELF's loadable segments from the lowest address to the end of
the highest one, gaps and uninitialised data zero-filled."""
import struct
import sys

HEADER = 0x80
END_RECORD = (0x80000001, 0)


def segments(path):
    data = open(path, "rb").read()
    if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 2:
        raise ValueError("%s is not a 32-bit big-endian ELF file" % path)
    entry, phoff = struct.unpack_from(">II", data, 24)
    phentsize, phnum = struct.unpack_from(">HH", data, 42)
    loads = []
    for i in range(phnum):
        (kind, offset, _, paddr, filesz, memsz, _, _) = struct.unpack_from(
            ">8I", data, phoff + i * phentsize)
        if kind == 1 and memsz:  # PT_LOAD
            loads.append((paddr, data[offset:offset + filesz], memsz))
    if not loads:
        raise ValueError("%s has no loadable segment" % path)
    return entry, loads


def image(path, records):
    entry, loads = segments(path)
    base = min(p for p, _, _ in loads)
    end = max(p + m for p, _, m in loads)
    code = bytearray(end - base)
    for paddr, body, _ in loads:
        code[paddr - base:paddr - base + len(body)] = body
    records = list(records) + [END_RECORD]
    source = HEADER + 8 * len(records)
    out = bytearray(source)
    out[0x40:0x44] = b"BOOT"
    struct.pack_into(">I", out, 0x48, len(code))
    struct.pack_into(">I", out, 0x50, source)
    struct.pack_into(">I", out, 0x58, base)
    struct.pack_into(">I", out, 0x60, entry)
    struct.pack_into(">I", out, 0x68, len(records))
    for i, (address, value) in enumerate(records):
        struct.pack_into(">II", out, HEADER + 8 * i, address, value)
    return bytes(out + code)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    records = []
    for arg in sys.argv[3:]:
        address, value = (int(x, 0) for x in arg.split("=", 1))
        if address & 3:
            sys.exit("record address %#x is not word-aligned" % address)
        records.append((address, value))
    with open(sys.argv[2], "wb") as f:
        f.write(image(sys.argv[1], records))


if __name__ == "__main__":
    main()
