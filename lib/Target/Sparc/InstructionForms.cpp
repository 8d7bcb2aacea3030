//===- InstructionForms.cpp - The table of SPARC instruction forms --------===//

#include "Target/Sparc/InstructionForms.h"

namespace vorn {
namespace sparc {

namespace {
// Expands the same list that generates FormId, so a record's position equals its id;
// instructionForm relies on this when indexing. The branch target is derived from the fields.
const InstructionForm Forms[] = {
#define SPARC_FORM(Name, Mnemonic, Kind, Match, Mask, ExclMatch, ExclMask,    \
                   Flags, Fields, Variants, Syntax)                            \
  {#Name,  Mnemonic, InstructionKind::Kind, Match,                             \
   Mask,   ExclMatch, ExclMask,             Flags,                             \
   Fields, branchTargetOf(Fields),          Variants, Syntax},
#include "InstructionForms.def"
};
// Stops the build if table and FormId differ in length.
static_assert(sizeof(Forms) / sizeof(Forms[0]) == instructionFormCount,
              "one record per form");
} // namespace

const InstructionForm *instructionForms() { return Forms; }

} // namespace sparc
} // namespace vorn
