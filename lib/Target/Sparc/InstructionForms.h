//===- InstructionForms.h - The SPARC instruction forms ---------*- C++ -*-===//
//
// One record per instruction form of every SPARC variant, read from
// InstructionForms.def. The assembler, the disassembler and the
// pre-decoders take their tables from here, filtered by variant.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INSTRUCTIONFORMS_H
#define VORN_TARGET_SPARC_INSTRUCTIONFORMS_H

#include <stddef.h>
#include <stdint.h>

namespace vorn {
namespace sparc {

// The variants, as bits of a form's variant set.
enum Variant : unsigned {
  SPARC_V7 = 1,   // ERC32, "sparcv7"
  SPARC_V8 = 2,   // LEON2, "sparcv8"
  SPARC_MAC = 4,  // LEON3, "sparcv8/mac"
  SPARC_L4 = 8,   // LEON4
  SPARC_L5 = 16,  // LEON5, the full set
};

// Pre-decoder flags of a form.
enum FormFlags : uint32_t {
  SPARC_TRANSFER = 0x0001,        // ends a block
  SPARC_RUNTIME_TARGET = 0x0002,  // target known only when run
  SPARC_ANNUL = 0x0080,           // annul bit set
  SPARC_ALWAYS = 0x0100,          // always transfers
  SPARC_NEVER = 0x0200,           // never transfers
  SPARC_RETT = 0x0800,
  SPARC_NOPROFILE = 0x2000,       // no profile counter at such a target
  SPARC_UNIMP = 0x4000,           // block pre-decode stops before the next slot
};

// Where a form's fixed branch target comes from.
enum class BranchTarget : uint8_t { None, Disp22, Disp30 };

enum class FormId : uint16_t {
#define SPARC_FORM(Name, ...) Name,
#include "Target/Sparc/InstructionForms.def"
  Count
};

struct InstructionForm {
  const char *name;      // "add_ri", "ba_a", "FiTOd"
  const char *mnemonic;  // "add", "ba,a", "fitod"
  uint32_t match;        // the word with every operand field zero
  uint32_t mask;
  uint32_t exclMatch;    // with exclMask not 0: (w & exclMask) != exclMatch
  uint32_t exclMask;
  uint32_t flags;        // FormFlags
  BranchTarget target;
  unsigned variants;     // Variant bits
  const char *syntax;    // items after the mnemonic, blank separated

  bool matches(uint32_t word) const {
    return (word & mask) == match &&
           (exclMask == 0 || (word & exclMask) != exclMatch);
  }
  bool inVariant(Variant v) const { return (variants & v) != 0; }
};

// Every form, in the order of the description; indexed by FormId.
const InstructionForm *instructionForms();
constexpr size_t instructionFormCount = size_t(FormId::Count);

inline const InstructionForm &instructionForm(FormId id) {
  return instructionForms()[size_t(id)];
}

// The branch target of a Disp22 or Disp30 form at pc.
inline uint32_t branchTarget(const InstructionForm &f, uint32_t pc,
                             uint32_t word) {
  if (f.target == BranchTarget::Disp30)
    return pc + (word << 2);
  if (f.target == BranchTarget::Disp22)
    return pc + uint32_t(int32_t(word << 10) >> 8);
  return 0;
}

} // namespace sparc
} // namespace vorn

#endif
