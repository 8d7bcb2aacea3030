//===- ForgetLoggedObject.h - The log lets go of a disposed object -*- C++ -*-===//
//
// The logging engine counts the repeats of each object's messages by the
// object's address. The object system calls this as it disposes of an
// object, so that one made later at the same address has its messages
// written from the start.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_FORGETLOGGEDOBJECT_H
#define VORN_SUPPORT_FORGETLOGGEDOBJECT_H

namespace vorn {

/// Forgets \p obj's messages, writing their held repeats first when
/// \p writeHeld (the object must then still be whole).
void forgetLoggedObject(const void *obj, bool writeHeld);

} // namespace vorn

#endif
