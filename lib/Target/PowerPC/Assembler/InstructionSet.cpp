//===- InstructionSet.cpp - PowerPC definitions from the form table -------===//
//
// One definition per form of a variant, in the table's order (ascending
// byte order of the names), its items made from the form's syntax: the
// literal mnemonic, then a register item for each Gpr, Fpr or Pmr field, an
// immediate for each number and a literal for each separator.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Assembler/Ppc32Isa.h"

namespace vorn {
namespace powerpc {
namespace ppc32 {

namespace {

std::vector<BitPartPair> bitsOf(OperandField f) {
  const FieldInfo &info = fieldInfo(f);
  std::vector<BitPartPair> bits;
  for (size_t i = 0; i < partCount(info); ++i)
    bits.emplace_back(info.parts[i].shift, info.parts[i].mask);
  return bits;
}

AsmTable literal(const char *text) {
  AsmTable item;
  item.kind = AsmLiteral;
  item.text = text;
  return item;
}

AsmTable operand(OperandField f) {
  const FieldInfo &info = fieldInfo(f);
  AsmTable item;
  item.bits = bitsOf(f);
  switch (info.operandClass) {
  case OperandClass::Gpr:
    item.kind = AsmRegister;
    item.regClass = &gpr();
    break;
  case OperandClass::Fpr:
    item.kind = AsmRegister;
    item.regClass = &fpr();
    break;
  case OperandClass::Pmr:
    item.kind = AsmRegister;
    item.regClass = &pmcr();
    break;
  case OperandClass::Imm:
    item.kind = AsmImmediate;
    item.isSigned = info.isSigned;
    break;
  }
  return item;
}

const char *separator(const std::string &text) {
  return text == "," ? "," : text == "(" ? "(" : ")";
}

} // namespace

InstructionSet::InstructionSet(Variant v) : V(v) {
  ByForm.assign(instructionFormCount, nullptr);
  for (size_t i = 0; i < instructionFormCount; ++i) {
    const InstructionForm &f = instructionForms()[i];
    if (!f.inVariant(v))
      continue;
    InstDef def{f.name, f.opcode, {literal(f.mnemonic)}, FormId(i)};
    for (const SyntaxItem &s : syntaxItems(FormId(i), v))
      def.items.push_back(s.isField ? operand(s.field)
                                    : literal(separator(s.text)));
    Defs.push_back(std::move(def));
  }
  for (const InstDef &def : Defs) {
    InstDefs.emplace(def.items[0].text, &def);
    ByForm[size_t(def.form)] = &def;
  }
}

const InstDef *InstructionSet::lookup(uint32_t word) const {
  FormId id = decodeForm(word, V);
  return id == FormId::Count ? nullptr : ByForm[size_t(id)];
}

const InstructionSet &instructionSet(Variant v) {
  static const InstructionSet e500(PPC_E500);
  static const InstructionSet ppc750(PPC_750);
  return v == PPC_750 ? ppc750 : e500;
}

const std::multimap<std::string, const InstDef *> &instDefs() {
  return instructionSet(PPC_E500).instDefs();
}

const InstDef *asmLookup(uint32_t word) {
  return instructionSet(PPC_E500).lookup(word);
}

uint32_t assemble(const std::string &text) {
  return instructionSet(PPC_E500).assemble(text);
}

std::string disassemble(uint32_t word) {
  return instructionSet(PPC_E500).disassemble(word);
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
