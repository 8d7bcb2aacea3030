//===- Object.cpp - Named object base of the model kit --------------------===//

#include "Smp/Mdk/Object.h"

namespace Smp {
namespace Mdk {

Object::Object(const char *name, const char *description)
    : name(name ? name : ""), description(description ? description : "") {}

Object::~Object() = default;

String8 Object::GetName() const { return const_cast<char *>(name.c_str()); }

String8 Object::GetDescription() const {
  return const_cast<char *>(description.c_str());
}

void Object::setName(const char *text) { name = text ? text : ""; }

void Object::setDescription(const char *text) {
  description = text ? text : "";
}

} // namespace Mdk
} // namespace Smp
