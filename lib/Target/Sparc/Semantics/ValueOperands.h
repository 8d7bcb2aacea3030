//===- ValueOperands.h - Format-3 operands through a context ----*- C++ -*-===//
//
// The second operand and the effective address of a format-3 word, read
// through a value context (Sem.h). Forms fix i, so the form says which
// second operand it has: Imm true for simm13, false for rs2.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_VALUEOPERANDS_H
#define VORN_TARGET_SPARC_SEMANTICS_VALUEOPERANDS_H

#include "Target/Sparc/Semantics/Operands.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

/// The second operand: rs2, or simm13 as a constant.
template <bool Imm, class X, class W>
inline __attribute__((always_inline)) typename X::Value operand2(X &x, W w) {
  if constexpr (Imm)
    return x.constant(simm13(w));
  else
    return x.gpr(rs2Field(w));
}

/// The effective address of a memory form: rs1 + operand 2, modulo 2^32.
template <bool Imm, class X, class W>
inline __attribute__((always_inline)) typename X::Value address(X &x, W w) {
  auto base = x.gpr(rs1Field(w));
  return x.add(base, operand2<Imm>(x, w));
}

} // namespace sem
} // namespace sparc
} // namespace vorn

#endif
