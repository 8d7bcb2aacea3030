//===- BareMetalContext.h - Expression access to a SPARC processor -*- C++ -*-===//
//
// The contexts read a simulated SPARC processor only through its plug-in
// interfaces ("CpuIface", "SparcIface", "MemoryIface"), so any processor
// model that publishes them can be inspected. Nothing is cached: every read
// goes to the processor at the moment of the call. DWARF registers 0-31 are
// the current window's %g, %o, %l and %i, 32-63 are %f0-%f31 as raw bits
// and 64 is %y.
//
// A missing interface, an unknown register, a failed read and an
// unsupported operation give a VK_Invalid value, which the expression
// machine reports as its operand error.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_BAREMETALCONTEXT_H
#define VORN_SUPPORT_DEBUGGING_DWARF_BAREMETALCONTEXT_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/DWARF/DwarfExpr.h"

#include <cstdint>
#include <vector>

struct vorn_CpuIface;
struct vorn_SparcIface;
struct vorn_MemoryIface;

namespace vorn {
namespace dwarf {

/// The processor's interfaces, looked up once.
struct VORN_API SparcAccess {
  void *Cpu = nullptr;
  vorn_CpuIface *CpuIf = nullptr;
  void *Mem = nullptr;
  vorn_MemoryIface *MemIf = nullptr;
  void *Sparc = nullptr;
  vorn_SparcIface *SparcIf = nullptr;

  SparcAccess() = default;
  explicit SparcAccess(void *processor);

  Value getMemoryValue(uint64_t address) const;
  Value getMemoryValueSize(uint64_t address, uint8_t size) const;
  Value getRegisterValue(int dwarfRegister) const;
};

class VORN_API BareMetalContext : public Context {
public:
  explicit BareMetalContext(void *processor) : Access(processor) {}

  Value getMemoryValue(uint64_t address) const override;
  Value getMemoryValueSize(uint64_t address, uint8_t size) const override;
  Value getMemorySpaceValue(uint64_t address, uint64_t space) const override;
  Value getMemorySpaceValueSize(uint64_t address, uint64_t space,
                                uint8_t size) const override;
  Value getRegisterValue(int dwarfRegister) const override;
  Value getTLSAddress(uint64_t offset) const override;

  /// Overlays on \p bytes, which holds memory from \p address, the save
  /// areas of the register windows not yet spilled: from the current window
  /// to the first invalid one, each window's %l and %i registers as they
  /// would lie at its %sp.
  void getShadowedMemory(uint64_t address, std::vector<uint8_t> &bytes) const;

  const SparcAccess &access() const { return Access; }

private:
  SparcAccess Access;
};

/// A plain record with the context's reads.
class VORN_API Target {
public:
  explicit Target(void *processor) : Access(processor) {}
  Value getMemoryValue(uint64_t address) const {
    return Access.getMemoryValue(address);
  }
  Value getRegisterValue(int dwarfRegister) const {
    return Access.getRegisterValue(dwarfRegister);
  }

private:
  SparcAccess Access;
};

/// A context that forwards plain reads to a Target.
class VORN_API Process : public Context {
public:
  explicit Process(const Target *target) : T(target) {}

  Value getMemoryValue(uint64_t address) const override;
  Value getMemoryValueSize(uint64_t address, uint8_t size) const override;
  Value getMemorySpaceValue(uint64_t address, uint64_t space) const override;
  Value getMemorySpaceValueSize(uint64_t address, uint64_t space,
                                uint8_t size) const override;
  Value getRegisterValue(int dwarfRegister) const override;
  Value getTLSAddress(uint64_t offset) const override;

private:
  const Target *T;
};

} // namespace dwarf
} // namespace vorn

#endif
