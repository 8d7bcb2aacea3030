//===- AssemblerSlots.h - "AssemblerIface" slots of 4-byte big-endian words //
//
// The slots every target with one instruction set of 4-byte big-endian
// words fills alike. Header only: the assembler libraries link no
// processor support.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_ASSEMBLERSLOTS_H
#define VORN_TARGET_COMMON_ASSEMBLERSLOTS_H

#include "vorn/MemoryAccess.h"
#include "vorn/Properties.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace asmslots {

inline void storeBig(uint8_t *out, uint32_t w) {
  out[0] = uint8_t(w >> 24);
  out[1] = uint8_t(w >> 16);
  out[2] = uint8_t(w >> 8);
  out[3] = uint8_t(w);
}

inline uint32_t loadBig(const uint8_t *in) {
  return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 |
         uint32_t(in[2]) << 8 | in[3];
}

/// The "disassembleInstruction" slot around \p disassemble: null for fewer
/// than 4 bytes, the empty text where it throws.
template <class Disassemble>
const char *disassembleWord(uint64_t size, const uint8_t *bytes,
                            Disassemble disassemble) {
  if (size < 4 || !bytes)
    return nullptr;
  static thread_local std::string text;
  try {
    text = disassemble(loadBig(bytes));
  } catch (...) {
    text.clear();
  }
  return text.c_str();
}

/// The "readInstruction" slot: the word at a physical address of the
/// processor's "memory", 0 where it has none.
inline int readInstruction(void *cpu, int, unsigned, uint64_t addr, uint64_t,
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

inline int numberOfSets(void *) { return 1; }
inline uint64_t maxSize(void *, int) { return 4; }

} // namespace asmslots
} // namespace vorn

#endif
