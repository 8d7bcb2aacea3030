//===- InstructionForms.cpp - The table of SPARC instruction forms --------===//

#include "Target/Sparc/InstructionForms.h"

namespace vorn {
namespace sparc {

namespace {
const InstructionForm Forms[] = {
#define SPARC_FORM(Name, Mnemonic, Match, Mask, ExclMatch, ExclMask, Flags,   \
                   Target, Variants, Syntax)                                   \
  {#Name, Mnemonic, Match, Mask, ExclMatch, ExclMask, Flags,                   \
   BranchTarget::Target, Variants, Syntax},
#include "InstructionForms.def"
};
static_assert(sizeof(Forms) / sizeof(Forms[0]) == instructionFormCount,
              "one record per form");
} // namespace

const InstructionForm *instructionForms() { return Forms; }

} // namespace sparc
} // namespace vorn
