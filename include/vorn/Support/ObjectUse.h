//===- ObjectUse.h - Objects that must outlive what runs under them -*- C++ -*-===//
//
// A model that runs user code from inside its own operation (a processor
// running a script at an event boundary of its run) marks itself and what
// it depends on in use for that time; the object system then refuses to
// dispose of them. Marks nest and may come from any thread.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_OBJECTUSE_H
#define VORN_SUPPORT_OBJECTUSE_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

namespace vorn {

VORN_API void markObjectInUse(const vorn_Object *obj);
/// Undoes one mark.
VORN_API void releaseObjectInUse(const vorn_Object *obj);
VORN_API bool isObjectInUse(const vorn_Object *obj);

} // namespace vorn

#endif
