//===- SparcClass.h - The object-system class of a SPARC processor --------===//
//
// One registration serves every SPARC variant: the class is a processor
// class with its fast-call record, the time-source, common processor and
// SPARC properties and references, the interfaces of the model, the class
// commands and the translator. It assembles the class from the processor
// core, the translator and the commands, above all three; the variant adds
// its own members afterwards.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_CLASS_SPARCCLASS_H
#define VORN_TARGET_SPARC_CLASS_SPARCCLASS_H

#include "Target/Sparc/SparcCpuIface.h"

#include "vorn/CpuIface.h"
#include "vorn/Object.h"
#include "vorn/PowerIface.h"

namespace vorn {
namespace sparc {

/// "PowerIface".
using PowerIface = vorn_PowerIface;

/// The value of an interface-reference property holding {obj, iface}.
inline vorn_Propval ifaceRefValue(vorn_Object *obj, void *iface) {
  vorn_Propval v{};
  v.Typ = voTY_IfaceRef;
  v.IfaceRef.Obj = obj;
  v.IfaceRef.Iface = iface;
  return v;
}

/// Registers the class \p name of a SPARC variant.
vorn_Class *createClass(const char *name, vorn_ObjectCreateFunc create,
                        vorn_ObjectDisposeFunc dispose);

} // namespace sparc
} // namespace vorn

#endif
