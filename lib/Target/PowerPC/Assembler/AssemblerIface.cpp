//===- AssemblerIface.cpp - The PowerPC processors' "AssemblerIface" ------===//
//
// One instruction set, "powerpc32", of 4-byte big-endian words, with the
// forms of the class's variant. A text no definition fits answers -1 after
// its message: no exception leaves a slot.
//
//===----------------------------------------------------------------------===//

#include "vorn/AssemblerIface.h"
#include "vorn/Interfaces.h"
#include "Target/Common/AssemblerSlots.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <cstring>

namespace vorn {
namespace powerpc {
namespace ppc32 {

namespace {

using asmslots::storeBig;

template <Variant V>
int assembleInstruction(void *, int, const char *text, uint64_t size,
                        uint8_t *out) {
  uint32_t word = 0;
  try {
    word = instructionSet(V).assemble(text ? text : "");
  } catch (...) {
    return -1;
  }
  if (size < 4 || !out)
    return -1;
  storeBig(out, word);
  return 4;
}

template <Variant V>
const char *disassembleInstruction(void *, int, uint64_t size,
                                   const uint8_t *bytes) {
  return asmslots::disassembleWord(
      size, bytes, [](uint32_t w) { return instructionSet(V).disassemble(w); });
}

const char *setName(void *, int isa) { return isa == 0 ? "powerpc32" : nullptr; }
int setIndex(void *, const char *name) {
  return name && std::strcmp(name, "powerpc32") == 0 ? 0 : -1;
}

template <Variant V> vorn_AssemblerIface makeIface() {
  return {assembleInstruction<V>, disassembleInstruction<V>, nullptr,
          asmslots::readInstruction, asmslots::numberOfSets, asmslots::maxSize,
          setName, setIndex};
}

vorn_AssemblerIface E500Iface = makeIface<PPC_E500>();
vorn_AssemblerIface Ppc750Iface = makeIface<PPC_750>();

} // namespace

const vorn_AssemblerIface &assemblerIface(Variant v) {
  return v == PPC_750 ? Ppc750Iface : E500Iface;
}

void registerAssemblerIface(vorn_Class *cls, Variant v) {
  vorn_addInterface(cls, "AssemblerIface", "vorn::AssemblerIface",
                    const_cast<vorn_AssemblerIface *>(&assemblerIface(v)), 0,
                    "Assembler interface");
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
