//===- AnySimple.h - A value of any simple type -----------------*- C++ -*-===//
//
// A kind and eight bytes: the value in the kind's width from the first byte
// on, or for String8 a pointer to text the value does not own. Setting
// converts into the kind the caller names, reading converts into the type
// asked for; a refused combination throws InvalidAnyType and leaves the
// value unchanged.
//
//===----------------------------------------------------------------------===//

#ifndef SMPECSS_SMP_ANYSIMPLE_H
#define SMPECSS_SMP_ANYSIMPLE_H

#include "Smp/Export.h"
#include "Smp/PrimitiveTypes.h"

#include <iosfwd>

namespace Smp {

class SMP_EXPORT AnySimple {
public:
  AnySimple();
  explicit AnySimple(PrimitiveTypeKind kind);
  AnySimple(const AnySimple &other);
  AnySimple(AnySimple &&other) noexcept;
  AnySimple &operator=(const AnySimple &other);
  AnySimple &operator=(AnySimple &&other) noexcept;
  ~AnySimple();

  void SetValue(PrimitiveTypeKind kind, Bool value);
  void SetValue(PrimitiveTypeKind kind, Char8 value);
  void SetValue(PrimitiveTypeKind kind, String8 value);
  void SetValue(PrimitiveTypeKind kind, UInt8 value);
  void SetValue(PrimitiveTypeKind kind, UInt16 value);
  void SetValue(PrimitiveTypeKind kind, UInt32 value);
  void SetValue(PrimitiveTypeKind kind, UInt64 value);
  void SetValue(PrimitiveTypeKind kind, Int8 value);
  void SetValue(PrimitiveTypeKind kind, Int16 value);
  void SetValue(PrimitiveTypeKind kind, Int32 value);
  void SetValue(PrimitiveTypeKind kind, Int64 value);
  void SetValue(PrimitiveTypeKind kind, Float32 value);
  void SetValue(PrimitiveTypeKind kind, Float64 value);

  operator Bool() const;
  operator Char8() const;
  operator String8() const;
  operator UInt8() const;
  operator UInt16() const;
  operator UInt32() const;
  operator UInt64() const;
  operator Int8() const;
  operator Int16() const;
  operator Int32() const;
  operator Int64() const;
  operator Float32() const;
  operator Float64() const;

  /// The text of a String8 value; the value becomes empty.
  String8 MoveString();
  PrimitiveTypeKind GetType() const;

  bool operator==(const AnySimple &other) const;
  bool operator!=(const AnySimple &other) const;

  PrimitiveTypeKind type;
  union {
    Char8 char8Value;
    Bool boolValue;
    Int8 int8Value;
    UInt8 uint8Value;
    Int16 int16Value;
    UInt16 uint16Value;
    Int32 int32Value;
    UInt32 uint32Value;
    Int64 int64Value;
    UInt64 uint64Value;
    Float32 float32Value;
    Float64 float64Value;
    String8 string8Value;
    UInt8 bytes[8];
  } value;
};

SMP_EXPORT std::ostream &operator<<(std::ostream &stream,
                                    const AnySimple &value);

} // namespace Smp

#endif
