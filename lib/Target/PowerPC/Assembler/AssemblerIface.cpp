//===- AssemblerIface.cpp - The PowerPC processors' "AssemblerIface" ------===//
//
// One instruction set, "powerpc32", of 4-byte big-endian words. A text no
// definition fits answers -1 after its message: no exception leaves a slot.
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

int assembleInstruction(void *, int, const char *text, uint64_t size,
                        uint8_t *out) {
  uint32_t word = 0;
  try {
    word = assemble(text ? text : "");
  } catch (...) {
    return -1;
  }
  if (size < 4 || !out)
    return -1;
  storeBig(out, word);
  return 4;
}

const char *disassembleInstruction(void *, int, uint64_t size,
                                   const uint8_t *bytes) {
  return asmslots::disassembleWord(size, bytes, disassemble);
}

const char *setName(void *, int isa) { return isa == 0 ? "powerpc32" : nullptr; }
int setIndex(void *, const char *name) {
  return name && std::strcmp(name, "powerpc32") == 0 ? 0 : -1;
}

vorn_AssemblerIface AsmIface = {
    assembleInstruction,    disassembleInstruction, nullptr, asmslots::readInstruction,
    asmslots::numberOfSets, asmslots::maxSize,      setName, setIndex};

} // namespace

const vorn_AssemblerIface &assemblerIface() { return AsmIface; }

void registerAssemblerIface(vorn_Class *cls) {
  vorn_addInterface(cls, "AssemblerIface", "vorn::AssemblerIface", &AsmIface,
                    0, "Assembler interface");
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
