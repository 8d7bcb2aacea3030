//===- InstructionSet.cpp - Definitions and decoder of one variant --------===//
//
// The definitions of a variant come from its instruction forms: each form's
// syntax string becomes the items of its definition. The decoder sorts the
// forms into buckets by op and op2 (with the annul and condition bits) or op3;
// in a bucket the form with the most fixed bits is tried first.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

namespace {

// Literal texts live as long as the process.
const char *literal(const std::string &text) {
  static std::vector<std::unique_ptr<std::string>> *store =
      new std::vector<std::unique_ptr<std::string>>;
  for (auto &s : *store)
    if (*s == text)
      return s->c_str();
  store->push_back(std::make_unique<std::string>(text));
  return store->back()->c_str();
}

AsmTable item(const std::string &token) {
  std::string field = token, cls = "gpr";
  size_t colon = token.find(':');
  if (colon != std::string::npos) {
    field = token.substr(0, colon);
    cls = token.substr(colon + 1);
  }
  for (const FieldInfo &f : fieldInfos) {
    if (field != f.name || f.operand == OperandKind::None)
      continue;
    FieldPiece piece{f.low, f.mask()};
    if (f.operand == OperandKind::Reg)
      return {AsmReg, {piece}, regClasses().at(cls), false};
    return {AsmImm, {piece}, nullptr, f.isSigned};
  }
  return {AsmText, {}, literal(token), false};
}

InstDef definitionOf(const InstructionForm &form) {
  InstDef def{form.name, form.match, {}, &form};
  def.syntax.push_back({AsmText, {}, form.mnemonic, false});
  std::istringstream in(form.syntax);
  std::string token;
  while (in >> token)
    def.syntax.push_back(item(token));
  return def;
}

int fixedBits(uint32_t mask) { return __builtin_popcount(mask); }

} // namespace

unsigned InstructionSet::bucketOf(uint32_t word) {
  auto field = [word](OperandField f) { return fieldValue(f, word); };
  switch (field(OperandField::op)) {
  case 0:
    return field(OperandField::op2) << 5 | field(OperandField::a) << 4 |
           field(OperandField::cond);
  case 1:
    return 256;
  case 2:
    return 257 + field(OperandField::op3);
  default:
    return 321 + field(OperandField::op3);
  }
}

InstructionSet::InstructionSet(Variant v) : Buckets(385) {
  const InstructionForm *forms = instructionForms();
  std::vector<const InstructionForm *> chosen;
  for (size_t i = 0; i < instructionFormCount; ++i)
    if (forms[i].inVariant(v))
      chosen.push_back(&forms[i]);
  std::sort(chosen.begin(), chosen.end(),
            [](const InstructionForm *a, const InstructionForm *b) {
              return std::strcmp(a->name, b->name) < 0;
            });
  Defs.reserve(chosen.size());
  for (const InstructionForm *f : chosen)
    Defs.push_back(definitionOf(*f));
  for (const InstDef &d : Defs)
    InstDefs.emplace(d.syntax[0].text(), &d);

  // A form joins every bucket that one of its words falls into: the bucket
  // fields that its mask leaves free take every value.
  for (const InstDef &d : Defs) {
    const InstructionForm &f = *d.form;
    uint32_t op = fieldBits(OperandField::op);
    uint32_t bucketBits =
        op | fieldBits(OperandField::op3);  // formats 3, by op3
    if (fieldValue(OperandField::op, f.match) == 0)
      bucketBits = op | fieldBits(OperandField::op2) |
                   fieldBits(OperandField::a) | fieldBits(OperandField::cond);
    else if (fieldValue(OperandField::op, f.match) == 1)
      bucketBits = op;
    uint32_t free = bucketBits & ~f.mask;
    // Enumerate the subsets of the free bucket bits.
    uint32_t sub = 0;
    std::vector<unsigned> seen;
    do {
      unsigned b = bucketOf(f.match | sub);
      if (std::find(seen.begin(), seen.end(), b) == seen.end()) {
        seen.push_back(b);
        Buckets[b].push_back({f.match, f.mask, f.exclMatch, f.exclMask, &d});
      }
      sub = (sub - free) & free;
    } while (sub != 0);
  }
  for (auto &bucket : Buckets)
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const Candidate &a, const Candidate &b) {
                       int fa = fixedBits(a.mask), fb = fixedBits(b.mask);
                       if (fa != fb)
                         return fa > fb;
                       return a.exclMask != 0 && b.exclMask == 0;
                     });
}

const InstDef *InstructionSet::lookup(uint32_t word) const {
  for (const Candidate &c : Buckets[bucketOf(word)])
    if ((word & c.mask) == c.match &&
        (c.exclMask == 0 || (word & c.exclMask) != c.exclMatch))
      return c.def;
  return nullptr;
}

const InstructionSet &instructionSet(Variant v) {
  static const InstructionSet sets[] = {
#define SPARC_VARIANT(Name, Processors) InstructionSet(SPARC_##Name),
#include "Target/Sparc/SparcVariants.def"
  };
  for (unsigned i = 0; i < SPARC_VARIANT_COUNT; ++i)
    if (allVariants[i] == v)
      return sets[i];
  return sets[SPARC_VARIANT_COUNT - 1];
}

uint32_t assemble(const std::string &text) {
  return instructionSet(SPARC_L5).assemble(text);
}
std::string disassemble(uint32_t word) {
  return instructionSet(SPARC_L5).disassemble(word);
}
const InstDef *asmLookup(uint32_t word) {
  return instructionSet(SPARC_L5).lookup(word);
}

} // namespace sparc32Isa
} // namespace sparc
} // namespace vorn
