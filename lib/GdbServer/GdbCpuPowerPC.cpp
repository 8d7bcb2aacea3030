//===- GdbCpuPowerPC.cpp - PowerPC registers in GDB's numbering -----------===//
//
// 0-31 the low halves of r0-r31, 32-63 their high halves, then pc, msr,
// cr, lr, ctr, xer, three unused slots, one reserved and fpscr.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbCpu.h"

#include <cstdio>

namespace vorn {

GdbCpuPowerPC::GdbCpuPowerPC(GdbServer *Server, GdbCpuParts Parts,
                             vorn_PowerPCIface *PowerPC)
    : GdbCpu(Server, std::move(Parts)), PowerPC(PowerPC) {}

uint64_t GdbCpuPowerPC::getReg(int N) {
  if (N >= 0 && N < 32)
    return CpuIface->getGpr(Cpu, static_cast<unsigned>(N)) & 0xffffffffu;
  if (N >= 32 && N < 64)
    return CpuIface->getGpr(Cpu, static_cast<unsigned>(N - 32)) >> 32;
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
    return PowerPC->setFPSCR(Cpu, Word);
  }
}

} // namespace vorn
