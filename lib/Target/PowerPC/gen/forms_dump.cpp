// Preprocessed by the build into records for forms_tables.py: one per
// operand field, one per form, one per set of declared fields and one per
// variant syntax.
#define PPC_FIELD(Name, Getter, Shift, Mask, Shift2, Mask2, Signed, Class)     \
  @FIELD~Name~Getter~Signed@
#include "Target/PowerPC/InstructionFields.def"
#define PPC_FORM(Name, Mnemonic, Opcode, Examined, Flags, Variants, Syntax)    \
  @FORM~Name~Opcode~Examined~Variants~Syntax@
#define PPC_DECLARED_FIELDS(Name, Fields) @DECLARED~Name~Fields@
#define PPC_VARIANT_SYNTAX(Name, Variant, Syntax) @SYNTAX~Name~Variant~Syntax@
#include "Target/PowerPC/InstructionForms.def"
