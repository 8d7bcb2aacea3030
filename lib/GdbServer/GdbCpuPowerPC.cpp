//===- GdbCpuPowerPC.cpp - PowerPC registers in GDB's numbering -----------===//
//
// With the SPE (GDB's powerpc:e500): 0-31 the low halves of r0-r31, 32-63
// their high halves, then pc, msr, cr, lr, ctr, xer, three unused slots,
// the 8-byte accumulator and SPEFSCR. Classic (GDB's powerpc:750): 0-31
// r0-r31, 32-63 f0-f31, then pc, msr, cr, lr, ctr, xer and fpscr, the
// sixteen segment registers and the 750's SPRs. The processor's
// information record chooses. GDB reads every register of its set with
// "info all-registers", so a number without a value here is answered as
// unavailable rather than refused, which would end the listing.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbCpu.h"
#include "vorn/Properties.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

/// A processor without the SPE has GDB's classic register set.
bool classicRegisters(const vorn_CpuIface *CpuIface, void *Cpu) {
  const vorn_CpuInfo *Info =
      CpuIface->getCPUInfo ? CpuIface->getCPUInfo(Cpu) : nullptr;
  if (!Info)
    return false;
  for (unsigned I = 0; I < Info->NumInstructionSets; ++I)
    if (std::strstr(Info->InstructionSetNames[I], "/spe"))
      return false;
  return true;
}

constexpr int SpeAccumulator = 73, SpeStatus = 74;
constexpr unsigned SpefscrSpr = 512;

/// GDB's powerpc:750 numbers from 71: the segment registers, which no
/// interface reaches, then the SPRs by number. 0 marks one the 750 does
/// not have (asr, of the 64-bit bridge, 8 bytes wide) and numbers GDB
/// skips (122 and 123).
constexpr int ClassicFirstSegment = 71, ClassicFirstSpr = 87,
              ClassicAsr = 105, ClassicEnd = 143;
constexpr unsigned ClassicSprs[ClassicEnd - ClassicFirstSpr] = {
    287,                                     // 87 pvr
    528,  529,  530,  531,  532,  533,  534,  535, // ibat0u-ibat3l
    536,  537,  538,  539,  540,  541,  542,  543, // dbat0u-dbat3l
    25,                                      // 104 sdr1
    0,                                       // 105 asr
    19,   18,                                // dar, dsisr
    272,  273,  274,  275,                   // sprg0-3
    26,   27,                                // srr0, srr1
    268,  269,                               // tbl, tbu
    22,   1013, 282,                         // dec, dabr, ear
    1008, 1009, 1010,                        // hid0, hid1, iabr
    0,    0,                                 // 122, 123
    936,  937,  938,  939,  940,  941,  942, // ummcr0 upmc1 upmc2 usia
                                             // ummcr1 upmc3 upmc4
    952,  953,  954,  955,  956,  957,  958, // mmcr0 pmc1 pmc2 sia mmcr1
                                             // pmc3 pmc4
    1017, 1019, 1020, 1021, 1022,            // l2cr ictc thrm1-3
};

/// The SPR behind a classic number above fpscr, or 0.
unsigned classicSpr(int N) {
  if (N < ClassicFirstSpr || N >= ClassicEnd)
    return 0;
  return ClassicSprs[N - ClassicFirstSpr];
}

} // namespace

GdbCpuPowerPC::GdbCpuPowerPC(GdbServer *Server, GdbCpuParts Parts,
                             vorn_PowerPCIface *PowerPC)
    : GdbCpu(Server, std::move(Parts)), PowerPC(PowerPC),
      Classic(classicRegisters(CpuIface, Cpu)) {}

int GdbCpuPowerPC::getRegSize(int N) {
  if (Classic)
    return (N >= 32 && N < 64) || N == ClassicAsr ? 8 : 4;
  return N == SpeAccumulator ? 8 : 4;
}

bool GdbCpuPowerPC::isRegAvailable(int N) {
  if (!Classic || N < ClassicFirstSegment)
    return true;
  return classicSpr(N) != 0 && CpuIface->getSpr;
}

uint64_t GdbCpuPowerPC::accumulator() {
  return vorn_getValueU64(static_cast<vorn_Object *>(Cpu), "acc", 0);
}

void GdbCpuPowerPC::setAccumulator(uint64_t Value) {
  vorn_setValueU64(static_cast<vorn_Object *>(Cpu), "acc", Value, 0);
}

uint64_t GdbCpuPowerPC::getReg(int N) {
  if (N >= 0 && N < 32)
    return CpuIface->getGpr(Cpu, static_cast<unsigned>(N)) & 0xffffffffu;
  if (N >= 32 && N < 64) {
    if (Classic)
      return CpuIface->getFpr64(Cpu, static_cast<unsigned>(N - 32));
    return CpuIface->getGpr(Cpu, static_cast<unsigned>(N - 32)) >> 32;
  }
  if (Classic && N == 70)
    return PowerPC->getFPSCR(Cpu);
  if (Classic && N > 70)
    return isRegAvailable(N) ? CpuIface->getSpr(Cpu, classicSpr(N)) : 0;
  switch (N) {
  case 64:
    return CpuIface->getPc(Cpu);
  case 65:
    return PowerPC->getMSR(Cpu);
  case 66:
    return PowerPC->getCR(Cpu);
  case 67:
    return PowerPC->getLR(Cpu);
  case 68:
    return PowerPC->getCTR(Cpu);
  case 69:
    return PowerPC->getXER(Cpu);
  case SpeAccumulator:
    return accumulator();
  case SpeStatus:
    return CpuIface->getSpr ? CpuIface->getSpr(Cpu, SpefscrSpr) : 0;
  }
  std::fprintf(stderr, "reading unknown register %d\n", N);
  return 0;
}

void GdbCpuPowerPC::setReg(int N, uint64_t Value) {
  uint32_t Word = static_cast<uint32_t>(Value);
  if (Classic && N >= 0 && N < 32)
    return CpuIface->setGpr(Cpu, N, Word);
  if (Classic && N >= 32 && N < 64)
    return CpuIface->setFpr64(Cpu, static_cast<unsigned>(N - 32), Value);
  if (Classic && N == 70)
    return PowerPC->setFPSCR(Cpu, Word);
  if (Classic && N > 70) {
    if (isRegAvailable(N) && CpuIface->setSpr)
      CpuIface->setSpr(Cpu, classicSpr(N), Word);
    return;
  }
  if (N >= 0 && N < 32) {
    uint64_t High =
        CpuIface->getGpr(Cpu, static_cast<unsigned>(N)) & 0xffffffff00000000ull;
    return CpuIface->setGpr(Cpu, N, High | Word);
  }
  if (N >= 32 && N < 64) {
    uint64_t Low =
        CpuIface->getGpr(Cpu, static_cast<unsigned>(N - 32)) & 0xffffffffu;
    return CpuIface->setGpr(Cpu, N - 32, uint64_t(Word) << 32 | Low);
  }
  switch (N) {
  case 64:
    return CpuIface->setPc(Cpu, Word);
  case 65:
    return PowerPC->setMSR(Cpu, Word);
  case 66:
    return PowerPC->setCR(Cpu, Word);
  case 67:
    return PowerPC->setLR(Cpu, Word);
  case 68:
    return PowerPC->setCTR(Cpu, Word);
  case 69:
    return PowerPC->setXER(Cpu, Word);
  case SpeAccumulator:
    return setAccumulator(Value);
  case SpeStatus:
    if (CpuIface->setSpr)
      CpuIface->setSpr(Cpu, SpefscrSpr, Word);
    return;
  }
}

} // namespace vorn
