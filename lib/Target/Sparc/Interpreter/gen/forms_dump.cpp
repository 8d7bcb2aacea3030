// Preprocessed by the build into records for field_getters.py: one per
// operand field, one per form, one per field a form has in some variants.
#define SPARC_FIELD(Name, Getter, Low, Width, Signed, Operand)                 \
  @FIELD~Name~Getter~Signed@
#include "Target/Sparc/InstructionFields.def"
#define SPARC_FORM(Name, Mnemonic, Kind, Match, Mask, ExclMatch, ExclMask,    \
                   Flags, Fields, Variants, Syntax)                            \
  @FORM~Name~Kind~Flags~Fields@
#define SPARC_VARIANT_FIELDS(Name, Fields, Variants)                           \
  @VARIANT~Name~Fields~Variants@
#include "Target/Sparc/InstructionForms.def"
