#!/usr/bin/env python3
"""Writes the GDB packet fuzz corpus: byte streams a client sends the server
(GdbPacketFuzz.cpp), from a whole debugging session to malformed framing.

    tests/fuzz/make_gdb_corpus.py tests/fuzz/gdb-corpus
"""
import os
import sys


def frame(payload):
    return b"$" + payload + b"#" + b"%02x" % (sum(payload) & 0xff)


def frames(*payloads):
    return b"".join(b"+" + frame(p) for p in payloads)


STREAMS = {
    # What gdb-multiarch sends from "target remote" to "detach".
    "session": frames(b"qSupported:multiprocess+;swbreak+;hwbreak+",
                      b"vMustReplyEmpty", b"Hg0", b"qTStatus", b"?",
                      b"qfThreadInfo", b"qsThreadInfo", b"qAttached", b"Hc-1",
                      b"qC", b"qOffsets", b"g", b"m0,4", b"p44", b"m100,40",
                      b"Z0,1000,4", b"c") + b"\x03" +
               frames(b"z0,1000,4", b"M100,4:01020304", b"P44=1000",
                      b"G" + b"00000001" * 72, b"s", b"s1004", b"D"),
    "threads": frames(b"Hg1", b"Hg2", b"Hgz", b"Hq1", b"Hc0", b"Hg-1",
                      b"Hg7fffffffffffffff", b"T1", b"T0", b"Tffffffffff",
                      b"qCRC:0,10", b"qThreadExtraInfo,1", b"qSymbol::",
                      b"qGetTLSAddr:1,0,0", b"vCont?", b"k"),
    "memory": frames(b"m0,0", b"m0,10000", b"mffff,2", b"m10000,1",
                     b"m0,100001", b"mzz,4", b"m0", b"M0,2:aabbcc",
                     b"M0,2:a", b"M10,3:aabbc", b"Mffff,2:0102",
                     b"X0,0:", b"X0,0", b"X10,4:ab}]c}\x03d", b"X10,2:abcdef",
                     b"X10,4:}", b"pffffffffffffffffff", b"P48=1", b"P=",
                     b"gx", b"G0"),
    "breakwatch": frames(b"Z0,40000000,ffffffff", b"Z2,fffffffffffffff0,100",
                         b"Z2,ffffffff0,100", b"Z2,fff0,20", b"Z4,100,8",
                         b"Z3,100,1000", b"Z3,100,1001", b"Z1,200,4",
                         b"Z1,200,5", b"Z0,200,0", b"z4,100,8", b"Z5,0,4",
                         b"Z,1,2", b"Z0,1", b"z9,0,4", b"Z0,ffffffff,1",
                         b"Z0,ffffffff,2"),
    # Damaged frames, each followed by a good one and its retransmission.
    "framing": b"$?#00" + frame(b"?") + frame(b"?") +
               b"$m0,4#0" + frame(b"p44") + frame(b"p44") +
               b"$qC#zz" + frame(b"qC") + frame(b"qC") +
               b"$#00" + b"#00" + b"$$$###" + b"+-\x03" + frame(b"?") +
               b"$?#3F" + b"}#" + b"$X0,2:}#}$#" + b"\xff\x00",
    # A packet and a ^C arriving while the target runs.
    "during-continue": frames(b"c") + frame(b"qC") + b"\x03" + b"+" +
                       frames(b"X20,1:\x03", b"c") + b"-\x03\x03",
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in STREAMS.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
