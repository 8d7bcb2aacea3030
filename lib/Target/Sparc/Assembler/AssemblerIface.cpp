//===- AssemblerIface.cpp - The SPARC processors' "AssemblerIface" --------===//
//
// One record per variant, each wrapping that variant's assembler and
// disassembler. Instruction bytes are big-endian. No exception leaves a slot.
//
//===----------------------------------------------------------------------===//

#include "vorn/AssemblerIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Properties.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <cstring>

namespace vorn {
namespace sparc {

namespace {

void storeBig(uint8_t *out, uint32_t w) {
  out[0] = uint8_t(w >> 24);
  out[1] = uint8_t(w >> 16);
  out[2] = uint8_t(w >> 8);
  out[3] = uint8_t(w);
}

uint32_t loadBig(const uint8_t *in) {
  return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 |
         uint32_t(in[2]) << 8 | in[3];
}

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
  if (size < 4 || !bytes)
    return nullptr;
  static thread_local std::string text;
  try {
    text = sparc32Isa::instructionSet(V).disassemble(loadBig(bytes));
  } catch (...) {
    text.clear();
  }
  return text.c_str();
}

int readInstruction(void *cpu, int, unsigned, uint64_t addr, uint64_t,
                    uint64_t *length, uint8_t *buf) {
  uint32_t word = 0;
  vorn_Propval mem =
      vorn_readProp(static_cast<vorn_Object *>(cpu), "memory", 0);
  void *ms = nullptr;
  if (mem.Typ == voTY_Obj)
    ms = mem.Obj;
  else if (mem.Typ == voTY_IfaceRef)
    ms = mem.IfaceRef.Obj;
  if (ms)
    vorn_memoryReadPhys32(ms, addr, &word);
  storeBig(buf, word);
  *length = 4;
  return 0;
}

int numberOfSets(void *) { return 1; }
uint64_t maxSize(void *, int) { return 4; }
const char *setName(void *, int isa) { return isa == 0 ? "sparc32" : nullptr; }
int setIndex(void *, const char *name) {
  return name && std::strcmp(name, "sparc32") == 0 ? 0 : -1;
}

template <Variant V> vorn_AssemblerIface makeIface() {
  return {assembleInstruction<V>, disassembleInstruction<V>, nullptr,
          readInstruction,        numberOfSets,              maxSize,
          setName,                setIndex};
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
