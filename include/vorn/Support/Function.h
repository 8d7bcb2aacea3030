//===- Function.h - Foreign calls through run-time function types -*- C++ -*-===//
//
// A vorn::Function names a function, its vorn::FunctionType and its address;
// calling it hands a list of arguments built at run time to libffi. Records
// that only describe a function (the create and dispose functions of a
// class registered without them) carry no address and are never called.
//
// Every argument carries its type, a kind code and an 8-byte value. For the
// kind voTY_Invalid the value is the address of the argument's storage,
// which is how arguments larger than 8 bytes are passed; for every other
// kind the value itself is the argument, stored in its low bytes as the C
// value of the argument's type (an integer, a float in the low 4 bytes, a
// double, a pointer).
//
// A call is refused, with a message on the error stream and without calling
// anything, when its function type is not prepared, when there is no
// address, when the number of arguments does not fit the type, or when an
// argument's storage is missing or too small for its type.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_FUNCTION_H
#define VORN_SUPPORT_FUNCTION_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class Type;
class FunctionType;

/// One argument of a foreign call.
struct Argument {
  union Value {
    uint64_t u64;
    int64_t i64;
    uint32_t u32;
    int32_t i32;
    uint16_t u16;
    int16_t i16;
    uint8_t u8;
    int8_t i8;
    float f;
    double d;
    void *Ptr; ///< Also the storage address for voTY_Invalid.
  };

  /// The argument's type; it describes the arguments beyond a variadic
  /// type's fixed ones.
  const Type *m_Ty = nullptr;
  /// 0 to 21; codes above stop the call as an impossible state.
  vorn_Type m_TypeCode = voTY_Invalid;
  Value m_Value = {0};
};

/// A function to call: its name, its type (not owned) and its address
/// (null in records that only describe).
class VORN_API Function {
public:
  Function() = default;
  Function(const char *name, const FunctionType *ty, void *addr);

  /// Calls the function with \p args; the result is dropped. The list of a
  /// variadic call is not changed: the promotions are applied to a copy.
  void call(std::vector<Argument> &args);

  std::string m_Name;
  const FunctionType *m_Type = nullptr;
  void *m_Addr = nullptr;
};

/// The call path shared by every Function. It keeps no state.
class VORN_API FFIAdapter {
public:
  void call(Function &fn, std::vector<Argument> &args);
};

} // namespace vorn

#endif
