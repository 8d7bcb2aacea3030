//===- GdbCpuPowerPC.cpp - PowerPC registers in GDB's numbering -----------===//
//
// With the SPE: 0-31 the low halves of r0-r31, 32-63 their high halves,
// then pc, msr, cr, lr, ctr, xer, three unused slots, one reserved and
// fpscr. Classic: 0-31 r0-r31, 32-63 f0-f31, then pc, msr, cr, lr, ctr,
// xer and fpscr. The processor's information record chooses.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbCpu.h"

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

} // namespace

GdbCpuPowerPC::GdbCpuPowerPC(GdbServer *Server, GdbCpuParts Parts,
                             vorn_PowerPCIface *PowerPC)
    : GdbCpu(Server, std::move(Parts)), PowerPC(PowerPC),
      Classic(classicRegisters(CpuIface, Cpu)) {}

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
  case 73:
    return 0;
  case 74:
    return PowerPC->getFPSCR(Cpu);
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
  case 74:
    if (!Classic)
      return PowerPC->setFPSCR(Cpu, Word);
  }
}

} // namespace vorn
