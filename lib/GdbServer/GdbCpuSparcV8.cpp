//===- GdbCpuSparcV8.cpp - SPARC V8 registers and the window overlay ------===//
//
// GDB unwinds through each frame's 64-byte save area at %sp. Windows the
// program has not spilled yet live only in the register file, so memory
// reads and writes over a valid window's save area see its l and i
// registers instead.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbCpu.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Properties.h"

#include <algorithm>

namespace vorn {

namespace {
// Maps GDB's SPARC register numbers to the processor's interfaces and lays the register windows
// over debugger memory accesses. getData and writeData let the base class access memory first,
// then visit the valid windows and apply the bytes that overlap a save area. Attribute changes go
// to one translated address or, when the server selects all MMU contexts, to the translation of
// the address in each context that maps it.
constexpr int RegY = 64, RegPsr = 65, RegWim = 66, RegTbr = 67, RegPc = 68,
              RegNpc = 69, RegFsr = 70, RegCsr = 71;
// Eight local and eight in registers of 4 bytes each.
constexpr uint64_t SaveAreaBytes = 64;
} // namespace

GdbCpuSparcV8::GdbCpuSparcV8(GdbServer *Server, GdbCpuParts Parts,
                             vorn_SparcIface *Sparc)
    : GdbCpu(Server, std::move(Parts)), Sparc(Sparc) {}

uint64_t GdbCpuSparcV8::getReg(int N) {
  if (N < 32)
    return CpuIface->getGpr(Cpu, static_cast<unsigned>(N)) & 0xffffffffu;
  if (N < 64)
    return CpuIface->getFpr32(Cpu, static_cast<unsigned>(N - 32));
  switch (N) {
  case RegY:
    // On SPARC V8 the Y register is ancillary state register 0.
    return Sparc->getAsr(Cpu, 0);
  case RegPsr:
    return Sparc->getPsr(Cpu);
  case RegWim:
    return Sparc->getWim(Cpu);
  case RegTbr:
    return Sparc->getTbr(Cpu);
  case RegPc:
    return CpuIface->getPc(Cpu) & 0xffffffffu;
  case RegNpc:
    return Sparc->getNPc(Cpu);
  case RegFsr:
    return Sparc->getFsr ? Sparc->getFsr(Cpu) : 0;
  case RegCsr:
    // Reading a CSR the processor lacks logs a warning at every stop.
    return 0;
  }
  throw std::invalid_argument("register number");
}

void GdbCpuSparcV8::setReg(int N, uint64_t Value) {
  uint32_t Word = static_cast<uint32_t>(Value);
  // The range tests below have no lower bound, so a negative number has to be refused first.
  if (N < 0)
    throw std::invalid_argument("register number");
  if (N < 32)
    return CpuIface->setGpr(Cpu, N, Word);
  if (N < 64)
    return CpuIface->setFpr32(Cpu, static_cast<unsigned>(N - 32), Word);
  switch (N) {
  case RegY:
    return Sparc->setAsr(Cpu, 0, Word);
  case RegPsr:
    return Sparc->setPsr(Cpu, Word);
  case RegWim:
    return Sparc->setWim(Cpu, Word);
  case RegTbr:
    return Sparc->setTbr(Cpu, Word);
  case RegPc:
    return CpuIface->setPc(Cpu, Word);
  case RegNpc:
    return Sparc->setNPc(Cpu, Word);
  case RegFsr:
    if (Sparc->setFsr)
      Sparc->setFsr(Cpu, Word);
    return;
  // Accepted and dropped, to match the 0 that getReg answers for this number.
  case RegCsr:
    return;
  }
  throw std::invalid_argument("register number");
}

// Starts at the current window and goes up, which on SPARC leads from a frame to its caller, until
// a window marked invalid in WIM. With 8 windows, CWP 6 and WIM 0x2 it visits 6, 7 and 0 and stops
// at 1. The wrap by mask relies on Count being a power of two.
template <typename Fn> void GdbCpuSparcV8::forEachValidWindow(Fn &&Visit) {
  int Count = Sparc->getWindowCount(Cpu);
  if (Count <= 0)
    return;
  uint32_t Cwp = Sparc->getPsr(Cpu) & 0x1f;
  uint32_t Wim = Sparc->getWim(Cpu);
  for (int I = 0; I < Count; ++I) {
    int Window = static_cast<int>((Cwp + static_cast<uint32_t>(I)) &
                                  static_cast<uint32_t>(Count - 1));
    if ((Wim >> Window) & 1)
      return;
    // Register 14 is %o6, the window's stack pointer, where its save area begins.
    uint64_t Sp = Sparc->getWindowedReg(Cpu, Window, 14);
    Visit(Window, Sp);
  }
}

std::vector<uint8_t> GdbCpuSparcV8::getData(uint64_t Address, uint64_t Size,
                                            bool Windows) {
  std::vector<uint8_t> Bytes = GdbCpu::getData(Address, Size, Windows);
  if (!Windows || Size == 0)
    return Bytes;
  forEachValidWindow([&](int Window, uint64_t Sp) {
    // The overlap of the request and the save area; it is empty when Begin is not below End. A
    // read of 16 bytes at 0x1000 with Sp 0x1008 takes bytes 0x1008 to 0x100f from registers 16 and
    // 17.
    uint64_t Begin = std::max(Address, Sp);
    uint64_t End = std::min(Address + Size, Sp + SaveAreaBytes);
    for (uint64_t A = Begin; A < End; ++A) {
      uint64_t Offset = A - Sp;
      uint32_t Word = Sparc->getWindowedReg(
          Cpu, Window, 16 + static_cast<unsigned>(Offset / 4));
      // SPARC is big-endian, so the lowest address holds the top byte: offset 5 is in register 17,
      // shifted right by 16.
      Bytes[A - Address] = static_cast<uint8_t>(Word >> (8 * (3 - Offset % 4)));
    }
  });
  return Bytes;
}

void GdbCpuSparcV8::writeData(uint64_t Address, uint64_t Size,
                              const std::vector<uint8_t> &Data, bool Windows) {
  // Memory gets the bytes as well. This call also throws if Data is shorter than Size, which keeps
  // the indexing below in range.
  GdbCpu::writeData(Address, Size, Data, Windows);
  if (!Windows || Size == 0)
    return;
  forEachValidWindow([&](int Window, uint64_t Sp) {
    uint64_t Begin = std::max(Address, Sp);
    uint64_t End = std::min(Address + Size, Sp + SaveAreaBytes);
    if (Begin >= End)
      return;
    uint32_t Words[16];
    // The registers are read first because a write may cover only part of a word, and the other
    // bytes must survive.
    for (unsigned K = 0; K < 16; ++K)
      Words[K] = Sparc->getWindowedReg(Cpu, Window, 16 + K);
    for (uint64_t A = Begin; A < End; ++A) {
      uint64_t Offset = A - Sp;
      unsigned Shift = static_cast<unsigned>(8 * (3 - Offset % 4));
      uint32_t &Word = Words[Offset / 4];
      // Offset 6 lies in word 1 with shift 8, so writing 0xAA over 0x11223344 gives 0x1122AA44.
      Word = (Word & ~(0xffu << Shift)) |
             static_cast<uint32_t>(Data[A - Address]) << Shift;
    }
    for (unsigned K = 0; K < 16; ++K)
      Sparc->setWindowedReg(Cpu, Window, 16 + K, Words[K]);
  });
}

uint64_t GdbCpuSparcV8::mmuProperty(const char *Property) {
  return vorn_getValueUnsigned(static_cast<vorn_Object *>(Cpu), Property, 0);
}

// Reports failure by its result instead of throwing, so that changeAttr can pass over a context
// that does not map the address.
bool GdbCpuSparcV8::translateWithRoot(uint64_t Address, uint64_t Root,
                                      uint64_t &Physical) {
  uint32_t Flags = 0;
  return CpuIface->translateAddressWithRoot &&
         CpuIface->translateAddressWithRoot(Cpu, Address, &Flags, Root,
                                            &Physical) == 0;
}

void GdbCpuSparcV8::changeAttr(uint64_t Address, uint64_t Size,
                               vorn_MemoryAttr Attr, bool Set) {
  // Bit 0 of the SPARC reference MMU's control register enables translation. While it is clear,
  // the context table is not consulted and the ordinary translation is used.
  bool AllContexts = Server &&
                     Server->translationMechanism() == AllMmuContexts &&
                     (mmuProperty("mmuCtrl") & 1);
  if (!AllContexts)
    return changePhysicalAttr(translateAddress(Address), Size, Attr, Set);
  // The context table pointer register holds the physical address shifted right by 4, and each
  // entry takes 4 bytes. A value of 0x1000 puts the table at 0x10000 and the entry of context 3 at
  // 0x1000C.
  uint64_t Table = mmuProperty("mmuCtxtPtr") * 16;
  uint64_t Contexts = mmuProperty("mmuCtxtCount");
  for (uint64_t C = 0; C < Contexts; ++C) {
    uint64_t Physical = 0;
    if (translateWithRoot(Address, Table + 4 * C, Physical))
      changePhysicalAttr(Physical, Size, Attr, Set);
  }
}

void GdbCpuSparcV8::setMemAttr(uint64_t Address, uint64_t Size,
                               vorn_MemoryAttr Attr) {
  changeAttr(Address, Size, Attr, true);
}

void GdbCpuSparcV8::clearMemAttr(uint64_t Address, uint64_t Size,
                                 vorn_MemoryAttr Attr) {
  changeAttr(Address, Size, Attr, false);
}

} // namespace vorn
