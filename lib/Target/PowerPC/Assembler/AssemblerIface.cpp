//===- AssemblerIface.cpp - The PowerPC processors' "AssemblerIface" ------===//
//
// One instruction set, "powerpc32", of 4-byte big-endian words, with the
// forms of the class's variant. A text no definition fits answers -1 after
// its message: no exception leaves a slot.
//
//===----------------------------------------------------------------------===//

#include "vorn/AssemblerIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Properties.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <cstring>

namespace vorn {
namespace powerpc {
namespace ppc32 {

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
  if (size < 4 || !bytes)
    return nullptr;
  static thread_local std::string instr;
  try {
    instr = instructionSet(V).disassemble(loadBig(bytes));
  } catch (...) {
    instr.clear();
  }
  return instr.c_str();
}

int readInstruction(void *cpu, int, unsigned, uint64_t addr, uint64_t,
                    uint64_t *length, uint8_t *buf) {
  uint32_t word = 0;
  vorn_Propval mem = vorn_readProp(static_cast<vorn_Object *>(cpu), "memory", 0);
  void *memory = nullptr;
  if (mem.Typ == voTY_Obj)
    memory = mem.Obj;
  else if (mem.Typ == voTY_IfaceRef)
    memory = mem.IfaceRef.Obj;
  if (memory)
    vorn_memoryReadPhys32(memory, addr, &word);
  storeBig(buf, word);
  *length = 4;
  return 0;
}

int numberOfSets(void *) { return 1; }
uint64_t maxSize(void *, int) { return 4; }
const char *setName(void *, int isa) { return isa == 0 ? "powerpc32" : nullptr; }
int setIndex(void *, const char *name) {
  return name && std::strcmp(name, "powerpc32") == 0 ? 0 : -1;
}

template <Variant V> vorn_AssemblerIface makeIface() {
  return {assembleInstruction<V>, disassembleInstruction<V>, nullptr,
          readInstruction,        numberOfSets,              maxSize,
          setName,                setIndex};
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
