//===- SerialEndSupport.h - A recording end of a serial line ---*- C++ -*-===//
//
// Class "TestSerialEnd": every byte and clear-to-send it gets through its
// "SerialIface" (also published as "UartIface") is recorded as
// "<object>:<byte>" or "<object>:cts", in arrival order, in seen().
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_SERIALENDSUPPORT_H
#define VORN_TESTS_SUPPORT_SERIALENDSUPPORT_H

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/SerialIface.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace serialtest {

inline std::vector<std::string> &seen() {
  static std::vector<std::string> calls;
  return calls;
}

inline void endWrite(void *obj, uint8_t byte) {
  seen().push_back(std::string(static_cast<vorn_Object *>(obj)->Name) + ":" +
                   std::string(1, char(byte)));
}

inline void endCts(void *obj) {
  seen().push_back(std::string(static_cast<vorn_Object *>(obj)->Name) + ":cts");
}

inline vorn_Object *createEnd(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(calloc(1, sizeof(vorn_Object)));
}

inline void disposeEnd(void *obj) { free(obj); }

/// Registers "TestSerialEnd"; null when the class cannot be registered.
inline vorn_Class *registerSerialEnd() {
  static vorn_SerialIface EndIface = {endWrite, endCts};
  vorn_Class *end = vorn_registerClass("TestSerialEnd", createEnd, disposeEnd);
  if (!end)
    return nullptr;
  vorn_addInterface(end, "SerialIface", "SerialIface", &EndIface, 0, "");
  vorn_addInterface(end, "UartIface", "SerialIface", &EndIface, 0, "");
  return end;
}

} // namespace serialtest
} // namespace vorn

#endif
