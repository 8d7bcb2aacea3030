//===- forms_table.cpp - The SPARC forms as the translator reads them -----===//
//
// A build-time tool: writes every form of InstructionForms.def, with its
// decode key evaluated, its flags in the translator's classification and
// its variant set, the opcode fields of InstructionFields.def and the
// variant bits, one tab-separated line each, for translator_records.py.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"
#include "Target/Sparc/InstructionForms.h"

#include <cstdio>
#include <string>

using namespace vorn::sparc;
using namespace emugen;

namespace {

struct Row {
  const char *name, *mnemonic, *kind;
  InstructionKind kindValue;
  uint32_t match, mask, exclMatch, exclMask, flags, fields, variants;
};

const Row Rows[] = {
#define SPARC_FORM(Name, Mnemonic, Kind, Match, Mask, ExclMatch, ExclMask,     \
                   Flags, Fields, Variants, Syntax)                            \
  {#Name,    Mnemonic, #Kind, InstructionKind::Kind, Match, Mask, ExclMatch,   \
   ExclMask, Flags,    Fields, Variants},
#include "Target/Sparc/InstructionForms.def"
};

// The transfer bits of the pre-decoder flags keep their meaning; call and
// the floating-point forms are told apart by their kind.
uint32_t recordFlags(const Row &r) {
  uint32_t flags = 0;
  if (r.flags & SPARC_TRANSFER)
    flags |= II_Branch;
  if (r.flags & SPARC_RUNTIME_TARGET)
    flags |= II_Indirect;
  if (r.flags & SPARC_ANNUL)
    flags |= II_Annul;
  if (r.flags & SPARC_ALWAYS)
    flags |= II_Always;
  if (r.flags & SPARC_NEVER)
    flags |= II_Never;
  if (r.kindValue == InstructionKind::Call)
    flags |= II_Call;
  if (r.kindValue == InstructionKind::Fpop ||
      r.kindValue == InstructionKind::FpLoad ||
      r.kindValue == InstructionKind::FpStore)
    flags |= II_FloatingPoint;
  return flags;
}

std::string fieldNames(uint32_t fields) {
  std::string out;
  for (size_t f = 0; f < size_t(OperandField::Count); ++f)
    if (fields & (1u << f))
      out += (out.empty() ? "" : ",") + std::string(fieldInfos[f].name);
  return out.empty() ? "-" : out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  std::FILE *out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  for (const FieldInfo &f : fieldInfos)
    if (f.operand == OperandKind::None)
      std::fprintf(out, "FIELD\t%s\t%u\t%u\n", f.name, f.low, f.width);
#define SPARC_VARIANT(Name, Processors)                                        \
  std::fprintf(out, "VARIANT\t%s\t0x%x\n", #Name, unsigned(SPARC_##Name));
#include "Target/Sparc/SparcVariants.def"
  for (const Row &r : Rows)
    std::fprintf(out,
                 "FORM\t%s\t%s\t%s\t0x%08x\t0x%08x\t0x%08x\t0x%08x\t0x%x\t%s"
                 "\t0x%x\n",
        r.name, r.mnemonic, r.kind, r.match, r.mask, r.exclMatch, r.exclMask,
        recordFlags(r), fieldNames(r.fields).c_str(), r.variants);
  return std::fclose(out) == 0 ? 0 : 1;
}
