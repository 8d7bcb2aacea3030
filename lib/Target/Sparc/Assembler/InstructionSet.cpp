//===- InstructionSet.cpp - Definitions and decoder of one variant --------===//
//
// The definitions of a variant come from its instruction forms: each form's
// syntax string becomes the items of its definition. The decoder sorts the
// forms into buckets by op and op2 (with the annul and condition bits) or op3;
// in a bucket the form with the most fixed bits is tried first.
//
// A variant's set is built once per process, when it is first asked for, so
// that loading a processor costs only the set it decodes with.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

namespace {

// Literal texts live as long as the process; sets of several variants may
// be built at once on different threads.
const char *literal(const std::string &text) {
  static std::mutex *lock = new std::mutex;
  static std::unordered_set<std::string> *store =
      new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  return store->insert(text).first->c_str();
}

AsmTable item(const std::string &token) {
  size_t colon = token.find(':');
  std::string_view field(token.data(),
                         colon == std::string::npos ? token.size() : colon);
  for (const FieldInfo &f : fieldInfos) {
    if (f.operand == OperandKind::None || field != f.name)
      continue;
    FieldPiece piece{f.low, f.mask()};
    if (f.operand == OperandKind::Reg)
      return {AsmReg,
              {piece},
              regClasses().at(colon == std::string::npos
                                  ? std::string("gpr")
                                  : token.substr(colon + 1)),
              false};
    return {AsmImm, {piece}, nullptr, f.isSigned};
  }
  return {AsmText, {}, literal(token), false};
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

InstDef definitionOf(const InstructionForm &form) {
  InstDef def{form.name, form.match, {}, &form};
  size_t items = 1;
  for (const char *p = form.syntax; *p; ++p)
    items += !isBlank(*p) && (p == form.syntax || isBlank(p[-1]));
  def.syntax.reserve(items);
  def.syntax.push_back({AsmText, {}, form.mnemonic, false});
  std::string token;
  for (const char *p = form.syntax; *p;) {
    while (isBlank(*p))
      ++p;
    const char *begin = p;
    while (*p && !isBlank(*p))
      ++p;
    if (p == begin)
      break;
    token.assign(begin, size_t(p - begin));
    def.syntax.push_back(item(token));
  }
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

namespace {

template <Variant V> const InstructionSet &setOf() {
  static const InstructionSet set(V);
  return set;
}

} // namespace

const InstructionSet &instructionSet(Variant v) {
  switch (v) {
#define SPARC_VARIANT(Name, Processors)                                        \
  case SPARC_##Name:                                                           \
    return setOf<SPARC_##Name>();
#include "Target/Sparc/SparcVariants.def"
  }
  return setOf<allVariants[SPARC_VARIANT_COUNT - 1]>();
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
