//===- SimpleTypes.h - Simple types, kinds and simple values ----*- C++ -*-===//
//
// The scalar types of SMP2 models, the numbering of their kinds, the
// 16-byte Uuid and AnySimple, a value of one simple kind. An AnySimple of
// kind String8 may own its text: copying such a value copies the text into
// a buffer the copy owns, and destroying it frees what it owns.
//
//===----------------------------------------------------------------------===//

#ifndef SMP2_SMP_SIMPLETYPES_H
#define SMP2_SMP_SIMPLETYPES_H

#include "Smp/Platform.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Smp {

typedef char Char8;
typedef bool Bool;
typedef int8_t Int8;
typedef uint8_t UInt8;
typedef int16_t Int16;
typedef uint16_t UInt16;
typedef int32_t Int32;
typedef uint32_t UInt32;
typedef int64_t Int64;
typedef uint64_t UInt64;
typedef float Float32;
typedef double Float64;
/// Nanoseconds.
typedef int64_t Duration;
/// Nanoseconds since the epoch.
typedef int64_t DateTime;
typedef char *String8;

enum SimpleTypeKind : int32_t {
  ST_None = 0,
  ST_Char8 = 1,
  ST_Bool = 2,
  ST_Int8 = 3,
  ST_UInt8 = 4,
  ST_Int16 = 5,
  ST_UInt16 = 6,
  ST_Int32 = 7,
  ST_UInt32 = 8,
  ST_Int64 = 9,
  ST_UInt64 = 10,
  ST_Float32 = 11,
  ST_Float64 = 12,
  ST_Duration = 13,
  ST_DateTime = 14,
  ST_String8 = 15
};

enum ViewKind : int32_t { VK_None = 0, VK_Debug = 1, VK_Expert = 2, VK_All = 3 };

enum AccessKind : int32_t { AK_ReadWrite = 0, AK_ReadOnly = 1, AK_WriteOnly = 2 };

/// A 32-bit number, two 16-bit numbers and eight bytes.
struct Uuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  bool operator==(const Uuid &other) const {
    return std::memcmp(this, &other, sizeof(Uuid)) == 0;
  }
  bool operator!=(const Uuid &other) const { return !(*this == other); }
  bool operator<(const Uuid &other) const {
    return std::memcmp(this, &other, sizeof(Uuid)) < 0;
  }
};
static_assert(sizeof(Uuid) == 16, "Uuid is sixteen bytes");

union SimpleValue {
  Char8 charValue;
  Bool boolValue;
  Int8 int8Value;
  UInt8 uInt8Value;
  Int16 int16Value;
  UInt16 uInt16Value;
  Int32 int32Value;
  UInt32 uInt32Value;
  Int64 int64Value;
  UInt64 uInt64Value;
  Float32 float32Value;
  Float64 float64Value;
  Duration durationValue;
  DateTime dateTimeValue;
  String8 string8Value;
};
static_assert(sizeof(SimpleValue) == 8, "simple values are eight bytes");

class SMP2_API AnySimple {
public:
  SimpleTypeKind type;
  SimpleValue value;
  /// True when string8Value points to text this value allocated.
  bool ownsText;

  /// Kind None, value zero.
  AnySimple();
  /// The kind, value zero.
  explicit AnySimple(SimpleTypeKind kind);
  AnySimple(const AnySimple &other);
  AnySimple(AnySimple &&other) noexcept;
  AnySimple &operator=(const AnySimple &other);
  AnySimple &operator=(AnySimple &&other) noexcept;
  ~AnySimple();

  /// Kind String8 with a copy of \p text (null stays null), owned.
  void setString(const char *text);
  /// Kind String8 referring to \p text, not owned.
  void referString(const char *text);
  /// Frees owned text and makes the value kind None, zero.
  void clear();
};

} // namespace Smp

#endif
