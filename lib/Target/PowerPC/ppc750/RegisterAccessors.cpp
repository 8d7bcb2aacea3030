//===- RegisterAccessors.cpp - The 750's register accessors by name -------===//

#include "Target/PowerPC/ppc750/RegisterAccessors.h"

#include <cstring>

namespace vorn {
namespace powerpc {
namespace ppc750 {

namespace {

const RegisterAccessor Accessors[] = {
#define PPC750_REGISTER(Name, Field) {#Name, emu__get_##Name, emu__set_##Name},
#include "Target/PowerPC/ppc750/RegisterList.def"
};

} // namespace

const RegisterAccessor *registerAccessors(size_t *count) {
  *count = sizeof(Accessors) / sizeof(Accessors[0]);
  return Accessors;
}

const RegisterAccessor *findRegisterAccessor(const char *name) {
  if (!name)
    return nullptr;
  for (const RegisterAccessor &a : Accessors)
    if (std::strcmp(a.Name, name) == 0)
      return &a;
  return nullptr;
}

} // namespace ppc750
} // namespace powerpc
} // namespace vorn
