//===- FormTraits.h - Compile-time facts of each instruction form ---------===//
//
// The decode key, flags, target kind and variants of every form, read from
// the one description of the forms as constants, so that the interpreter
// can specialise a handler on what a form is: which condition a branch
// tests, whether it annuls, and whether it has an on-page variant.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_FORMTRAITS_H
#define VORN_TARGET_SPARC_INTERPRETER_FORMTRAITS_H

#include "Target/Sparc/InstructionForms.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace interp {

struct FormTrait {
  uint32_t match, mask, flags;
  BranchTarget target;
  unsigned variants;
};

inline constexpr FormTrait formTraits[] = {
#define SPARC_FORM(Name, Mnemonic, Match, Mask, ExclMatch, ExclMask, Flags,   \
                   Target, Variants, Syntax)                                   \
  {Match, Mask, Flags, BranchTarget::Target, Variants},
#include "Target/Sparc/InstructionForms.def"
};

/// What a control-transfer handler does; Plain forms run their semantics.
enum class FormKind { Plain, Bicc, FBfcc, CBccc, Call, Jmpl, Rett, Ticc };

constexpr const FormTrait &traitOf(FormId f) { return formTraits[size_t(f)]; }

constexpr FormKind kindOf(FormId f) {
  uint32_t m = traitOf(f).match;
  uint32_t op = m >> 30, op2 = (m >> 22) & 7, op3 = (m >> 19) & 0x3f;
  if (op == 0 && op2 == 2)
    return FormKind::Bicc;
  if (op == 0 && op2 == 6)
    return FormKind::FBfcc;
  if (op == 0 && op2 == 7)
    return FormKind::CBccc;
  if (op == 1)
    return FormKind::Call;
  if (op == 2 && op3 == 0x38)
    return FormKind::Jmpl;
  if (op == 2 && op3 == 0x39)
    return FormKind::Rett;
  if (op == 2 && op3 == 0x3a)
    return FormKind::Ticc;
  return FormKind::Plain;
}

/// The condition field of a branch or trap form.
constexpr unsigned condOf(FormId f) { return (traitOf(f).match >> 25) & 15; }
constexpr bool annulOf(FormId f) { return (traitOf(f).match >> 29) & 1; }

/// Branches and call that may take the on-page handler: every Bicc and
/// FBfcc form but the never-branches, and call.
constexpr bool hasOnPage(FormId f) {
  FormKind k = kindOf(f);
  if (k == FormKind::Call)
    return true;
  return (k == FormKind::Bicc || k == FormKind::FBfcc) &&
         !(traitOf(f).flags & SPARC_NEVER);
}

/// Transfers whose handler in the profiling set counts taken arcs: the
/// on-page branches and call, and jmpl, which finds its target on the page
/// only when it runs.
constexpr bool countsArcs(FormId f) {
  return hasOnPage(f) || kindOf(f) == FormKind::Jmpl;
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

/// The icc condition over HostFlags (C bit 0, Z bit 6, N bit 7, V bit 11).
inline bool iccHolds(unsigned cond, uint64_t flags) {
  bool c = flags & 1, z = (flags >> 6) & 1, n = (flags >> 7) & 1,
       v = (flags >> 11) & 1;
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

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif
