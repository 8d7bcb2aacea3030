//===- Operands.h - Operand fields and register operands of a word --------===//
//
// The fields lie where InstructionFields.def puts them. The second operand
// of a format-3 word is rs2 when i is 0, else the sign-extended 13-bit
// immediate; forms fix i, so each handler calls the matching getter.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_OPERANDS_H
#define VORN_TARGET_SPARC_SEMANTICS_OPERANDS_H

#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/InstructionForms.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

/// A register number known not to be %g0: a write to it needs neither a
/// test nor the sink, so it goes through the row reads use.
struct NonZeroGpr {
  unsigned n;
  constexpr operator unsigned() const { return n; }
};

inline unsigned rdField(uint32_t w) { return fieldValue(OperandField::rd, w); }
inline unsigned rs1Field(uint32_t w) { return fieldValue(OperandField::rs1, w); }
inline unsigned rs2Field(uint32_t w) { return fieldValue(OperandField::rs2, w); }
inline unsigned asiField(uint32_t w) { return fieldValue(OperandField::asi, w); }
inline unsigned opfField(uint32_t w) { return fieldValue(OperandField::opf, w); }
inline unsigned condField(uint32_t w) { return fieldValue(OperandField::cond, w); }
inline uint32_t simm13(uint32_t w) { return fieldValue(OperandField::simm13, w); }
inline uint32_t uimm13(uint32_t w) { return fieldValue(OperandField::uimm13, w); }
inline uint32_t imm22(uint32_t w) { return fieldValue(OperandField::imm22, w); }

// W is the word (Sem.h): uint32_t, or a type with its own field getters.
template <class W> inline uint32_t rs1(cpu_t *cpu, W w) {
  return __emu_getgpr(cpu, rs1Field(w));
}
template <class W> inline uint32_t rs2(cpu_t *cpu, W w) {
  return __emu_getgpr(cpu, rs2Field(w));
}
/// The second operand of an _rr form (rs2) and of an _ri form (simm13).
template <class W> inline uint32_t op2rr(cpu_t *cpu, W w) { return rs2(cpu, w); }
template <class W> inline uint32_t op2ri(cpu_t *, W w) { return simm13(w); }
/// rs1 + the second operand: the effective address of memory forms.
template <class W> inline uint32_t addrRR(cpu_t *cpu, W w) {
  return rs1(cpu, w) + rs2(cpu, w);
}
template <class W> inline uint32_t addrRI(cpu_t *cpu, W w) {
  return rs1(cpu, w) + simm13(w);
}

/// Writes rd; %g0 stays 0.
template <class W> inline void setRd(cpu_t *cpu, W w, uint32_t v) {
  __emu_setgpr(cpu, rdField(w), v);
}

} // namespace sem
} // namespace sparc
} // namespace vorn

#endif
