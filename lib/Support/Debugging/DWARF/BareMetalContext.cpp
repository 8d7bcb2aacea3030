//===- BareMetalContext.cpp - Expression access to a SPARC processor ------===//

#include "vorn/Support/Debugging/DWARF/BareMetalContext.h"

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"

namespace vorn {
namespace dwarf {

namespace {

constexpr int DwarfFirstFpr = 32;
constexpr int DwarfY = 64;
constexpr unsigned SparcSpReg = 14;
constexpr unsigned SparcFirstLocal = 16;
constexpr uint64_t SaveAreaSize = 64;

Value u32Value(uint64_t v) {
  return Value(Value::VK_Scalar, Scalar(Scalar::SK_U32, uint32_t(v)));
}

/// The log2 unit-size code of a sized read.
int unitCode(uint8_t size) {
  switch (size) {
  case 2:
    return 1;
  case 4:
    return 2;
  case 8:
    return 3;
  default:
    return 0;
  }
}

} // namespace

SparcAccess::SparcAccess(void *processor)
    : Cpu(processor), Mem(processor), Sparc(processor) {
  if (!processor)
    return;
  auto *obj = static_cast<vorn_Object *>(processor);
  CpuIf = static_cast<vorn_CpuIface *>(vorn_getInterface(obj, "CpuIface", 0));
  SparcIf =
      static_cast<vorn_SparcIface *>(vorn_getInterface(obj, "SparcIface", 0));
  MemIf =
      static_cast<vorn_MemoryIface *>(vorn_getInterface(obj, "MemoryIface", 0));
}

Value SparcAccess::getMemoryValue(uint64_t address) const {
  if (!MemIf || !MemIf->readBytes)
    return Value();
  uint32_t word = 0;
  if (MemIf->readBytes(Mem, &word, address, 4, 2) < 0)
    return Value();
  return u32Value(word);
}

Value SparcAccess::getMemoryValueSize(uint64_t address, uint8_t size) const {
  if (!MemIf || !MemIf->readBytes || size == 0 || size > 8)
    return Value();
  uint64_t buffer = 0;
  int code = unitCode(size);
  // Sizes without a unit of their own are read as bytes, most significant
  // first.
  if (code == 0 && size != 1) {
    uint8_t bytes[8] = {};
    if (MemIf->readBytes(Mem, bytes, address, size, 0) < 0)
      return Value();
    for (unsigned i = 0; i < size; ++i)
      buffer = (buffer << 8) | bytes[i];
  } else if (MemIf->readBytes(Mem, &buffer, address, size, code) < 0) {
    return Value();
  } else if (size == 1) {
    buffer &= 0xff;
  }
  return Value(Value::VK_Scalar, Scalar(Scalar::SK_U64, buffer));
}

Value SparcAccess::getRegisterValue(int r) const {
  if (r >= 0 && r < DwarfFirstFpr)
    return CpuIf && CpuIf->getGpr ? u32Value(CpuIf->getGpr(Cpu, unsigned(r)))
                                  : Value();
  if (r >= DwarfFirstFpr && r < DwarfY)
    return CpuIf && CpuIf->getFpr32
               ? u32Value(CpuIf->getFpr32(Cpu, unsigned(r - DwarfFirstFpr)))
               : Value();
  if (r == DwarfY)
    return SparcIf && SparcIf->getAsr ? u32Value(SparcIf->getAsr(Sparc, 0))
                                      : Value();
  return Value();
}

Value BareMetalContext::getMemoryValue(uint64_t address) const {
  return Access.getMemoryValue(address);
}

Value BareMetalContext::getMemoryValueSize(uint64_t address,
                                           uint8_t size) const {
  return Access.getMemoryValueSize(address, size);
}

Value BareMetalContext::getMemorySpaceValue(uint64_t address,
                                            uint64_t space) const {
  return space == 0 ? getMemoryValue(address) : Value();
}

Value BareMetalContext::getMemorySpaceValueSize(uint64_t address,
                                                uint64_t space,
                                                uint8_t size) const {
  return space == 0 ? getMemoryValueSize(address, size) : Value();
}

Value BareMetalContext::getRegisterValue(int dwarfRegister) const {
  return Access.getRegisterValue(dwarfRegister);
}

Value BareMetalContext::getTLSAddress(uint64_t) const { return Value(); }

void BareMetalContext::getShadowedMemory(uint64_t address,
                                         std::vector<uint8_t> &bytes) const {
  const vorn_SparcIface *sparc = Access.SparcIf;
  if (!sparc || !sparc->getWindowCount || !sparc->getWindowedReg ||
      !sparc->getPsr || !sparc->getWim)
    return;
  int count = sparc->getWindowCount(Access.Sparc);
  if (count <= 0 || count > 32 || (count & (count - 1)))
    return;
  unsigned cwp = sparc->getPsr(Access.Sparc) & 0x1f;
  uint32_t wim = sparc->getWim(Access.Sparc);
  uint64_t length = bytes.size();
  for (int i = 0; i < count; ++i) {
    int window = int((cwp + unsigned(i)) & unsigned(count - 1));
    if (wim & (1u << window))
      break;
    uint64_t sp = sparc->getWindowedReg(Access.Sparc, window, SparcSpReg);
    if (sp + SaveAreaSize <= address || sp >= address + length)
      continue;
    for (unsigned reg = 0; reg < 16; ++reg) {
      uint32_t value =
          sparc->getWindowedReg(Access.Sparc, window, SparcFirstLocal + reg);
      for (unsigned b = 0; b < 4; ++b) {
        uint64_t at = sp + 4 * reg + b;
        if (at >= address && at < address + length)
          bytes[at - address] = uint8_t(value >> (24 - 8 * b));
      }
    }
  }
}

Value Process::getMemoryValue(uint64_t address) const {
  return T ? T->getMemoryValue(address) : Value();
}

Value Process::getMemoryValueSize(uint64_t, uint8_t) const { return Value(); }

Value Process::getMemorySpaceValue(uint64_t, uint64_t) const { return Value(); }

Value Process::getMemorySpaceValueSize(uint64_t, uint64_t, uint8_t) const {
  return Value();
}

Value Process::getRegisterValue(int dwarfRegister) const {
  return T ? T->getRegisterValue(dwarfRegister) : Value();
}

Value Process::getTLSAddress(uint64_t) const { return Value(); }

} // namespace dwarf
} // namespace vorn
