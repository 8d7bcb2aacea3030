//===- ObjectName.h - An object's name for messages -----------*- C++ -*-===//
//
// Messages and listings print an object's name where there may be no
// object, or one without a name; both print as nothing.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_OBJECTNAME_H
#define VORN_SUPPORT_OBJECTNAME_H

#include "vorn/Object.h"

namespace vorn {

/// The text itself, or "" for none.
inline const char *textOrEmpty(const char *text) { return text ? text : ""; }

/// The object's name, or "" for no object or an unnamed one.
inline const char *objectNameOrEmpty(const vorn_Object *obj) {
  return textOrEmpty(vorn_nameForObject(obj));
}

} // namespace vorn

#endif
