//===- InstructionForms.cpp - The table of PowerPC instruction forms ------===//

#include "Target/PowerPC/InstructionForms.h"

#include <cstring>
#include <sstream>

namespace vorn {
namespace powerpc {

namespace {

// Builds constant tables from the form description by including it several times under different
// macros, and answers lookups on them by linear search. A form's syntax string is chosen for the
// variant, split at blanks, and each word sorted into operand field or literal; the field list is
// then drawn from those items and the declared fields. Form ids are used directly as indices into
// the main table.
const InstructionForm Forms[] = {
#define PPC_FORM(Name, Mnemonic, Opcode, Examined, Flags, Variants, Syntax)    \
  {#Name, Mnemonic, Opcode, Examined, Flags, Variants, Syntax},
#include "Target/PowerPC/InstructionForms.def"
};
static_assert(sizeof(Forms) / sizeof(Forms[0]) == instructionFormCount,
              "one record per form");

// A text attached to a form, kept apart from the main table because only some forms need one. In
// the declared fields the variant is 0 and is not consulted.
struct FormText {
  FormId id;
  unsigned variant;
  const char *text;
};

const FormText VariantSyntaxes[] = {
#define PPC_FORM(...)
#define PPC_VARIANT_SYNTAX(Name, Variant, Syntax) {FormId::Name, Variant, Syntax},
#include "Target/PowerPC/InstructionForms.def"
};

const FormText DeclaredFields[] = {
#define PPC_FORM(...)
#define PPC_DECLARED_FIELDS(Name, Fields) {FormId::Name, 0, Fields},
#include "Target/PowerPC/InstructionForms.def"
};

OperandField fieldNamed(const std::string &name) {
  // The comparison is exact, and Count means that the word names no field.
  for (size_t i = 0; i < size_t(OperandField::Count); ++i)
    if (name == fieldInfos[i].name)
      return OperandField(i);
  return OperandField::Count;
}

std::vector<std::string> words(const char *text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

} // namespace

const InstructionForm *instructionForms() { return Forms; }

FormId findForm(const char *name) {
  for (size_t i = 0; i < instructionFormCount; ++i)
    if (std::strcmp(Forms[i].name, name) == 0)
      return FormId(i);
  return FormId::Count;
}

const char *formSyntax(FormId id, Variant v) {
  // The first record whose variant bits include v wins, so one record can serve several variants.
  // A form without one falls back to its common syntax.
  for (const FormText &s : VariantSyntaxes)
    if (s.id == id && (s.variant & v))
      return s.text;
  return instructionForm(id).syntax;
}

std::vector<SyntaxItem> syntaxItems(FormId id, Variant v) {
  std::vector<SyntaxItem> items;
  for (const std::string &w : words(formSyntax(id, v))) {
    OperandField f = fieldNamed(w);
    // Words that match no field are kept as literal text, which is how commas and parentheses get
    // through.
    if (f == OperandField::Count)
      items.push_back({false, OperandField::Count, w});
    else
      items.push_back({true, f, std::string()});
  }
  return items;
}

std::vector<OperandField> formFields(FormId id, Variant v) {
  std::vector<OperandField> fields;
  auto add = [&fields](OperandField f) {
    // A field named twice keeps its first position, so syntax order takes precedence over the
    // declared fields.
    for (OperandField g : fields)
      if (g == f)
        return;
    fields.push_back(f);
  };
  for (const SyntaxItem &item : syntaxItems(id, v))
    if (item.isField)
      add(item.field);
  for (const FormText &d : DeclaredFields)
    if (d.id == id)
      for (const std::string &w : words(d.text))
        add(fieldNamed(w));
  return fields;
}

} // namespace powerpc
} // namespace vorn
