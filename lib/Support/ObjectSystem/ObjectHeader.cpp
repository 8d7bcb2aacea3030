//===- ObjectHeader.cpp - Accessors of the object header ------------------===//
//
// Plug-ins that only hold a record pointer reach its class and name through
// these, so they work for any record that begins with the header, however
// deeply it is nested (a model record that starts with a time source, which
// starts with the header, is an object too).
//
//===----------------------------------------------------------------------===//

#include "vorn/Assert.h"
#include "vorn/Object.h"

extern "C" {

VORN_API vorn_Class *vorn_classForObject(const vorn_Object *Obj) {
  VORN_ASSERT(Obj != nullptr, "null object");
  return Obj->Class;
}

VORN_API const char *vorn_nameForClass(const vorn_Class *Cls) {
  VORN_ASSERT(Cls != nullptr, "null class");
  return Cls->Super.Name;
}

VORN_API const char *vorn_nameForObject(const vorn_Object *Obj) {
  return Obj ? Obj->Name : nullptr;
}

} // extern "C"
