//===- PlainClass.h - Registration of a test's own classes ------*- C++ -*-===//

#ifndef VORN_TESTS_SUPPORT_PLAINCLASS_H
#define VORN_TESTS_SUPPORT_PLAINCLASS_H

#include "vorn/Objsys.h"

#include <cstdint>

namespace vorn {
namespace test {

/// Registers a class whose objects are a T made by its default constructor,
/// with the object header in its member Super.
template <class T> vorn_Class *registerPlainClass(const char *Name) {
  return vorn_registerClass(
      Name,
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new T())->Super;
      },
      [](void *Obj) { delete static_cast<T *>(Obj); });
}

} // namespace test
} // namespace vorn

#endif
