//===- Smp2ValueCheckLibrary.cpp - An SMP2 model library using the kit ----===//
//
// Initialise copies and assigns a String8 value that owns its text, prints
// a Uuid through the SMP2 kit's and runtime's exported code and looks up
// where the type information of Smp::IObject it uses lives, then prints one
// line saying whether each gave the SMP2 result. Calls bound to the other
// runtime's same-named classes copy the text pointer without owning a copy
// and print the Uuid's fourth group byte-swapped; type information bound to
// it describes the other runtime's class.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Uuid.h"

#include "Smp/IDynamicSimulator.h"
#include "Smp/IObject.h"
#include "Smp/Publication/ITypeRegistry.h"
#include "Smp/SimpleTypes.h"
#include "vorn/Support/OutStream.h"

#include <cstring>
#include <dlfcn.h>
#include <new>
#include <sstream>
#include <string>
#include <typeinfo>

namespace {

// A copy of \p value built in zeroed storage, so that a constructor that
// leaves the ownership flag alone shows as "not owned".
bool copiesOwnText(const Smp::AnySimple &value) {
  alignas(Smp::AnySimple) unsigned char storage[sizeof(Smp::AnySimple)] = {};
  auto *copy = new (storage) Smp::AnySimple(value);
  bool right = copy->type == Smp::ST_String8 && copy->ownsText &&
               copy->value.string8Value != value.value.string8Value &&
               std::strcmp(copy->value.string8Value, "text") == 0;
  copy->~AnySimple();
  return right;
}

bool assignsOwnText(const Smp::AnySimple &value) {
  Smp::AnySimple target;
  target = value;
  return target.type == Smp::ST_String8 && target.ownsText &&
         target.value.string8Value != value.value.string8Value &&
         std::strcmp(target.value.string8Value, "text") == 0;
}

// Whether this library's Smp::IObject type information is not the other
// runtime's: its own copy or the SMP2 kit's.
bool ownTypeInfo() {
  Dl_info where;
  if (!dladdr(&typeid(Smp::IObject), &where) || !where.dli_fname)
    return false;
  return std::strstr(where.dli_fname, "libVORNSmpRT") == nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
Initialise(Smp::IDynamicSimulator *, Smp::Publication::ITypeRegistry *) {
  Smp::AnySimple value;
  value.setString("text");
  bool values = copiesOwnText(value) && assignsOwnText(value);
  const Smp::Uuid uuid = {0x00000001, 0x0002, 0x0003,
                          {0x12, 0x34, 0, 1, 2, 3, 4, 5}};
  std::ostringstream text;
  text << uuid;
  bool uuids = text.str() == "00000001-0002-0003-1234-000102030405";
  vorn::outs() << "smp2 check: " << text.str() << " values "
               << (values ? "right" : "wrong") << ", uuid "
               << (uuids ? "right" : "wrong") << ", type information "
               << (ownTypeInfo() ? "right" : "wrong") << "\n";
  return true;
}

extern "C" __attribute__((visibility("default"))) void Finalise() {}
