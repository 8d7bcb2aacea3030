#!/usr/bin/env python3
"""RMAP commands for the target of AMBA port 0 of board a's router, sent by
a SpwInjector on router port 2, and the replies they must bring.

    rmap_inject.py SCRIPT EXPECTED

writes SCRIPT, the "inject" commands for object inj, and EXPECTED, the
listing that tshark must give of the capture between injector and router:
direction and bytes of every packet (1: command from the injector with its
path address 5; 2: reply, reply address 2 already deleted by the router).
Packets follow ECSS-E-ST-50-52C; the CRC is computed here, bit by bit."""
import sys

KEY = 0x20
TARGET = 0xFE
INITIATOR = 0xFE
PATH = 5         # router port of AMBA port 0
REPLY_PATH = 2   # router port of the injector

# Command codes of the instruction byte (bits 5:2) and the flags.
WRITE, VERIFY, REPLY, INCREMENT = 0x20, 0x10, 0x08, 0x04
READ_CMD = REPLY | INCREMENT
WRITE_CMD = WRITE | REPLY | INCREMENT
RMW_CMD = VERIFY | REPLY | INCREMENT


def crc8(data):
    """CRC-8 of RMAP: x^8 + x^2 + x + 1, bits in transmission order."""
    crc = 0
    for byte in data:
        for bit in range(8):
            fb = ((byte >> bit) ^ (crc >> 7)) & 1
            crc = (crc << 1) & 0xFF
            if fb:
                crc ^= 0x07
    # The register holds the CRC with its bit 0 sent last: reflect it.
    return int('{:08b}'.format(crc)[::-1], 2)


def command(code, key, tid, addr, length, data=b""):
    # One reply address byte field (length 1: four bytes, leading zeros).
    header = bytes([TARGET, 0x01, 0x40 | code | 1, key, 0, 0, 0, REPLY_PATH,
                    INITIATOR, tid >> 8, tid & 0xFF, 0]) + \
        addr.to_bytes(4, "big") + length.to_bytes(3, "big")
    packet = bytes([PATH]) + header + bytes([crc8(header)])
    if data:
        packet += data + bytes([crc8(data)])
    return packet


def reply(code, status, tid, data=None):
    header = bytes([INITIATOR, 0x01, code | 1, status, TARGET,
                    tid >> 8, tid & 0xFF])
    if data is None:  # write reply
        return header + bytes([crc8(header)])
    header += bytes([0]) + len(data).to_bytes(3, "big")
    out = header + bytes([crc8(header)])
    if data:
        out += data + bytes([crc8(data)])
    return out


def main():
    base = 0x40100000
    written = bytes(range(1, 9))
    cases = [
        # write 8 bytes, read them back
        (command(WRITE_CMD, KEY, 0x2000, base, 8, written),
         reply(WRITE_CMD, 0, 0x2000)),
        (command(READ_CMD, KEY, 0x2001, base, 8),
         reply(READ_CMD, 0, 0x2001, written)),
        # read-modify-write: data 11 22 33 44, mask FF 00 FF 00 over
        # AA BB CC DD gives 11 BB 33 DD; the reply has the old bytes
        (command(RMW_CMD, KEY, 0x2002, base + 8, 8,
                 bytes([0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0xFF, 0x00])),
         reply(RMW_CMD, 0, 0x2002, bytes([0xAA, 0xBB, 0xCC, 0xDD]))),
        (command(READ_CMD, KEY, 0x2003, base + 8, 8),
         reply(READ_CMD, 0, 0x2003,
               bytes([0x11, 0xBB, 0x33, 0xDD, 0x66, 0x66, 0x66, 0x66]))),
        # wrong key: status 3 for a write and for a read, nothing written
        (command(WRITE_CMD, KEY + 1, 0x2004, base + 12, 4, b"\xba\xd0\xba\xd0"),
         reply(WRITE_CMD, 3, 0x2004)),
        (command(READ_CMD, KEY + 1, 0x2005, base + 12, 4),
         reply(READ_CMD, 3, 0x2005, b"")),
        (command(READ_CMD, KEY, 0x2006, base + 12, 4),
         reply(READ_CMD, 0, 0x2006, b"\x66\x66\x66\x66")),
    ]
    with open(sys.argv[1], "w") as script:
        for cmd, _ in cases:
            script.write("inj.inject data=\"%s\"\n" % cmd.hex())
            script.write("sched0.run secs=0.0001\n")
    with open(sys.argv[2], "w") as expected:
        for cmd, rep in cases:
            expected.write("1\t%s\n" % cmd.hex())
            expected.write("2\t%s\n" % rep.hex())


if __name__ == "__main__":
    main()
