//===- FieldProperties.h - Plain stored properties of a model ---*- C++ -*-===//
//
// The memory models publish most of their record fields as plain
// properties without description: a name, the field's position and its
// type, registered in the order given.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MEMORY_FIELDPROPERTIES_H
#define VORN_LIB_MEMORY_FIELDPROPERTIES_H

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstddef>
#include <initializer_list>

namespace vorn {
namespace memory {

struct FieldProperty {
  const char *Name;
  size_t Offset;
  vorn_Type Type;
};

inline void addFieldProperties(vorn_Class *cls,
                               std::initializer_list<FieldProperty> fields) {
  for (const FieldProperty &f : fields)
    vorn_addProperty(cls, f.Name, int(f.Offset), f.Type, 1, nullptr, nullptr,
                     "");
}

} // namespace memory
} // namespace vorn

#endif
