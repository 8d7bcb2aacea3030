//===- InstructionForms.h - The PowerPC instruction forms -------*- C++ -*-===//
//
// One record per instruction form of every PowerPC variant, read from
// InstructionForms.def, and the operand fields of InstructionFields.def.
// The pre-decoders, the interpreter's handler tables, the operand getters,
// the assembler and the disassembler take their tables from here, filtered
// by variant. FormId order is the order of the description: ascending byte
// order of the form names.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_INSTRUCTIONFORMS_H
#define VORN_TARGET_POWERPC_INSTRUCTIONFORMS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace vorn {
namespace powerpc {

// The processors that have a form, as bits of its variant set.
enum Variant : unsigned {
  PPC_E500 = 1u << 0, // e500v2
  PPC_750 = 1u << 1,
};

// Pre-decoder flags of a form.
enum FormFlags : uint32_t {
  PPC_ENDS_BLOCK = 0x1, // a control transfer: block pre-decode stops after it
  // Beyond the processor's user's manual: the model executes it, the chip
  // takes it as an illegal instruction (the 750's square roots, fre,
  // frsqrtes and the single-precision select).
  PPC_BEYOND_CHIP = 0x2,
};

// The operand fields of an instruction word.
enum class OperandField : uint8_t {
#define PPC_FIELD(Name, ...) Name,
#include "Target/PowerPC/InstructionFields.def"
  Count
};

// What a field names: a general register, a performance-monitor register,
// or a number.
enum class OperandClass : uint8_t { Gpr, Fpr, Pmr, Imm };

// One bit part of a field: the value's bits Mask, moved left by Shift (right
// by -Shift when Shift is negative) into the word.
struct BitPart {
  int shift;
  uint32_t mask;
};

struct FieldInfo {
  const char *name;   // "rt", "lmsr", "uimm16"
  const char *getter; // the name in the exported getters: "l" for lmsr
  BitPart parts[2];   // parts[1].mask 0: one part only
  bool isSigned;
  OperandClass operandClass;
};

inline constexpr FieldInfo fieldInfos[] = {
#define PPC_FIELD(Name, Getter, Shift, Mask, Shift2, Mask2, Signed, Class)     \
  {#Name, #Getter, {{Shift, Mask}, {Shift2, Mask2}}, Signed, OperandClass::Class},
#include "Target/PowerPC/InstructionFields.def"
};

constexpr const FieldInfo &fieldInfo(OperandField f) {
  return fieldInfos[size_t(f)];
}

/// The word bits of a value, by the parts of a field (bits beyond the
/// field's width are dropped).
constexpr uint32_t encodeParts(uint64_t value, const BitPart *parts,
                               size_t count) {
  uint32_t word = 0;
  for (size_t i = 0; i < count; ++i) {
    uint64_t v = value & parts[i].mask;
    word |= uint32_t(parts[i].shift > 0 ? v << parts[i].shift
                                        : v >> -parts[i].shift);
  }
  return word;
}

/// The value a word holds, by the parts of a field, not sign-extended.
constexpr uint32_t decodeParts(uint64_t word, const BitPart *parts,
                               size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    uint64_t w = parts[i].shift > 0 ? word >> parts[i].shift
                                    : word << -parts[i].shift;
    value |= uint32_t(w & parts[i].mask);
  }
  return value;
}

constexpr size_t partCount(const FieldInfo &f) {
  return f.parts[1].mask ? 2 : 1;
}

/// The word bits of a field, and a value placed there.
constexpr uint32_t fieldBits(OperandField f) {
  return encodeParts(~0ull, fieldInfo(f).parts, partCount(fieldInfo(f)));
}
constexpr uint32_t fieldPlaced(OperandField f, uint64_t value) {
  return encodeParts(value, fieldInfo(f).parts, partCount(fieldInfo(f)));
}

/// The field cut out of a word, sign-extended where the field is signed.
constexpr uint32_t fieldValue(OperandField f, uint32_t word) {
  const FieldInfo &i = fieldInfo(f);
  uint32_t v = decodeParts(word, i.parts, partCount(i));
  if (!i.isSigned)
    return v;
  uint32_t top = decodeParts(~0ull, i.parts, partCount(i));
  top = top & ~(top >> 1); // the highest value bit of a contiguous field
  return (v ^ top) - top;
}

enum class FormId : uint16_t {
#define PPC_FORM(Name, ...) Name,
#include "Target/PowerPC/InstructionForms.def"
  Count
};
constexpr size_t instructionFormCount = size_t(FormId::Count);

struct InstructionForm {
  const char *name;     // "addrc", "oriDot", "stwcx"
  const char *mnemonic; // "add.", "ori", "stwcx."
  uint32_t opcode;      // the word with every operand field zero
  uint32_t examined;    // the bits that decide the form; opcode bits
                        // outside them (sc's bit 1) are not examined
  uint32_t flags;       // FormFlags
  unsigned variants;    // Variant bits
  const char *syntax;   // items after the mnemonic, blank separated

  constexpr bool matches(uint32_t word) const {
    return (word & examined) == (opcode & examined);
  }
  constexpr bool inVariant(Variant v) const { return (variants & v) != 0; }
  constexpr uint32_t primary() const { return opcode >> 26; }
};

// Every form, in the order of the description; indexed by FormId.
const InstructionForm *instructionForms();

inline const InstructionForm &instructionForm(FormId id) {
  return instructionForms()[size_t(id)];
}

/// The form of that name, or FormId::Count.
FormId findForm(const char *name);

/// The syntax of a form in a variant (its own where the variant has one).
const char *formSyntax(FormId id, Variant v);

// One item of a syntax: a literal text or an operand field.
struct SyntaxItem {
  bool isField;
  OperandField field; // when isField
  std::string text;   // when not: ",", "(", ")"
};

/// The items of a form's syntax in a variant.
std::vector<SyntaxItem> syntaxItems(FormId id, Variant v);

/// The fields a form carries in a variant: its syntax's fields, then its
/// declared ones, each once, in that order.
std::vector<OperandField> formFields(FormId id, Variant v);

/// The form of a word in a variant by the generated decode tree, or
/// FormId::Count when no form of the variant matches.
FormId decodeForm(uint32_t word, Variant v);

// Direct branches: the forms with an li or bd field.
enum class BranchTarget : uint8_t { None, Relative, Absolute };

/// How a form's fixed target is computed: relative to pc, absolute (AA
/// set), or not at all.
constexpr BranchTarget branchTargetOf(const InstructionForm &f) {
  uint32_t p = f.primary();
  if (p != 16 && p != 18)
    return BranchTarget::None;
  return (f.opcode & 2) ? BranchTarget::Absolute : BranchTarget::Relative;
}

/// The target of a direct branch at pc, modulo 2^32; 0 for other forms.
constexpr uint32_t branchTarget(const InstructionForm &f, uint32_t pc,
                                uint32_t word) {
  BranchTarget t = branchTargetOf(f);
  if (t == BranchTarget::None)
    return 0;
  uint32_t disp = fieldValue(f.primary() == 18 ? OperandField::li
                                               : OperandField::bd,
                             word) << 2;
  return t == BranchTarget::Absolute ? disp : pc + disp;
}

/// True when a direct branch at pc targets pc's own 4 KiB page.
constexpr bool branchOnPage(const InstructionForm &f, uint32_t pc,
                            uint32_t word) {
  return (branchTarget(f, pc, word) & 0xFFFFF000u) == (pc & 0xFFFFF000u);
}

} // namespace powerpc
} // namespace vorn

#endif
