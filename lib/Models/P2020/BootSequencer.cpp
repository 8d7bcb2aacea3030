//===- BootSequencer.cpp - The on-chip boot ROM for SPI/SD boot images -----===//
//
// "boot-spi" reads an image in the SPI/SD boot format from a file or a SPI
// ROM model, performs its configuration records (register writes; delays
// and frequency changes are only logged), installs the flat 4 GiB boot
// translation in TLB1 entry 0, copies the user code and sets the program
// counter to the entry point.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"
#include "SpiRomIface.h"

#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/E500MMUIface.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstddef>
#include <exception>
#include <memory>

namespace vorn {
namespace p2020 {
namespace boot {
namespace {

// Turns a boot image into register writes, a TLB entry, loaded code and a program counter. bootSpi
// checks the connected references, gets the bytes from a mapped file or from the ROM interface and
// hands them to process. There the records run first, through configurationWrite, then the TLB
// entry is set and the code copied, and the program counter comes last. The record holds only
// references, so a run leaves no state behind in it.
struct P2020BootSequencer {
  // Stays the first member: self casts the object pointer it is given straight to the record.
  vorn_Object Super;
  vorn_MemAccessIfaceRef mem;
  vorn_IfaceRef bootRom;
  vorn_IfaceRef cpu;
  vorn_IfaceRef mmu;
};

P2020BootSequencer *self(void *Obj) {
  return static_cast<P2020BootSequencer *>(Obj);
}

constexpr size_t HeaderSize = 0x80;
/// Valid, protected, 4 GiB at 0 -> 0, supervisor read, write and execute.
constexpr vorn_E500TLBEntry BootEntry = {0x00000001, 0x07B00000, 0x0800};

// Reads a big-endian word whatever the host order: bytes 42 4F 4F 54 give 0x424F4F54. There is no
// bounds check here, so the caller makes sure that Offset + 4 lies within the image.
uint32_t word(const uint8_t *Image, size_t Offset) {
  const uint8_t *p = Image + Offset;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         p[3];
}

// A failed write is logged and does not stop the sequence; process goes on with the next record.
void configurationWrite(P2020BootSequencer *B, int I, uint32_t A, uint32_t D) {
  vorn_logTrace(B, "Boot sequence address %d (%.8x %.8x).", I, A, D);
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = A;
  mt.Value = D;
  mt.Size = 2;
  mt.InitiatorType = voIT_Device;
  mt.Initiator = &B->Super;
  B->mem.Iface->write(B->mem.Obj, &mt);
  if (mt.Flags & voMT_Failed)
    vorn_logSimError(B, "Boot sequence %d (%.8x %.8x) failed.", I, A, D);
}

void process(P2020BootSequencer *B, const uint8_t *Image, size_t N) {
  if (N < HeaderSize)
    return;
  // Held in 64 bits so that the sum below cannot wrap: source 0xFFFFFFF0 with length 0x20 gives
  // 0x100000010, where 32 bits would give 0x10 and pass the check.
  uint64_t length = word(Image, 0x48), source = word(Image, 0x50);
  if (N < source + length || word(Image, 0x40) != 0x424F4F54u)
    return;
  uint32_t target = word(Image, 0x58), entry = word(Image, 0x60);
  int32_t records = int32_t(word(Image, 0x68));
  vorn_logInfo(B, "Number of records %u", unsigned(records));
  // Whole address and data pairs after the header: N of 0x94 leaves 0x14 bytes, hence 2. The size
  // check at the top keeps the subtraction from wrapping.
  size_t inImage = (N - HeaderSize) / 8;
  // The sign is tested first because a negative count would turn into a huge size_t; zero or
  // negative counts just skip the loop.
  if (records > 0 && size_t(records) > inImage) {
    vorn_logSimWarning(B,
                       "Boot image holds %u of its %d configuration records",
                       unsigned(inImage), records);
    records = int32_t(inImage);
  }
  bool frequencySeen = false;
  uint32_t frequency = 0;
  for (int i = 0; i < records; ++i) {
    uint32_t a = word(Image, HeaderSize + 8 * size_t(i));
    uint32_t d = word(Image, HeaderSize + 8 * size_t(i) + 4);
    // An even first word is a register address. An odd one is a control word whose top bits are
    // tested from bit 31 down, so 0xC0000001 ends the sequence and is not taken as a delay.
    if (!(a & 1)) {
      configurationWrite(B, i, a, d);
    } else if (a & 0x80000000u) {
      vorn_logTrace(B, "Boot sequence end of configuration %d (%.8x %.8x).", i,
                    a, d);
      break;
    } else if (a & 0x40000000u) {
      vorn_logTrace(B, "Boot sequence delay %d (%.8x %.8x), %u CCB clocks.", i,
                    a, d, d * 8);
    } else if (a & 0x20000000u) {
      frequencySeen = true;
      frequency = d;
    } else {
      vorn_logSimError(B, "Boot sequence bad configuration word %d (%.8x %.8x).",
                       i, a, d);
    }
  }
  if (frequencySeen)
    vorn_logTrace(B, "Boot sequence change frequency to %u.", frequency);
  static_cast<vorn_E500MMUIface *>(B->mmu.Iface)
      ->setTLB1Entry(B->mmu.Obj, 0, &BootEntry);
  // On failure the program counter stays as it was, though the register writes and the TLB entry
  // have already been made.
  if (vorn_memoryWriteData(B->mem.Obj, target, Image + source, 0,
                           uint32_t(length), 0) < 0)
    return;
  vorn_cpuSetPc(B->cpu.Obj, entry);
}

// Gives the name of the first reference that cannot be used, or null. bootRom counts only when no
// file was named.
const char *missingReference(const P2020BootSequencer *B, bool FromRom) {
  if (!B->mem.Obj || !B->mem.Iface || !B->mem.Iface->write)
    return "mem";
  if (!B->cpu.Obj)
    return "cpu";
  if (!B->mmu.Obj || !B->mmu.Iface)
    return "mmu";
  if (FromRom && (!B->bootRom.Obj || !B->bootRom.Iface))
    return "bootRom";
  return nullptr;
}

int bootSpi(vorn_Object *Obj, void *Interp, int Argc,
            const vorn_CmdArg *Argv) {
  P2020BootSequencer *b = self(Obj);
  const vorn_CmdArg *file = vorn_classCmdGetOption(Argc, Argv, "file");
  const char *path = file ? file->String : nullptr;
  if (const char *missing = missingReference(b, !path))
    return vorn_raiseCmdError(Interp, "%s is not connected", missing);
  if (!path) {
    uint64_t size = 0;
    const uint8_t *data = nullptr;
    static_cast<SpiRomIface *>(b->bootRom.Iface)
        ->getRomData(b->bootRom.Obj, 0, &size, &data);
    if (data)
      process(b, data, size_t(size));
    return 0;
  }
  std::unique_ptr<MemoryBuffer> buffer;
  // An exception from the mapping becomes a command error here, so it does not pass on to the
  // caller of the command.
  try {
    buffer = MemoryBuffer::mapFile(path, false);
  } catch (const std::exception &e) {
    return vorn_raiseCmdError(Interp, "%s", e.what());
  }
  if (!buffer)
    return vorn_raiseCmdError(Interp, "Could not open '%s'", path);
  process(b, buffer->start, buffer->size());
  return 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  P2020BootSequencer *b = newRecord<P2020BootSequencer>();
  return b ? &b->Super : nullptr;
}

#define FIELD(Name) VORN_OFFSETOF(P2020BootSequencer, Name)

} // namespace

void init() {
  vorn_Class *cls =
      vorn_registerClass("P2020BootSequencer", create, freeRecord);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "mem", FIELD(mem), "MemAccessIface", 1, 0,
                             nullptr, nullptr, "Memory space");
  vorn_addInterfaceReference(cls, "bootRom", FIELD(bootRom),
                             "vorn::SpiRomIface", 1, 0, nullptr, nullptr,
                             "SPI ROM");
  vorn_addInterfaceReference(cls, "cpu", FIELD(cpu), "vorn::CpuIface", 1, 0,
                             nullptr, nullptr, "CPU interface");
  vorn_addInterfaceReference(cls, "mmu", FIELD(mmu), "vorn::E500MMUIface", 1,
                             0, nullptr, nullptr, "MMU interface");
  void *cmd = vorn_createClassCmd(cls, "boot-spi",
                                  "Run boot sequence in file or ROM.", bootSpi);
  if (cmd)
    vorn_classCmdAddParam(cmd, "file", voCOK_Path, 0,
                          "Optional file, if not given will try to use the SPI "
                          "interface.");
}

} // namespace boot
} // namespace p2020
} // namespace vorn
