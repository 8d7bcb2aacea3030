//===- FormTraits.h - Compile-time facts of each instruction form ---------===//
//
// The decode key, flags, kind and variants of every form, read from the
// one description of the forms as constants, so that the interpreter
// can specialise a handler on what a form is: which condition a branch
// tests, whether it annuls, and whether it has an on-page variant.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_FORMTRAITS_H
#define VORN_TARGET_SPARC_INTERPRETER_FORMTRAITS_H

#include "Target/Sparc/InstructionForms.h"
#include "Target/Sparc/SparcRegisters.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace interp {

struct FormTrait {
  uint32_t match, mask, flags, fields;
  InstructionKind kind;
  unsigned variants;
};

inline constexpr FormTrait formTraits[] = {
#define SPARC_FORM(Name, Mnemonic, Kind, Match, Mask, ExclMatch, ExclMask,    \
                   Flags, Fields, Variants, Syntax)                            \
  {Match, Mask, Flags, Fields, InstructionKind::Kind, Variants},
#include "Target/Sparc/InstructionForms.def"
};

constexpr const FormTrait &traitOf(FormId f) { return formTraits[size_t(f)]; }

constexpr InstructionKind kindOf(FormId f) { return traitOf(f).kind; }

/// The condition field of a branch or trap form.
constexpr unsigned condOf(FormId f) {
  return fieldValue(OperandField::cond, traitOf(f).match);
}
constexpr bool annulOf(FormId f) { return traitOf(f).flags & SPARC_ANNUL; }

/// Branches and call that may take the on-page handler: every Bicc and
/// FBfcc form but the never-branches, and call.
constexpr bool hasOnPage(FormId f) {
  InstructionKind k = kindOf(f);
  if (k == InstructionKind::Call)
    return true;
  return (k == InstructionKind::Branch || k == InstructionKind::FpBranch) &&
         !(traitOf(f).flags & SPARC_NEVER);
}

/// Transfers whose handler in the profiling set counts taken arcs: the
/// on-page branches and call, and jmpl, which finds its target on the page
/// only when it runs.
constexpr bool countsArcs(FormId f) {
  return hasOnPage(f) || kindOf(f) == InstructionKind::Jump;
}

/// Forms that call out only through the memory slow paths, which reload
/// the working registers: the step bound stays valid across them. Every
/// other handler also compares the live NextEvent, the transfers included,
/// so that a loop sees a NextEvent that another thread lowered.
constexpr bool keepsBound(FormId f) {
  switch (kindOf(f)) {
  case InstructionKind::Alu:
  case InstructionKind::Sethi:
  case InstructionKind::Window:
  case InstructionKind::Load:
  case InstructionKind::Store:
  case InstructionKind::Fpop:
  case InstructionKind::FpLoad:
  case InstructionKind::FpStore:
    return true;
  default:
    return false;
  }
}

/// Forms that leave the current window where it is, but through calls out
/// (after which the handler context reloads the window row).
constexpr bool keepsWindow(FormId f) {
  switch (kindOf(f)) {
  case InstructionKind::Alu:
  case InstructionKind::Sethi:
  case InstructionKind::Load:
  case InstructionKind::Store:
  case InstructionKind::Branch:
  case InstructionKind::FpBranch:
  case InstructionKind::Call:
  case InstructionKind::Jump:
  case InstructionKind::Fpop:
  case InstructionKind::FpLoad:
  case InstructionKind::FpStore:
    return true;
  default:
    return false;
  }
}

/// Forms whose rd is never %g0: a sibling with the same key and rd 0 in
/// its mask takes every word with rd 0 (the "most mask bits" rule), in
/// every variant of the form.
constexpr bool rdNeverG0(FormId f) {
  const FormTrait &t = traitOf(f);
  constexpr uint32_t rd = fieldBits(OperandField::rd);
  if (t.mask & rd)
    return false;
  for (const FormTrait &g : formTraits)
    if (g.match == t.match && g.mask == (t.mask | rd) &&
        (t.variants & ~g.variants) == 0)
      return true;
  return false;
}

constexpr bool inVariant(FormId f, unsigned variant) {
  return (traitOf(f).variants & variant) != 0;
}

/// The on-page test: the target lies on the page of pc and pc is not the
/// page's last word, whose delay slot lies on the next page.
constexpr bool targetOnPage(uint32_t pc, uint32_t target) {
  return (pc & 0xfffff000u) == (target & 0xfffff000u) &&
         (pc & 0xfffu) != 0xffcu;
}

/// The icc condition over HostFlags.
inline bool iccHolds(unsigned cond, uint64_t flags) {
  bool c = flags & HostFlagC, z = flags & HostFlagZ, n = flags & HostFlagN,
       v = flags & HostFlagV;
  bool r;
  switch (cond & 7) {
  case 0: r = false; break;
  case 1: r = z; break;
  case 2: r = z || (n != v); break;
  case 3: r = n != v; break;
  case 4: r = c || z; break;
  case 5: r = c; break;
  case 6: r = n; break;
  default: r = v; break;
  }
  return (cond & 8) ? !r : r;
}

/// Handlers of a form for words whose rs1 or rs2 is %g0, chosen when the
/// slot is decoded: that operand is the constant 0, with no register read.
/// ZeroRs1 serves the arithmetic, logic and shift forms (mov, neg, tst are
/// such words) and save and restore (the bare restore of every return, the
/// save and restore of the window trap handlers), ZeroRs2 the plain loads
/// and stores of [rs1 + %g0]. RdIsRs1 serves the arithmetic, logic and
/// shift forms whose rd is their rs1 and not %g0 (the increments and
/// accumulations of loops): rd's cell is the one rs1 was read from.
enum class Shape : unsigned { Plain, ZeroRs1, ZeroRs2, RdIsRs1 };

/// The forms with an RdIsRs1 handler: only those that loops run most, as
/// every handler the loop holds weighs on how its registers are allocated.
#define VORN_RD_IS_RS1_FORMS(X)                                                \
  X(add_ri) X(add_rr) X(sub_ri) X(sub_rr) X(and_ri) X(and_rr) X(or_ri)         \
      X(or_rr) X(xor_ri) X(xor_rr) X(sll_ri) X(srl_ri) X(sra_ri) X(addcc_ri)  \
          X(subcc_ri) X(umul_rr) X(smul_rr)

constexpr bool hasShape(FormId f, Shape s) {
  const FormTrait &t = traitOf(f);
  switch (s) {
  case Shape::Plain:
    return true;
  case Shape::ZeroRs1:
    return (t.kind == InstructionKind::Alu ||
            t.kind == InstructionKind::Window) &&
           (t.fields & SPARC_F_rs1);
  case Shape::ZeroRs2:
    return (t.kind == InstructionKind::Load ||
            t.kind == InstructionKind::Store) &&
           (t.fields & SPARC_F_rs2) && !(t.fields & SPARC_F_asi);
  case Shape::RdIsRs1:
#define VORN_IS_FORM(Name) f == FormId::Name ||
    return VORN_RD_IS_RS1_FORMS(VORN_IS_FORM) false;
#undef VORN_IS_FORM
  }
  return false;
}

// Each RdIsRs1 form computes rd from rs1, and its words with rd 0 are its
// _g0 sibling's: its rd is never %g0.
#define VORN_RD_IS_RS1_CHECK(Name)                                             \
  static_assert(kindOf(FormId::Name) == InstructionKind::Alu &&                \
                    (traitOf(FormId::Name).fields & SPARC_F_rs1) &&            \
                    rdNeverG0(FormId::Name),                                   \
                "an arithmetic form with rs1 and an rd that is never %g0");
VORN_RD_IS_RS1_FORMS(VORN_RD_IS_RS1_CHECK)
#undef VORN_RD_IS_RS1_CHECK

/// The compares (subcc to %g0) whose handler runs the branch after them
/// when it is one of decidedBranches on the page, and those branches. Each
/// costs the compare's handler a compare of the next slot's handler
/// number, so only the two that follow compares most often, in the order
/// tested: bne first, the one that closes counted and byte loops.
constexpr bool decidesNextBranch(FormId f) {
  return f == FormId::subcc_rr_g0 || f == FormId::subcc_ri_g0;
}
inline constexpr FormId decidedBranches[] = {FormId::bne_, FormId::be_};
constexpr size_t DecidedBranchCount =
    sizeof decidedBranches / sizeof decidedBranches[0];

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif
