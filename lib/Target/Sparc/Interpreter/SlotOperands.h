//===- SlotOperands.h - Register numbers and simm13 of a slot, cut once ---===//
//
// A slot that holds an instruction keeps its word as the handler's operand
// and, in its extra parameter, the word's rs1, rs2 and rd numbers as bytes
// and its simm13 sign-extended, cut from the word when the slot is decoded.
// Of a branch (or sethi) the place of simm13 holds the 22-bit displacement
// as a byte offset between slots, of a call the 30-bit one modulo 2^32,
// which is exact for every target on the call's page.
// The semantics take the slot as a SlotWord, whose field getters read these
// with one load each; the other fields come from the word it converts to.
// Every writer of an instruction slot stores both (storeDecoded), and a
// slot moved aside for a pseudo-operation moves whole.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_SLOTOPERANDS_H
#define VORN_TARGET_SPARC_INTERPRETER_SLOTOPERANDS_H

#include "Target/Sparc/Interpreter/FormTraits.h"
#include "Target/Sparc/InstructionForms.h"
#include "Target/Sparc/Semantics/Operands.h"

#include "vorn/PredecodedSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn {
namespace sparc {
namespace interp {

struct SlotOperands {
  uint8_t rs1, rs2, rd, unused;
  int32_t imm; ///< simm13, or a transfer's displacement in slot bytes
};
static_assert(sizeof(SlotOperands) == sizeof(uint64_t), "one extra parameter");
static_assert(sizeof(ext_ir_t) == 16, "slots of 16 bytes");

/// The extra parameter of an instruction slot holding \p word.
inline uint64_t slotOperands(uint32_t word) {
  uint32_t op = word >> 30;
  uint32_t imm = op == 0   ? fieldValue(OperandField::disp22, word) * 16
                 : op == 1 ? fieldValue(OperandField::disp30, word) * 16
                           : fieldValue(OperandField::simm13, word);
  SlotOperands o{uint8_t(fieldValue(OperandField::rs1, word)),
                 uint8_t(fieldValue(OperandField::rs2, word)),
                 uint8_t(fieldValue(OperandField::rd, word)), 0,
                 int32_t(imm)};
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
/// The word of a slot whose handler was chosen for words of shape S: the
/// operand a zero shape names is register 0 as a constant, so that the
/// semantics read it as 0 without a load. Of RdIsRs1 the word keeps rs1 as
/// read once, so that rd's cell is the one found for rs1, even after the
/// handler stored flags or %y.
template <Shape S> struct ShapedWord : SlotWord {
  explicit ShapedWord(const ext_ir_t *slot) : SlotWord{slot} {}
};
template <> struct ShapedWord<Shape::RdIsRs1> : SlotWord {
  explicit ShapedWord(const ext_ir_t *slot)
      : SlotWord{slot}, rs1(rs1Field(SlotWord{slot})) {}
  unsigned rs1;
};

template <Shape S> inline unsigned rs1Field(ShapedWord<S> w) {
  if constexpr (S == Shape::ZeroRs1)
    return 0;
  else if constexpr (S == Shape::RdIsRs1)
    return w.rs1;
  else
    return rs1Field(SlotWord(w));
}
template <Shape S> inline unsigned rs2Field(ShapedWord<S> w) {
  if constexpr (S == Shape::ZeroRs2)
    return 0;
  else
    return rs2Field(SlotWord(w));
}

template <Shape S> inline auto rdField(ShapedWord<S> w) {
  if constexpr (S == Shape::RdIsRs1)
    return sem::NonZeroGpr{w.rs1};
  else
    return rdField(SlotWord(w));
}

/// The byte offset from a branch's slot to its target's, or from a call's
/// to a target on its page.
inline int32_t dispSlotBytes(SlotWord w) {
  return w.at<int32_t>(offsetof(SlotOperands, imm));
}

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif
