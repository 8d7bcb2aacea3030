//===- PropertiesInternal.h - Storage rules shared by the access paths ---===//
//
// The raw set and the bound accessors store into the same fields and must
// treat them alike: text fields own a strdup() copy, and the header's name
// is not a property one may overwrite (the name map is keyed by it, and a
// class object's name is the class's own string).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_PROPERTIESINTERNAL_H
#define VORN_LIB_SUPPORT_PROPERTIESINTERNAL_H

#include "vorn/Support/NewObjectSystem.h"

namespace vorn {
namespace objsys {

/// Frees the text in \p field and stores a copy of the value's text (null
/// for a null text). The value must be a text.
void storeOwnedString(void *field, const vorn_Propval &val);

/// True for the standard property "Name", which lies on the header's name.
bool isHeaderName(const Property &prop);

/// Reports a refused write of the header's name.
void refuseNameChange(const void *obj);

} // namespace objsys
} // namespace vorn

#endif
