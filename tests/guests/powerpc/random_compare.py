#!/usr/bin/env python3
"""Random instruction sequences for the e500 and the 750, run on vorn and
on QEMU and compared register by register and over a data page.

    random_compare.py compare CPU VORN FIRST COUNT [REPORT]
        runs seeds FIRST .. FIRST+COUNT-1 on vorn and on QEMU and prints
        every difference (needs qemu-system-ppc and gdb-multiarch)
    random_compare.py locate CPU VORN SEED...
        finds in each seed the first instruction after which vorn's and
        QEMU's states differ, and prints how they differ there
    random_compare.py expect CPU VORN DIR SEED...
        writes QEMU's final state of each seed to DIR/CPU-SEED.state
    random_compare.py replay CPU VORN DIR
        runs every DIR/CPU-*.state seed on vorn alone and compares

CPU is e500 or 750. A seed makes one image: the initial GPRs (both halves
on the e500), CR, XER, LR, CTR, FPRs and FPSCR (750) or SPEFSCR (e500) and
a 4 KiB data page, all random; a sequence of user-level instructions drawn
from lib/Target/PowerPC/InstructionForms.def and encoded by vorn's own
assembler ("memory-assemble"); then code that stores the registers to a
result page and branches to itself. The result and data pages are the
state compared. random_compare.md lists what differed and why."""
import os, random, re, shutil, socket, struct, subprocess, sys, tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, "..", "..", "..", "lib", "Target", "PowerPC",
                     "InstructionForms.def")

CODE = 0x00100000   # entry, the sequence and the store code
DATA_INIT = 0x0010E000  # the data page's initial bytes
INIT = 0x0010F000   # the initial register values the set-up code loads
DATA = 0x00110000   # the data page the sequence loads and stores
RESULT = 0x00111000  # where the store code leaves the registers
END = 0x00112000
# The image's file ends at DATA; the set-up code copies the data page in
# from DATA_INIT, so the pages compared start in zeroed memory on both.
SPEFSCR_CONTROL = 0x0000007F  # FINXE to FOVFE, FRMC
LENGTH = 24         # instructions in a sequence

# Registers the sequence reads but never writes: r29 an index into the
# data page, r30 its base, r31 the result page.
WRITABLE = list(range(29))

# Forms left out, and why: privileged or system forms, timing, traps,
# forms whose register lists or updates would write r29-r31, estimates
# whose low bits are left to the implementation, the SPE forms QEMU has
# not (expected e500 QEMU.md) and those it computes wrongly whatever the
# operands (random_compare.md).
EXCLUDED = set("""
sc rfi rfci rfmci mtmsr mfmsr mfsr mfsrin mtsr mtsrin mftb mfpmr mtpmr
wrtee wrteei tlbia tlbie tlbsync tlbre tlbwe tlbsx tlbivax tlbld tlbli
msync sync isync eieio mbar icbi icbt icblc icbtls dcbi dcba dcbf dcbst
dcbt dcbtst dcblc dcbtls dcbtstls dcbz eciwx ecowx tw twi
lmw stmw lswi lswx stswi stswx fres fres. frsqrte frsqrte.
bclr bclrl bcctr bcctrl ba bla bca bcla bbelr bblels
evmhesmi evmheumi evmhesmf evmhosmi evmhoumi evmhosmf evmwhsmi evmwhumi
evmwlumi evdivws evdivwu evaddumiaaw evmhesmia evmheumia evmhesmfa evmhosmia
evmhoumia evmhosmfa evmwhsmia evmwhumia evmwlumia
evslw evsrwu evsrws evrndw evlwhsplat evlwhsplatx evldh evldhx
efscfsf efsctsf efdcfsf efdctsf evfscfsf evfsctsf evfscmpgt evfscmplt
evfscmpeq evfststgt evfststlt evfststeq
""".split())

# The single-precision forms, whose FPR operands are f0-f15 (frsp's source
# may be any FPR), and the loads and stores of singles.
SINGLE_FORM = re.compile(r"f(add|sub|mul|div|madd|msub|nmadd|nmsub)s\.?$|"
                         r"frsp|lfs|stfs")

# The FPSCR bits below the enables, by the architecture's numbering.
FPSCR_STATUS_BITS = list(range(24))

LOAD_SIZE = [("evl", 8), ("evst", 8), ("lfd", 8), ("stfd", 8), ("lfs", 4),
             ("stfs", 4), ("stfiwx", 4), ("lw", 4), ("stw", 4), ("lh", 2),
             ("sth", 2), ("lb", 1), ("stb", 1)]


def read_forms(cpu):
    """(mnemonic, syntax fields) of every form CPU has, but the excluded."""
    forms = []
    text = open(FORMS).read()
    for m in re.finditer(r'PPC_FORM\(\w+, "([^"]+)", \w+, \w+, ([^,]+), '
                         r'([^,]+), "([^"]*)"\)', text):
        mnemonic, flags, variants, syntax = m.groups()
        has = ("SHARED" in variants or
               ("E500" in variants if cpu == "e500" else "750" in variants))
        if cpu == "e500" and (mnemonic.startswith("mtfs") or
                              mnemonic in ("mcrfs", "mffs", "mffs.")):
            continue  # the e500 has no FPSCR
        if cpu == "e500" and (re.match(r"evm[hw]", mnemonic) or
                              re.match(r"ev(add|subf)\w+iaaw$", mnemonic)):
            continue  # the multiply forms QEMU's e500 takes as illegal
        if not has or mnemonic in EXCLUDED or "PPC_BEYOND_CHIP" in flags:
            # the model's forms beyond the chip: QEMU takes them as illegal
            continue
        if mnemonic.endswith("u") and re.match(r"(l|st)\w+u$", mnemonic):
            continue  # update forms write rA
        if re.match(r"(l|st)\w+ux$", mnemonic):
            continue
        forms.append((mnemonic, syntax.split()))
    return forms


def access_size(mnemonic):
    for prefix, size in LOAD_SIZE:
        if mnemonic.startswith(prefix):
            return size
    return 0


def operand(rng, mnemonic, field, fields, index, remaining):
    """Assembly text of one operand."""
    memory = access_size(mnemonic)
    if field in ("rt", "rd"):
        return "r%d" % rng.choice(WRITABLE)
    if field == "ra":
        if memory or mnemonic in ("lwarx", "stwcx."):
            return "r30"
        if fields[0] == "ra":  # the target of a logical form
            return "r%d" % rng.choice(WRITABLE)
        return "r%d" % rng.randrange(32)
    if field == "rb":
        if memory or mnemonic in ("lwarx", "stwcx."):
            return "r29"
        return "r%d" % rng.randrange(32)
    if field == "rs":
        return "r%d" % rng.randrange(32)
    if field in ("frt", "fra", "frb", "frc", "frs"):
        # f0-f15 hold only binary32 values: the single-precision forms read
        # and write them, and every other form that writes an FPR writes
        # f16-f31, so that no single form meets an operand binary32 cannot
        # hold (its result is undefined).
        if SINGLE_FORM.match(mnemonic) and (field != "frb" or
                                            mnemonic[:4] != "frsp"):
            return "f%d" % rng.randrange(16)
        if field == "frt":
            return "f%d" % rng.randrange(16, 32)
        return "f%d" % rng.randrange(32)
    if field == "d":
        return str(rng.randrange(0, 4096 - 8, max(memory, 1)))
    if field == "uimm" and memory:
        return str(rng.randrange(32))  # the raw field: the offset / size
    if field in ("si",):
        return str(rng.randrange(-32768, 32768))
    if field in ("ui",):
        return str(rng.randrange(65536))
    if field in ("sh", "mb", "me", "uimm", "uimm16", "bt", "ba", "bb",
                 "crb", "bi"):
        return str(rng.randrange(32))
    if field == "simm":
        return str(rng.randrange(-16, 16))
    if field in ("bf", "crfd", "bfa", "crfs"):
        return str(rng.randrange(8))
    if field == "l":
        return "0"
    if field == "fxm":
        return str(rng.randrange(256))
    if field == "spr":
        return str(rng.choice((1, 8, 9)))
    if field == "u":
        return str(rng.randrange(4))
    if field == "bo":
        return str(rng.choice((4, 12, 20, 0, 2, 8, 10, 16, 18)))
    if field in ("li", "bd"):
        return str(rng.randrange(1, min(4, remaining) + 1))
    raise ValueError("no operand for %s of %s" % (field, mnemonic))


def instruction(rng, forms, remaining):
    while True:
        mnemonic, syntax = rng.choice(forms)
        fields = [f for f in syntax if f not in (",", "(", ")")]
        # The FPSCR moves leave the enables (VE to XE) and NI alone: fields
        # 0-5 and the rounding mode of field 7.
        if mnemonic.startswith("mtfsfi"):
            field = rng.randrange(7)
            if field == 6:
                return "%s 7, %d" % (mnemonic, rng.randrange(4))
            return "%s %d, %d" % (mnemonic, field, rng.randrange(16))
        if mnemonic.startswith("mtfsb"):
            return "%s %d" % (mnemonic, rng.choice(FPSCR_STATUS_BITS))
        if mnemonic.startswith("mtfsf"):
            return "%s %d, f%d" % (mnemonic, rng.randrange(256) & 0xFC,
                                   rng.randrange(32))
        text = []
        for i, token in enumerate(syntax):
            if token in (",", "(", ")"):
                text.append(token)
            else:
                text.append(operand(rng, mnemonic, token, fields, i,
                                    remaining))
        line = mnemonic + " " + " ".join(text)
        return line.replace(" ,", ",").replace("( ", "(").replace(" )", ")")\
                   .replace(" (", "(")


def li32(reg, value):
    return ["addis r%d, r0, %d" % (reg, (value >> 16) - (1 << 16 if value & 0x80000000 else 0)),
            "ori r%d, r%d, %d" % (reg, reg, value & 0xFFFF)]


def single_in_double(bits):
    """The binary64 image of a binary32 pattern, NaNs kept signalling or
    quiet as they are."""
    if bits & 0x7F800000 == 0x7F800000 and bits & 0x7FFFFF:
        return (bits >> 31) << 63 | 0x7FF << 52 | (bits & 0x7FFFFF) << 29
    value = struct.unpack(">f", struct.pack(">I", bits))[0]
    return struct.unpack(">Q", struct.pack(">d", value))[0]


def fpr_value(rng, single):
    """A binary64 that arithmetic keeps interesting: mostly moderate
    numbers, now and then a special value or random bits; a binary32
    value when SINGLE."""
    kind = rng.randrange(10)
    if kind == 0:
        if single:
            return rng.choice((0, 1 << 63, 0x7FF0000000000000,
                               0xFFF0000000000000, 0x7FF8000000000000,
                               0x36A0000000000000, 0x47EFFFFFE0000000,
                               0x3FF0000000000000))
        return rng.choice((0, 1 << 63, 0x7FF0000000000000, 0xFFF0000000000000,
                           0x7FF8000000000000, 0x0000000000000001,
                           0x7FEFFFFFFFFFFFFF, 0x3FF0000000000000))
    if kind == 1:
        if single:
            return single_in_double(rng.getrandbits(32))
        return rng.getrandbits(64)
    value = rng.uniform(-1e6, 1e6) * 10 ** rng.randrange(-5, 6)
    if single or kind > 3:
        value = struct.unpack(">f", struct.pack(">f", value))[0]
    return struct.unpack(">Q", struct.pack(">d", value))[0]


def spe_value(rng):
    """Two words: mostly binary32 numbers, now and then random bits."""
    words = []
    for _ in range(2):
        if rng.randrange(3) == 0:
            words.append(rng.getrandbits(32))
        else:
            value = rng.uniform(-1e4, 1e4) * 10 ** rng.randrange(-3, 4)
            words.append(struct.unpack(">I", struct.pack(">f", value))[0])
    return (words[0] << 32) | words[1]


def program(cpu, seed, forms, keep=LENGTH):
    """(code lines, body, data page bytes, init page bytes) of a seed, its
    sequence cut after KEEP instructions."""
    rng = random.Random("%s-%d" % (cpu, seed))
    data = bytes(rng.getrandbits(8) for _ in range(4096))
    init = bytearray(4096)
    gprs = []
    for i in range(32):
        value = spe_value(rng) if cpu == "e500" and rng.randrange(2) else \
            rng.getrandbits(64)
        if rng.randrange(6) == 0:
            value = rng.choice((0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF))
        gprs.append(value if cpu == "e500" else value & 0xFFFFFFFF)
    # The address registers, their upper halves zero.
    gprs[29] = rng.randrange(0, 2048, 8)
    gprs[30] = DATA
    gprs[31] = RESULT
    if cpu == "750":
        gprs = [g & 0xFFFFFFFF for g in gprs]
    cr = rng.getrandbits(32)
    xer = rng.getrandbits(3) << 29 | rng.randrange(128)
    lr = rng.getrandbits(32)
    ctr = rng.choice((0, 1, 2, rng.getrandbits(32)))
    mode = rng.randrange(4)
    if cpu == "e500":
        mode = 0  # QEMU's e500 rounds to nearest whatever SPEFSCR[FRMC] says
    struct.pack_into(">4I", init, 0, cr, xer, lr, ctr)
    struct.pack_into(">Q", init, 16, mode)
    for i, value in enumerate(gprs):
        struct.pack_into(">Q", init, 256 + 8 * i, value)
    fprs = [fpr_value(rng, cpu == "750" and i < 16) for i in range(32)]
    for i, value in enumerate(fprs):
        struct.pack_into(">Q", init, 1024 + 8 * i, value)

    code = li32(31, DATA_INIT - 4) + li32(30, DATA - 4)
    code += ["addi r0, r0, 1024", "mtspr 9, r0", "lwzu r0, 4(r31)",
             "stwu r0, 4(r30)", "bc 16, 0, -2"]
    code += li32(31, INIT)
    if cpu == "e500":
        code += ["addis r0, r0, 512", "mtmsr r0",  # MSR[SPE]
                 "lwz r0, 20(r31)", "mtspr 512, r0"]  # SPEFSCR rounding
    else:
        code += ["addi r0, r0, 8192", "mtmsr r0, 0", "isync",  # MSR[FP]
                 "lfd f0, 16(r31)", "mtfsf 255, f0"]
        code += ["lfd f%d, %d(r31)" % (i, 1024 + 8 * i) for i in range(32)]
    code += ["lwz r0, 0(r31)", "mtcrf 255, r0", "lwz r0, 4(r31)",
             "mtspr 1, r0", "lwz r0, 8(r31)", "mtspr 8, r0",
             "lwz r0, 12(r31)", "mtspr 9, r0"]
    code += ["addi r31, r31, 256"]
    if cpu == "e500":
        # The SPE displacement is the raw field, the byte offset / 8.
        code += ["evldd r%d, %d(r31)" % (i, i) for i in range(31)]
        code += li32(31, RESULT)
    else:
        code += ["lwz r%d, %d(r31)" % (i, 8 * i + 4) for i in range(32)]
    body = [instruction(rng, forms, LENGTH - i) for i in range(LENGTH)][:keep]
    code += body
    # The store code: r31 is the result page.
    if cpu == "e500":
        code += ["evstdd r%d, %d(r31)" % (i, i) for i in range(31)]
        code += ["mfspr r0, 512", "stw r0, 272(r31)"]
    else:
        code += ["stw r%d, %d(r31)" % (i, 8 * i + 4) for i in range(31)]
        code += ["stfd f%d, %d(r31)" % (i, 512 + 8 * i) for i in range(32)]
        code += ["mffs f0", "stfd f0, 264(r31)"]
    code += ["mfcr r0", "stw r0, 256(r31)", "mfspr r0, 1", "stw r0, 260(r31)",
             "mfspr r0, 8", "stw r0, 276(r31)", "mfspr r0, 9",
             "stw r0, 280(r31)", "b 0"]
    return code, body, data, bytes(init)


def state_of(cpu, result, data):
    """The text of a final state: registers, then the data page."""
    lines = []
    for i in range(31):
        value = struct.unpack_from(">Q", result, 8 * i)[0]
        if cpu == "750":
            value &= 0xFFFFFFFF
        lines.append("r%d %0*x" % (i, 16 if cpu == "e500" else 8, value))
    cr, xer = struct.unpack_from(">2I", result, 256)
    spefscr, lr, ctr = struct.unpack_from(">3I", result, 272)
    lines += ["cr %08x" % cr, "xer %08x" % xer, "lr %08x" % lr,
              "ctr %08x" % ctr]
    if cpu == "e500":
        # QEMU's e500 sets none of SPEFSCR's status bits: only the enables
        # and the rounding mode are compared.
        lines.append("spefscr %08x" % (spefscr & SPEFSCR_CONTROL))
    else:
        lines.append("fpscr %08x" % struct.unpack_from(">Q", result, 264)[0])
        for i in range(32):
            lines.append("f%d %016x" % (i, struct.unpack_from(
                ">Q", result, 512 + 8 * i)[0]))
    for offset in range(0, 4096, 32):
        lines.append("data+%03x %s" % (offset, data[offset:offset + 32].hex()))
    return "\n".join(lines) + "\n"


def elf_image(words, data, init):
    """A big-endian ELF32 executable with one segment from CODE to END."""
    blob = bytearray(DATA - CODE)
    for i, word in enumerate(words):
        struct.pack_into(">I", blob, 4 * i, word)
    blob[DATA_INIT - CODE:DATA_INIT - CODE + 4096] = data
    blob[INIT - CODE:INIT - CODE + 4096] = init
    header = struct.pack(">4sBBBB8xHHIIIIIHHHHHH", b"\x7fELF", 1, 2, 1, 0,
                         2, 20, 1, CODE, 52, 0, 0, 52, 32, 1, 0, 0, 0)
    segment = struct.pack(">8I", 1, 0x10000, CODE, CODE, len(blob),
                          END - CODE, 7, 0x10000)
    return header + segment + bytes(0x10000 - 52 - 32) + bytes(blob)


DUMP_LINE = re.compile(r"^[0-9a-f]{9}: ((?: [0-9a-f]{2,8})+) : ")


def dump_bytes(lines):
    data = bytearray()
    for line in lines:
        found = DUMP_LINE.match(line)
        if found:
            data += bytes.fromhex(found.group(1).replace(" ", ""))
    return bytes(data)


def vorn_env(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    return env


def assemble(cpu, vorn, programs, scratch):
    """The words of each program's code, through memory-assemble."""
    board = ["log-level warning", "plugin-load Memory",
             "MemorySpace.new name=mem", "Ram.new name=ram size=0x200000",
             "memory-map memspace=mem object=ram addr=0 length=0x200000"]
    if cpu == "e500":
        board += ["plugin-load E500", "e500v2.new name=cpu0"]
    else:
        board += ["plugin-load PPC750", "ppc750.new name=cpu0"]
    board += ["connect a=cpu0.memAccessL2 b=mem:MemAccessIface",
              "connect a=cpu0.memory b=mem:MemoryIface"]
    for code in programs:
        board.append("memory-assemble cpu=cpu0 addr=0x%x instr=\"%s\"" %
                     (CODE, code[0]))
        board += ['memory-assemble cpu=cpu0 instr="%s"' % l for l in code[1:]]
        board.append('echo "--- program"')
        board.append("memory-read obj=mem addr=0x%x length=%d" %
                     (CODE, 4 * len(code)))
    script = os.path.join(scratch, "assemble.vorn")
    open(script, "w").write("\n".join(board) + "\n")
    proc = subprocess.run([vorn, "--no-color", "--log-stderr", script],
                          stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, env=vorn_env(scratch), timeout=300)
    complaints = [l for l in proc.stderr.splitlines()
                  if "config.yaml" not in l]
    if proc.returncode != 0 or complaints:
        raise RuntimeError("assembling failed:\n" + proc.stderr[-3000:])
    parts = re.split(r"--- program *\n", proc.stdout)[1:]
    if len(parts) != len(programs):
        raise RuntimeError("assembling gave %d programs of %d" %
                           (len(parts), len(programs)))
    result = []
    for code, part in zip(programs, parts):
        raw = dump_bytes(part.splitlines())
        if len(raw) < 4 * len(code):
            raise RuntimeError("assembling gave a short program")
        words = list(struct.unpack(">%dI" % len(code), raw[:4 * len(code)]))
        result.append(words)
    return result


def board_script(cpu):
    return os.path.join(HERE, "..", "..", "..", "share", "vorn", "sysconfig",
                        "e500.vorn" if cpu == "e500" else "ppc750.vorn")


def run_vorn(cpu, vorn, image, scratch):
    """The final state of the image on vorn's board."""
    dump = os.path.join(scratch, "dump.vorn")
    open(dump, "w").write(
        'echo "--- result"\nmemory-read obj=mem addr=0x%x length=4096\n'
        'echo "--- data"\nmemory-read obj=mem addr=0x%x length=4096\n'
        % (RESULT, DATA))
    proc = subprocess.run([vorn, "--no-color", "--log-stderr", "-D",
                           "elf=" + image, "-D", "time=0.001",
                           board_script(cpu), dump],
                          stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, env=vorn_env(scratch), timeout=100)
    if proc.returncode != 0:
        raise RuntimeError("vorn failed:\n" + proc.stderr[-3000:])
    _, result, data = proc.stdout.split("--- ", 2)
    return dump_bytes(result.splitlines()), dump_bytes(data.splitlines())


def run_qemu(cpu, image, final, scratch):
    """The final state of the image on QEMU, stopped at FINAL; a run that
    misses the stop (the debugger's connection lost on a loaded host) is
    tried once more."""
    return qemu_once(cpu, image, final, scratch) or \
        qemu_once(cpu, image, final, scratch)


def qemu_once(cpu, image, final, scratch):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    if cpu == "e500":
        machine = ["-M", "ppce500", "-cpu", "e500v2", "-bios", image]
        arch = "powerpc:e500"
    else:
        machine = ["-M", "g3beige", "-cpu", "750", "-device",
                   "loader,file=%s,cpu-num=0" % image]
        arch = "powerpc:750"
    qemu = subprocess.Popen(
        ["qemu-system-ppc"] + machine + ["-display", "none", "-serial",
                                         "null", "-monitor", "none", "-S",
                                         "-gdb", "tcp:127.0.0.1:%d" % port],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    result = os.path.join(scratch, "result.bin")
    data = os.path.join(scratch, "data.bin")
    for path in (result, data):
        if os.path.exists(path):
            os.remove(path)
    try:
        # A probe connection would be taken as the debugger's, so wait
        # until the port cannot be bound instead.
        for _ in range(100):
            probe = socket.socket()
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                break
            finally:
                probe.close()
            time.sleep(0.05)
        subprocess.run(
            ["gdb-multiarch", "-nx", "-batch", "-ex", "set confirm off",
             "-ex", "set architecture " + arch, "-ex",
             "target remote 127.0.0.1:%d" % port, "-ex",
             "hbreak *0x%x" % final, "-ex", "continue", "-ex",
             "dump binary memory %s 0x%x 0x%x" % (result, RESULT,
                                                  RESULT + 4096),
             "-ex", "dump binary memory %s 0x%x 0x%x" % (data, DATA,
                                                       DATA + 4096),
             "-ex", "kill"], stdin=subprocess.DEVNULL,
            capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        pass
    finally:
        qemu.kill()
        qemu.wait()
    if not os.path.exists(result):
        return None
    return open(result, "rb").read(), open(data, "rb").read()


def build(cpu, vorn, seeds, scratch, keep=LENGTH):
    """(seed, image path, final address, body) of every seed."""
    forms = read_forms(cpu)
    programs = [program(cpu, seed, forms, keep) for seed in seeds]
    words = assemble(cpu, vorn, [p[0] for p in programs], scratch)
    built = []
    for seed, (code, body, data, init), w in zip(seeds, programs, words):
        image = os.path.join(scratch, "%s-%d-%d.elf" % (cpu, seed, keep))
        open(image, "wb").write(elf_image(w, data, init))
        built.append((seed, image, CODE + 4 * (len(code) - 1), body))
    return built


def both_states(cpu, vorn, seed, scratch, keep):
    """QEMU's and vorn's final state of a seed cut after KEEP instructions
    (QEMU's None when it did not reach the end)."""
    [(_, image, final, body)] = build(cpu, vorn, [seed], scratch, keep)
    qemu = run_qemu(cpu, image, final, scratch)
    got = state_of(cpu, *run_vorn(cpu, vorn, image, scratch))
    return (state_of(cpu, *qemu) if qemu else None), got, body


def locate(cpu, vorn, seed, scratch):
    """The first instruction of a seed after which the two states differ,
    by bisection over the sequence's prefixes; prints it and how the
    states differ there."""
    low, high = 0, LENGTH  # the prefix of LOW agrees, that of HIGH differs
    want, got, body = both_states(cpu, vorn, seed, scratch, high)
    if want == got:
        print("seed %d: the states agree" % seed)
        return
    at_high = (want, got)
    before = None
    while high - low > 1:
        middle = (low + high) // 2
        want, got, _ = both_states(cpu, vorn, seed, scratch, middle)
        if want == got:
            low, before = middle, got
        else:
            high, at_high = middle, (want, got)
    if before is None:
        before = both_states(cpu, vorn, seed, scratch, low)[1]
    text = body[high - 1]
    print("seed %d: after instruction %d, %s" % (seed, high, text))
    named = set(re.findall(r"\b([rf]\d+)\b", text)) | {"cr", "xer", "fpscr",
                                                    "spefscr"}
    print("  before: " + " ".join(
        "%s %s" % tuple(line.split()) for line in before.splitlines()
        if line.split()[0] in named))
    want, got = at_high
    if want is None:
        print("  QEMU did not reach the end")
    else:
        print("\n".join(differences(want, got)))


def differences(want, got):
    return ["  %s: QEMU %s vorn %s" % (a.split()[0], a.split()[1],
                                       b.split()[1])
            for a, b in zip(want.splitlines(), got.splitlines()) if a != b]


def main():
    mode, cpu, vorn = sys.argv[1:4]
    scratch = tempfile.mkdtemp()
    try:
        if mode == "compare":
            first, count = int(sys.argv[4]), int(sys.argv[5])
            differed = 0
            for seed, image, final, body in build(
                    cpu, vorn, range(first, first + count), scratch):
                qemu = run_qemu(cpu, image, final, scratch)
                got = state_of(cpu, *run_vorn(cpu, vorn, image, scratch))
                if qemu is None:
                    differed += 1
                    print("seed %d: QEMU did not reach the end" % seed)
                    print("  sequence: " + "; ".join(body))
                    continue
                want = state_of(cpu, *qemu)
                if want != got:
                    differed += 1
                    print("seed %d differs:" % seed)
                    print("\n".join(differences(want, got)))
                    print("  sequence: " + "; ".join(body))
            print("%s: %d sequences compared, %d differed" %
                  (cpu, count, differed))
        elif mode == "locate":
            for seed in sys.argv[4:]:
                locate(cpu, vorn, int(seed), scratch)
        elif mode == "expect":
            out = sys.argv[4]
            for seed, image, final, body in build(
                    cpu, vorn, [int(s) for s in sys.argv[5:]], scratch):
                qemu = run_qemu(cpu, image, final, scratch)
                if qemu is None:
                    print("seed %d: QEMU did not reach the end" % seed)
                    continue
                want = state_of(cpu, *qemu)
                open(os.path.join(out, "%s-%d.state" % (cpu, seed)),
                     "w").write(want)
        elif mode == "replay":
            out = sys.argv[4]
            plugin = os.path.join(os.path.dirname(vorn), "..", "lib",
                                  "libVORNE500.so" if cpu == "e500" else
                                  "libVORNPPC750.so")
            if not os.path.exists(plugin):
                print("skipped: %s is not built" % plugin)
                return 77
            seeds = sorted(int(m.group(1)) for m in (
                re.match(r"%s-(\d+)\.state$" % cpu, f)
                for f in os.listdir(out)) if m)
            if not seeds:
                print("FAILED: no expected states in " + out)
                return 1
            failed = 0
            for seed, image, final, body in build(cpu, vorn, seeds, scratch):
                want = open(os.path.join(out, "%s-%d.state" %
                                         (cpu, seed))).read()
                got = state_of(cpu, *run_vorn(cpu, vorn, image, scratch))
                if want != got:
                    failed += 1
                    print("FAILED: seed %d (%s)" % (seed, "; ".join(body)))
                    print("\n".join(differences(want, got)))
            print("%d passed, %d failed" % (len(seeds) - failed, failed))
            return 1 if failed else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
