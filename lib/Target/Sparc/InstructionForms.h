//===- InstructionForms.h - The SPARC instruction forms ---------*- C++ -*-===//
//
// One record per instruction form of every SPARC variant, read from
// InstructionForms.def, and the operand fields of InstructionFields.def.
// The assembler, the disassembler, the pre-decoders and the operand getters
// take their tables from here, filtered by variant.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INSTRUCTIONFORMS_H
#define VORN_TARGET_SPARC_INSTRUCTIONFORMS_H

#include <stddef.h>
#include <stdint.h>

namespace vorn {
namespace sparc {

// The variants, as bits of a form's variant set, in the order of
// SparcVariants.def.
enum VariantIndex : unsigned {
#define SPARC_VARIANT(Name, Processors) SPARC_INDEX_##Name,
#include "Target/Sparc/SparcVariants.def"
  SPARC_VARIANT_COUNT
};
enum Variant : unsigned {
#define SPARC_VARIANT(Name, Processors) SPARC_##Name = 1u << SPARC_INDEX_##Name,
#include "Target/Sparc/SparcVariants.def"
};
inline constexpr Variant allVariants[] = {
#define SPARC_VARIANT(Name, Processors) SPARC_##Name,
#include "Target/Sparc/SparcVariants.def"
};
/// Every variant.
inline constexpr unsigned allVariantBits = (1u << SPARC_VARIANT_COUNT) - 1;
/// Variant v and every later one: the set of a form that first appears in v.
constexpr unsigned variantsFrom(Variant v) { return allVariantBits & ~(v - 1u); }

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

// The operand fields of an instruction word, and sets of them as bits.
enum class OperandField : uint8_t {
#define SPARC_FIELD(Name, ...) Name,
#include "Target/Sparc/InstructionFields.def"
  Count
};
enum FieldBits : uint32_t {
#define SPARC_FIELD(Name, ...) SPARC_F_##Name = 1u << unsigned(OperandField::Name),
#include "Target/Sparc/InstructionFields.def"
};

// What an operand field feeds: a register number, an immediate, or nothing
// (fields that only select a form).
enum class OperandKind : uint8_t { Reg, Imm, None };

struct FieldInfo {
  const char *name;    // "rd", "simm13", "disp22"
  const char *getter;  // the name in the exported getters: "imm22" for disp22
  uint8_t low, width;
  bool isSigned;
  OperandKind operand;

  constexpr uint32_t mask() const { return uint32_t((1ull << width) - 1); }
};

inline constexpr FieldInfo fieldInfos[] = {
#define SPARC_FIELD(Name, Getter, Low, Width, Signed, Operand)                \
  {#Name, #Getter, Low, Width, Signed, OperandKind::Operand},
#include "Target/Sparc/InstructionFields.def"
};

constexpr const FieldInfo &fieldInfo(OperandField f) {
  return fieldInfos[size_t(f)];
}

/// The bits of a word that hold the field, and a value placed there.
constexpr uint32_t fieldBits(OperandField f) {
  return fieldInfo(f).mask() << fieldInfo(f).low;
}
constexpr uint32_t fieldPlaced(OperandField f, uint32_t value) {
  return (value & fieldInfo(f).mask()) << fieldInfo(f).low;
}

/// The field cut out of a word, sign-extended where the field is signed.
/// Always inlined: with a constant field it is a shift and a mask, which the
/// interpreter's large handlers would otherwise call out of line.
__attribute__((always_inline)) constexpr uint32_t
fieldValue(OperandField f, uint32_t word) {
  const FieldInfo &i = fieldInfo(f);
  if (i.isSigned)
    return uint32_t(int32_t(word << (32 - i.low - i.width)) >> (32 - i.width));
  return (word >> i.low) & i.mask();
}

// What an instruction is, as the translator and the interpreter's handler
// families tell forms apart.
enum class InstructionKind : uint8_t {
  Alu,        // integer arithmetic, logic, shifts, multiply, divide, tagged
  Sethi,
  Window,     // save, restore
  Load,       // integer loads, alternate space included
  Store,
  Atomic,     // ldstub, swap, casa
  Branch,     // Bicc
  FpBranch,   // FBfcc
  CpBranch,   // CBccc
  Call,
  Jump,       // jmpl
  Rett,
  Trap,       // Ticc
  StateRead,  // rd of %y, %psr, %wim, %tbr and the ancillary registers
  StateWrite,
  Fpop,       // FPop1 and FPop2
  FpLoad,     // ldf, lddf, ldfsr
  FpStore,    // stf, stdf, stfsr, stdfq
  CpLoad,
  CpStore,
  Flush,
  Barrier,    // stbar
  Unimp,
};

// Where a form's fixed branch target comes from, by its displacement field.
enum class BranchTarget : uint8_t { None, Disp22, Disp30 };

constexpr BranchTarget branchTargetOf(uint32_t fields) {
  return (fields & SPARC_F_disp30)   ? BranchTarget::Disp30
         : (fields & SPARC_F_disp22) ? BranchTarget::Disp22
                                     : BranchTarget::None;
}

/// The target of a pc-relative transfer: pc + 4 * displacement, modulo 2^32.
constexpr uint32_t disp22Target(uint32_t pc, uint32_t word) {
  return pc + (fieldValue(OperandField::disp22, word) << 2);
}
constexpr uint32_t disp30Target(uint32_t pc, uint32_t word) {
  return pc + (fieldValue(OperandField::disp30, word) << 2);
}

using BranchTargetDecoder = uint32_t (*)(uint32_t pc, uint32_t word);

/// The decoder of a target kind; null for None.
constexpr BranchTargetDecoder branchTargetDecoder(BranchTarget t) {
  return t == BranchTarget::Disp22   ? disp22Target
         : t == BranchTarget::Disp30 ? disp30Target
                                     : nullptr;
}

enum class FormId : uint16_t {
#define SPARC_FORM(Name, ...) Name,
#include "Target/Sparc/InstructionForms.def"
  Count
};

struct InstructionForm {
  const char *name;      // "add_ri", "ba_a", "FiTOd"
  const char *mnemonic;  // "add", "ba,a", "fitod"
  InstructionKind kind;
  uint32_t match;        // the word with every operand field zero
  uint32_t mask;
  uint32_t exclMatch;    // with exclMask not 0: (w & exclMask) != exclMatch
  uint32_t exclMask;
  uint32_t flags;        // FormFlags
  uint32_t fields;       // FieldBits of the operand fields it carries
  BranchTarget target;
  unsigned variants;     // Variant bits
  const char *syntax;    // items after the mnemonic, blank separated

  bool matches(uint32_t word) const {
    return (word & mask) == match &&
           (exclMask == 0 || (word & exclMask) != exclMatch);
  }
  bool inVariant(Variant v) const { return (variants & v) != 0; }
  bool hasField(OperandField f) const {
    return (fields >> unsigned(f)) & 1;
  }
};

// Every form, in the order of the description; indexed by FormId.
const InstructionForm *instructionForms();
constexpr size_t instructionFormCount = size_t(FormId::Count);

inline const InstructionForm &instructionForm(FormId id) {
  return instructionForms()[size_t(id)];
}

// The branch target of a Disp22 or Disp30 form at pc; 0 for other forms.
inline uint32_t branchTarget(const InstructionForm &f, uint32_t pc,
                             uint32_t word) {
  BranchTargetDecoder decode = branchTargetDecoder(f.target);
  return decode ? decode(pc, word) : 0;
}

} // namespace sparc
} // namespace vorn

#endif
