//===- SlotOperands.h - Register numbers and simm13 of a slot, cut once ---===//
//
// A slot that holds an instruction keeps its word as the handler's operand
// and, in its extra parameter, the word's rs1, rs2 and rd numbers as bytes
// and its simm13 sign-extended (of a format-2 word, a branch or sethi, the
// 22-bit displacement as a byte offset between slots), cut from the word
// when the slot is decoded.
// The semantics take the slot as a SlotWord, whose field getters read these
// with one load each; the other fields come from the word it converts to.
// Every writer of an instruction slot stores both (storeDecoded), and a
// slot moved aside for a pseudo-operation moves whole.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_SLOTOPERANDS_H
#define VORN_TARGET_SPARC_INTERPRETER_SLOTOPERANDS_H

#include "Target/Sparc/InstructionForms.h"

#include "vorn/PredecodedSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn {
namespace sparc {
namespace interp {

struct SlotOperands {
  uint8_t rs1, rs2, rd, unused;
  int32_t imm; ///< simm13, or a format-2 word's displacement in slot bytes
};
static_assert(sizeof(SlotOperands) == sizeof(uint64_t), "one extra parameter");
static_assert(sizeof(ext_ir_t) == 16, "slots of 16 bytes");

/// The extra parameter of an instruction slot holding \p word.
inline uint64_t slotOperands(uint32_t word) {
  bool format2 = (word >> 30) == 0;
  int32_t imm =
      format2 ? int32_t(fieldValue(OperandField::disp22, word)) * 16
              : int32_t(fieldValue(OperandField::simm13, word));
  SlotOperands o{uint8_t(fieldValue(OperandField::rs1, word)),
                 uint8_t(fieldValue(OperandField::rs2, word)),
                 uint8_t(fieldValue(OperandField::rd, word)), 0, imm};
  uint64_t v;
  std::memcpy(&v, &o, sizeof v);
  return v;
}

/// The word of the slot a handler runs, as the semantics take it. Each
/// field is its own load, so that none waits for the others.
struct SlotWord {
  const ext_ir_t *slot;
  operator uint32_t() const { return slot->inst.params; }
  template <class T> T at(size_t offset) const {
    T v;
    std::memcpy(&v, reinterpret_cast<const char *>(&slot->extpar) + offset,
                sizeof v);
    return v;
  }
};

inline unsigned rs1Field(SlotWord w) {
  return w.at<uint8_t>(offsetof(SlotOperands, rs1));
}
inline unsigned rs2Field(SlotWord w) {
  return w.at<uint8_t>(offsetof(SlotOperands, rs2));
}
inline unsigned rdField(SlotWord w) {
  return w.at<uint8_t>(offsetof(SlotOperands, rd));
}
inline uint32_t simm13(SlotWord w) {
  return uint32_t(w.at<int32_t>(offsetof(SlotOperands, imm)));
}
/// The byte offset from a branch's slot to its target's.
inline int32_t disp22SlotBytes(SlotWord w) {
  return w.at<int32_t>(offsetof(SlotOperands, imm));
}

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif
