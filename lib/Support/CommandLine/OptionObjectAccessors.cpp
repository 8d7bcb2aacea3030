//===- OptionObjectAccessors.cpp - Options that name objects --------------===//
//
// A property option's value is "object.property", an interface option's
// "object:interface"; the object is the part before the first separator
// (the whole text when there is none), looked up in the object registry.
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"

namespace vorn {
namespace cl {

static std::string textBefore(const std::string &text, char separator) {
  size_t at = text.find(separator);
  return at == std::string::npos ? text : text.substr(0, at);
}

void *Option::getPropObject() const {
  VORN_ASSERT(Kind == voCOK_Prop, "");
  return vorn_objectForName(textBefore(Value, '.').c_str());
}

int Option::getArrayLength() const {
  VORN_ASSERT(Kind == voCOK_Prop, "");
  vorn_Object *obj = static_cast<vorn_Object *>(getPropObject());
  if (!obj)
    return -1;
  return vorn_getPropLength(obj, getPropName().c_str());
}

void *Option::getIfaceObject() const {
  VORN_ASSERT(Kind == voCOK_Iface, "");
  return vorn_objectForName(textBefore(Value, ':').c_str());
}

} // namespace cl
} // namespace vorn
