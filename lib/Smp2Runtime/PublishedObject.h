//===- PublishedObject.h - Published field table of SMP models --*- C++ -*-===//
//
// What a model publishes of its state: each field name maps to the field's
// address inside the model, and each address to the run-time type that the
// model's type registry gives for the field. Inspection, sampling, field
// links and the object bridge read and write model state through it.
//
// The first publication of a name wins, address and type; two names may
// share an address, which then carries the type of the later publication.
// Nothing is ever unpublished. The table owns neither the model's memory
// nor the types (the type registry does).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_PUBLISHEDOBJECT_H
#define VORN_SMP2RUNTIME_PUBLISHEDOBJECT_H

#include "vorn/Support/Bimap.h"

#include <map>
#include <string>

namespace vorn {

class Type;

class Object {
public:
  using FieldMap = bimap<std::string, void *>;
  using FieldTypeMap = std::map<void *, const Type *>;

  explicit Object(std::string name) : name(std::move(name)) {}

  /// Enters \p fieldName at \p address with \p type unless the name is
  /// published already.
  void addField(const std::string &fieldName, void *address,
                const Type *type);
  /// The address of \p fieldName, or null.
  void *getField(const std::string &fieldName) const;
  /// The type recorded for \p address, or null.
  const Type *getFieldType(void *address) const;
  FieldTypeMap getFieldsTypeMap() const { return fieldTypes; }
  const FieldMap &getFields() const { return fields; }
  const std::string &getName() const { return name; }

private:
  std::string name;
  FieldMap fields;
  FieldTypeMap fieldTypes;
};

} // namespace vorn

#endif
