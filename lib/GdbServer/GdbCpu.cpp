//===- GdbCpu.cpp - The processor adapter's common behaviour --------------===//
//
// Memory goes through the processor's translation and then its memory
// space; run and step through its CpuIface.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/GdbCpu.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemoryAccess.h"

#include <stdexcept>

namespace vorn {

// Implements what the processor adapters share by forwarding to the functions of CpuIface.
// Debugger memory accesses translate the address first and then go through MemoryObject; attribute
// changes take the same route and end in changePhysicalAttr. Failed translations and accesses
// surface as exceptions, which getData and writeData raise from the bool results of readPhysical
// and writePhysical.
GdbCpu::GdbCpu(GdbServer *Server, GdbCpuParts Parts)
    : Name(std::move(Parts.Name)), Server(Server), Cpu(Parts.Cpu),
      CpuIface(Parts.CpuIface), MemoryObject(Parts.MemoryObject) {}

GdbCpu::~GdbCpu() = default;

uint64_t GdbCpu::getPc() { return CpuIface->getPc(Cpu); }

// A processor that cannot report its state counts as alive.
bool GdbCpu::isAlive() {
  return !CpuIface->getState || CpuIface->getState(Cpu) != voCS_Halted;
}

void GdbCpu::wakeUp() {
  if (CpuIface->wakeUp)
    CpuIface->wakeUp(Cpu);
}

void GdbCpu::setPc(uint64_t Pc) { CpuIface->setPc(Cpu, Pc); }

void GdbCpu::reset() { CpuIface->reset(Cpu, 0); }

uint64_t GdbCpu::translateAddress(uint64_t Address) {
  uint64_t Physical = 0;
  // With an explicit root there is no fallback: a missing function is an error just like a failed
  // translation, because an untranslated address would reach the wrong memory.
  if (Server && Server->translationMechanism() == ExplicitPageTableRoot) {
    uint32_t Flags = 0;
    if (!CpuIface->translateAddressWithRoot ||
        CpuIface->translateAddressWithRoot(Cpu, Address, &Flags,
                                           Server->getPageTableRootPointer(),
                                           &Physical) != 0)
      throw std::invalid_argument(
          "vorn_cpuTranslateAddressWithRootPointer failed");
    return Physical;
  }
  // Without a translation function, virtual and physical addresses are taken to be the same.
  if (!CpuIface->translateAddress)
    return Address;
  uint32_t Flags = 0;
  Physical = CpuIface->translateAddress(Cpu, Address, &Flags);
  // Failure is told by bit 0 of the flags, as the returned address cannot show it.
  if (Flags & 1)
    throw std::invalid_argument("vorn_cpuTranslateAddress failed");
  return Physical;
}

bool GdbCpu::readPhysical(uint64_t Pa, uint8_t *Buffer, uint64_t Size) {
  return vorn_memoryReadData(MemoryObject, Pa, Buffer, 0,
                             static_cast<uint32_t>(Size), 0) >= 0;
}

bool GdbCpu::writePhysical(uint64_t Pa, const uint8_t *Data, uint64_t Size) {
  return vorn_memoryWriteData(MemoryObject, Pa, Data, 0,
                              static_cast<uint32_t>(Size), 0) >= 0;
}

std::vector<uint8_t> GdbCpu::getData(uint64_t Address, uint64_t Size, bool) {
  std::vector<uint8_t> Buffer(Size);
  uint64_t Physical = translateAddress(Address);
  // An empty read touches no memory, but its address has been translated and can still have
  // thrown.
  if (Size > 0 && !readPhysical(Physical, Buffer.data(), Size))
    throw std::invalid_argument("vorn_memoryReadData failed");
  return Buffer;
}

void GdbCpu::writeData(uint64_t Address, uint64_t Size,
                       const std::vector<uint8_t> &Data, bool) {
  // Checked before anything is written, so a short buffer changes nothing. Bytes beyond Size are
  // ignored.
  if (Size > Data.size())
    throw std::invalid_argument("vorn_memoryWriteData: short data");
  uint64_t Physical = translateAddress(Address);
  if (Size > 0 && !writePhysical(Physical, Data.data(), Size))
    throw std::invalid_argument("vorn_memoryWriteData failed");
}

void GdbCpu::changePhysicalAttr(uint64_t Pa, uint64_t Size,
                                vorn_MemoryAttr Attr, bool Set) {
  constexpr uint64_t Limit = uint64_t(1) << vorn_MemSpace::AddressBits;
  // Comparing with the room left avoids a sum that could wrap: Pa 16 with a Size of 2^64-1 would
  // add up to 15 and seem to fit. The first test keeps the subtraction from wrapping.
  if (Pa >= Limit || Size > Limit - Pa)
    throw std::invalid_argument("range beyond the physical address space");
  if (!MemoryObject ||
      !vorn_getInterface(static_cast<vorn_Object *>(MemoryObject),
                         "MemorySpaceIface", 0))
    throw std::invalid_argument("no memory space for attributes");
  if (Set)
    vorn_memorySetAttr(MemoryObject, Pa, Size, Attr);
  else
    vorn_memoryClearAttr(MemoryObject, Pa, Size, Attr);
}

void GdbCpu::setMemAttr(uint64_t Address, uint64_t Size, vorn_MemoryAttr Attr) {
  changePhysicalAttr(translateAddress(Address), Size, Attr, true);
}

void GdbCpu::clearMemAttr(uint64_t Address, uint64_t Size,
                          vorn_MemoryAttr Attr) {
  changePhysicalAttr(translateAddress(Address), Size, Attr, false);
}

int GdbCpu::run(double Seconds) {
  // Frequency times seconds gives the cycle budget, with the fraction dropped: 50 MHz for 0.01 s
  // is 500000 cycles.
  double Cycles = static_cast<double>(CpuIface->getFreq(Cpu)) * Seconds;
  return CpuIface->run(Cpu, static_cast<uint64_t>(Cycles));
}

int GdbCpu::step(uint64_t Count) { return CpuIface->step(Cpu, Count); }

// Returns 0 when step count and address both equal those of the last reported hit, and 1 for a new
// one. After a hit at step 1000, meeting it again on resuming at step 1000 gives 0, while a loop
// returning to the address at step 1010 gives 1. Only the latest hit is remembered.
int GdbCpu::handleBreakpoint(uint64_t Steps, uint64_t Address) {
  if (Steps == LastBreakSteps && Address == LastBreakAddress)
    return 0;
  LastBreakSteps = Steps;
  LastBreakAddress = Address;
  return 1;
}

} // namespace vorn
