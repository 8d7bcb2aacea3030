//===- PublishedObject.cpp - Published field table of SMP models ----------===//

#include "Smp2Runtime/PublishedObject.h"

namespace vorn {

// A name already present leaves both tables as they are; otherwise a repeated name could change
// the type recorded for an address.
void Object::addField(const std::string &fieldName, void *address,
                      const Type *type) {
  if (fields.containsKey(fieldName))
    return;
  fields.insert(fieldName, address);
  fieldTypes[address] = type;
}

void *Object::getField(const std::string &fieldName) const {
  // findByKey yields a pointer to the stored address, hence the extra dereference.
  void *const *address = fields.findByKey(fieldName);
  return address ? *address : nullptr;
}

const Type *Object::getFieldType(void *address) const {
  auto it = fieldTypes.find(address);
  return it == fieldTypes.end() ? nullptr : it->second;
}

} // namespace vorn
