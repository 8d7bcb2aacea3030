//===- SanityCheck.cpp - Finding interface references left unconnected ----===//
//
// A model that knows its own wiring rules answers through the checkSanity
// operation of its ObjectIface; for every other object each single
// interface reference (or one-element array of them) must name an object
// and an operation table.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"

#include <exception>

using namespace vorn;

namespace {

int checkReferences(vorn_Object *obj, int level) {
  const NativeClass *cls = NativeClass::of(obj);
  if (!cls)
    return 0;
  int found = 0;
  for (const auto &entry : cls->Props) {
    const Property &prop = entry.second;
    if (prop.getKind() != voTY_IfaceRef || prop.getLength() != 1)
      continue;
    vorn_Propval value = cls->getProp(obj, prop.Name.c_str(), 0);
    if (value.Typ == voTY_IfaceRef && value.IfaceRef.Obj &&
        value.IfaceRef.Iface)
      continue;
    ++found;
    if (level != 0)
      vorn_logConfigWarning(obj, "sanity check: %s not connected",
                            prop.Name.c_str());
  }
  return found;
}

} // namespace

VORN_API int vorn_checkSanity(int Level) {
  try {
    int found = 0;
    for (const auto &entry : getObjSys().getNameMap()) {
      vorn_Object *obj = entry.second;
      if (!obj || !obj->Class)
        continue;
      auto *iface = static_cast<vorn_ObjectIface *>(
          vorn_getInterface(obj, "ObjectIface", 0));
      if (iface && iface->checkSanity)
        found += iface->checkSanity(obj, Level);
      else
        found += checkReferences(obj, Level);
    }
    return found;
  } catch (const std::exception &e) {
    vorn_logError(nullptr, "sanity check: %s", e.what());
    return -1;
  }
}
