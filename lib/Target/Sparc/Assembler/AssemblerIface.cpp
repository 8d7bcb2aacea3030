//===- AssemblerIface.cpp - The SPARC processors' "AssemblerIface" --------===//
//
// One record per variant, each wrapping that variant's assembler and
// disassembler. Instruction bytes are big-endian. No exception leaves a slot.
//
//===----------------------------------------------------------------------===//

#include "vorn/AssemblerIface.h"
#include "vorn/Interfaces.h"
#include "Target/Common/AssemblerSlots.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <cstring>

namespace vorn {
namespace sparc {

namespace {

using asmslots::storeBig;

template <Variant V>
int assembleInstruction(void *, int, const char *text, uint64_t size,
                        uint8_t *out) {
  uint32_t word = 0;
  try {
    word = sparc32Isa::instructionSet(V).assemble(text ? text : "");
  } catch (...) {
    word = 0;
  }
  if (size < 4)
    return -1;
  storeBig(out, word);
  return 4;
}

template <Variant V>
const char *disassembleInstruction(void *, int, uint64_t size,
                                   const uint8_t *bytes) {
  return asmslots::disassembleWord(size, bytes, [](uint32_t word) {
    return sparc32Isa::instructionSet(V).disassemble(word);
  });
}

const char *setName(void *, int isa) { return isa == 0 ? "sparc32" : nullptr; }
int setIndex(void *, const char *name) {
  return name && std::strcmp(name, "sparc32") == 0 ? 0 : -1;
}

template <Variant V> vorn_AssemblerIface makeIface() {
  return {assembleInstruction<V>,   disassembleInstruction<V>,
          nullptr,                  asmslots::readInstruction,
          asmslots::numberOfSets,   asmslots::maxSize,
          setName,                  setIndex};
}

vorn_AssemblerIface *ifaceOf(Variant v) {
  static vorn_AssemblerIface ifaces[] = {
#define SPARC_VARIANT(Name, Processors) makeIface<SPARC_##Name>(),
#include "Target/Sparc/SparcVariants.def"
  };
  for (unsigned i = 0; i < SPARC_VARIANT_COUNT; ++i)
    if (allVariants[i] == v)
      return &ifaces[i];
  return &ifaces[SPARC_VARIANT_COUNT - 1];
}

} // namespace

void registerAssemblerIface(vorn_Class *cls, Variant v) {
  vorn_addInterface(cls, "AssemblerIface", "vorn::AssemblerIface", ifaceOf(v),
                    0, "Assembler interface");
}

} // namespace sparc
} // namespace vorn
