// Preprocessed by the build into one record per form for field_getters.py.
#define SPARC_FORM(Name, Mnemonic, Match, Mask, ExclMatch, ExclMask, Flags,   \
                   Target, Variants, Syntax)                                   \
  @FORM~Name~Match~Target@
#include "Target/Sparc/InstructionForms.def"
