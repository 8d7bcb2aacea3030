//===- Components.cpp - Components of the simulation runtime --------------===//
//
// Components are not built yet, so no component delegates anything and a
// component record owns nothing the registry knows of. The lookups answer
// "no delegate" (both members null), which is what the property and
// interface functions expect of a component without delegates.
//
//===----------------------------------------------------------------------===//

#include "vorn/Objsys.h"

extern "C" {

VORN_API vorn_IfaceRef vorn_componentGetDelegateIface(vorn_Component *,
                                                      const char *) {
  vorn_IfaceRef none = {nullptr, nullptr};
  return none;
}

VORN_API vorn_PropName vorn_componentGetDelegateProp(vorn_Component *,
                                                     const char *) {
  vorn_PropName none = {nullptr, nullptr};
  return none;
}

VORN_API void vorn_componentDispose(void *) {}

} // extern "C"
