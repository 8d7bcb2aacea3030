//===- AnySimple.cpp - Setting, reading, comparing and printing values ----===//
//
// Every numeric setter first turns its argument into a Source: an integer
// extended to 64 bits by its own signedness, or a double. Storing then
// takes the low bits of the target's width, with floats truncated toward
// zero through the integer width the target kind names. Reading works the
// same way from the stored kind. A refusal throws InvalidAnyType with its
// reason before anything is written.
//
//===----------------------------------------------------------------------===//

#include "Smp/AnySimple.h"
#include "Smp/Exception.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace Smp {

namespace {

using K = PrimitiveTypeKind;

int32_t code(K kind) { return static_cast<int32_t>(kind); }

bool isFloat(K kind) {
  return kind == K::PTK_Float32 || kind == K::PTK_Float64;
}

/// Int8 to UInt64 and Bool: the kinds that hold a plain integer.
bool isInteger(K kind) {
  return code(kind) >= code(K::PTK_Bool) && code(kind) <= code(K::PTK_UInt64);
}

/// A numeric value before it is stored or after it is read.
struct Source {
  bool real;
  bool isUnsigned64; // an UInt64 integer: converts to double as unsigned
  uint64_t bits;     // the integer, sign- or zero-extended
  double number;
};

Source fromInteger(int64_t v) { return {false, false, uint64_t(v), 0.0}; }
Source fromUnsigned(uint64_t v, bool wide) { return {false, wide, v, 0.0}; }
Source fromReal(double v) { return {true, false, 0, v}; }

// Truncation toward zero, saturated so that out-of-range values and NaN
// stay defined.
template <typename I> I truncate(double v) {
  if (std::isnan(v))
    return 0;
  if (v <= double(std::numeric_limits<I>::min()))
    return std::numeric_limits<I>::min();
  if (v >= double(std::numeric_limits<I>::max()))
    return std::numeric_limits<I>::max();
  return I(v);
}

/// The 64 bits an integer kind of the given width receives from \p s.
uint64_t integerBits(const Source &s, K target) {
  if (!s.real)
    return s.bits;
  switch (target) {
  case K::PTK_UInt32:
  case K::PTK_Int64:
    return uint64_t(truncate<int64_t>(s.number));
  case K::PTK_UInt64:
    return truncate<uint64_t>(s.number);
  default:
    return uint64_t(int64_t(truncate<int32_t>(s.number)));
  }
}

double realValue(const Source &s) {
  if (s.real)
    return s.number;
  if (s.isUnsigned64)
    return double(s.bits);
  return double(int64_t(s.bits));
}

/// The stored value of \p v as a Source; only for Bool to Float64.
Source load(const AnySimple &v) {
  switch (v.type) {
  case K::PTK_Bool:
    return fromUnsigned(v.value.uint8Value, false);
  case K::PTK_Int8:
    return fromInteger(v.value.int8Value);
  case K::PTK_UInt8:
    return fromUnsigned(v.value.uint8Value, false);
  case K::PTK_Int16:
    return fromInteger(v.value.int16Value);
  case K::PTK_UInt16:
    return fromUnsigned(v.value.uint16Value, false);
  case K::PTK_Int32:
    return fromInteger(v.value.int32Value);
  case K::PTK_UInt32:
    return fromUnsigned(v.value.uint32Value, false);
  case K::PTK_Int64:
    return fromInteger(v.value.int64Value);
  case K::PTK_UInt64:
    return fromUnsigned(v.value.uint64Value, true);
  case K::PTK_Float32:
    return fromReal(v.value.float32Value);
  default:
    return fromReal(v.value.float64Value);
  }
}

/// Stores \p s into \p v as \p target, which is Bool to Float64.
void store(AnySimple &v, K target, const Source &s) {
  std::memset(&v.value, 0, sizeof v.value);
  switch (target) {
  case K::PTK_Bool:
    v.value.boolValue = s.real ? s.number != 0.0 : s.bits != 0;
    break;
  case K::PTK_Int8:
  case K::PTK_UInt8:
    v.value.uint8Value = uint8_t(integerBits(s, target));
    break;
  case K::PTK_Int16:
  case K::PTK_UInt16:
    v.value.uint16Value = uint16_t(integerBits(s, target));
    break;
  case K::PTK_Int32:
  case K::PTK_UInt32:
    v.value.uint32Value = uint32_t(integerBits(s, target));
    break;
  case K::PTK_Int64:
  case K::PTK_UInt64:
    v.value.uint64Value = integerBits(s, target);
    break;
  case K::PTK_Float32:
    v.value.float32Value = float(realValue(s));
    break;
  default:
    v.value.float64Value = realValue(s);
    break;
  }
  v.type = target;
}

/// A numeric setter: \p name is the source's short name for the refusal.
void setNumeric(AnySimple &v, K target, const Source &s, const char *name) {
  int32_t t = code(target);
  if (t < 0 || t > 15)
    return;
  if (target == K::PTK_None || target == K::PTK_Char8)
    throw InvalidAnyType(
        (std::string("storing ") + name + " to char8").c_str());
  if (t >= code(K::PTK_Duration))
    throw InvalidAnyType("incompatible storage type");
  store(v, target, s);
}

/// The stored value for a numeric result, or the refusal.
Source numericSource(const AnySimple &v) {
  if (v.type == K::PTK_None || v.type == K::PTK_Char8)
    throw InvalidAnyType("cannot be converted");
  if (!isInteger(v.type) && !isFloat(v.type))
    throw InvalidAnyType("incompatible storage type");
  return load(v);
}

template <typename T> T readInteger(const AnySimple &v, K as) {
  return T(integerBits(numericSource(v), as));
}

} // namespace

AnySimple::AnySimple() : type(K::PTK_None) { value.uint64Value = 0; }

AnySimple::AnySimple(PrimitiveTypeKind kind) : type(kind) {
  value.uint64Value = 0;
}

AnySimple::AnySimple(const AnySimple &other) : type(other.type) {
  std::memcpy(&value, &other.value, sizeof value);
}

AnySimple::AnySimple(AnySimple &&other) noexcept : type(other.type) {
  std::memcpy(&value, &other.value, sizeof value);
  other.type = K::PTK_None;
  other.value.uint64Value = 0;
}

AnySimple &AnySimple::operator=(const AnySimple &other) {
  type = other.type;
  std::memcpy(&value, &other.value, sizeof value);
  return *this;
}

AnySimple &AnySimple::operator=(AnySimple &&other) noexcept {
  if (this != &other) {
    type = other.type;
    std::memcpy(&value, &other.value, sizeof value);
    other.type = K::PTK_None;
    other.value.uint64Value = 0;
  }
  return *this;
}

AnySimple::~AnySimple() {
  type = K::PTK_None;
  value.uint64Value = 0;
}

void AnySimple::SetValue(PrimitiveTypeKind kind, Bool v) {
  int32_t t = code(kind);
  if (t < 0 || t > 15)
    return;
  if (kind == K::PTK_None || kind == K::PTK_Char8 || t >= code(K::PTK_Duration))
    throw InvalidAnyType("invalid bool type");
  store(*this, kind, fromUnsigned(v ? 1 : 0, false));
}

void AnySimple::SetValue(PrimitiveTypeKind kind, Char8 v) {
  int32_t t = code(kind);
  if (t < 0 || t > 15)
    return;
  if (kind != K::PTK_Char8)
    throw InvalidAnyType("invalid char8 type");
  value.uint64Value = 0;
  value.char8Value = v;
  type = kind;
}

void AnySimple::SetValue(PrimitiveTypeKind kind, String8 v) {
  int32_t t = code(kind);
  if (t < 0 || t > 15)
    return;
  if (kind != K::PTK_String8)
    throw InvalidAnyType("invalid string8 storage type");
  value.uint64Value = 0;
  value.string8Value = v;
  type = kind;
}

void AnySimple::SetValue(PrimitiveTypeKind kind, UInt8 v) {
  setNumeric(*this, kind, fromUnsigned(v, false), "u8");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt16 v) {
  setNumeric(*this, kind, fromUnsigned(v, false), "u16");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt32 v) {
  setNumeric(*this, kind, fromUnsigned(v, false), "u32");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, UInt64 v) {
  setNumeric(*this, kind, fromUnsigned(v, true), "u64");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int8 v) {
  setNumeric(*this, kind, fromInteger(v), "i8");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int16 v) {
  setNumeric(*this, kind, fromInteger(v), "i16");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int32 v) {
  setNumeric(*this, kind, fromInteger(v), "i32");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Int64 v) {
  setNumeric(*this, kind, fromInteger(v), "i64");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Float32 v) {
  setNumeric(*this, kind, fromReal(v), "f32");
}
void AnySimple::SetValue(PrimitiveTypeKind kind, Float64 v) {
  setNumeric(*this, kind, fromReal(v), "f64");
}

AnySimple::operator Bool() const {
  switch (type) {
  case K::PTK_None:
    return false;
  case K::PTK_Char8:
    throw InvalidAnyType("char8 cannot be converted to bool");
  case K::PTK_String8:
    return value.string8Value != nullptr;
  default:
    break;
  }
  if (isFloat(type)) {
    double d = type == K::PTK_Float32 ? value.float32Value : value.float64Value;
    return d != 0.0;
  }
  if (!isInteger(type))
    throw InvalidAnyType("incompatible storage type");
  return load(*this).bits != 0;
}

AnySimple::operator Char8() const {
  switch (type) {
  case K::PTK_None:
  case K::PTK_Char8:
  case K::PTK_Int8:
  case K::PTK_UInt8:
    return value.char8Value;
  default:
    throw InvalidAnyType("incompatible storage type");
  }
}

AnySimple::operator String8() const {
  if (type != K::PTK_String8)
    throw InvalidAnyType("cannot convert non string8 to string8");
  return value.string8Value;
}

AnySimple::operator UInt8() const {
  return readInteger<UInt8>(*this, K::PTK_UInt8);
}
AnySimple::operator UInt16() const {
  return readInteger<UInt16>(*this, K::PTK_UInt16);
}
AnySimple::operator UInt32() const {
  return readInteger<UInt32>(*this, K::PTK_UInt32);
}
AnySimple::operator UInt64() const {
  return readInteger<UInt64>(*this, K::PTK_UInt64);
}
AnySimple::operator Int8() const {
  return readInteger<Int8>(*this, K::PTK_Int8);
}
AnySimple::operator Int16() const {
  return readInteger<Int16>(*this, K::PTK_Int16);
}
AnySimple::operator Int32() const {
  return readInteger<Int32>(*this, K::PTK_Int32);
}
AnySimple::operator Int64() const {
  return readInteger<Int64>(*this, K::PTK_Int64);
}

AnySimple::operator Float32() const {
  return float(realValue(numericSource(*this)));
}

AnySimple::operator Float64() const { return realValue(numericSource(*this)); }

String8 AnySimple::MoveString() {
  if (type != K::PTK_String8)
    throw InvalidAnyType("cannot move a non string8 value");
  String8 text = value.string8Value;
  type = K::PTK_None;
  value.uint64Value = 0;
  return text;
}

PrimitiveTypeKind AnySimple::GetType() const { return type; }

bool AnySimple::operator==(const AnySimple &other) const {
  switch (type) {
  case K::PTK_Char8:
  case K::PTK_Bool:
    return other.type == type && other.value.uint8Value == value.uint8Value;
  case K::PTK_Duration:
  case K::PTK_DateTime:
    return other.type == type && other.value.int64Value == value.int64Value;
  case K::PTK_String8: {
    if (other.type != type)
      return false;
    const char *a = value.string8Value, *b = other.value.string8Value;
    if (!a || !b)
      return a == b;
    return std::strcmp(a, b) == 0;
  }
  default:
    break;
  }
  bool numeric =
      code(type) >= code(K::PTK_Int8) && code(type) <= code(K::PTK_Float64);
  bool otherNumeric = code(other.type) >= code(K::PTK_Int8) &&
                      code(other.type) <= code(K::PTK_Float64);
  if (!numeric || !otherNumeric)
    return false;
  Source a = load(*this), b = load(other);
  if (a.real || b.real)
    return realValue(a) == realValue(b);
  return a.bits == b.bits;
}

bool AnySimple::operator!=(const AnySimple &other) const {
  return !(*this == other);
}

std::ostream &operator<<(std::ostream &stream, const AnySimple &v) {
  switch (v.type) {
  case K::PTK_None:
    return stream << "<<none>>";
  case K::PTK_Char8:
    return stream << '\'' << v.value.char8Value << '\'';
  case K::PTK_Bool:
    return stream << v.value.boolValue;
  case K::PTK_Int8:
    return stream << int(v.value.int8Value);
  case K::PTK_UInt8:
    return stream << unsigned(v.value.uint8Value);
  case K::PTK_Int16:
    return stream << v.value.int16Value;
  case K::PTK_UInt16:
    return stream << v.value.uint16Value;
  case K::PTK_Int32:
    return stream << v.value.int32Value;
  case K::PTK_UInt32:
    return stream << v.value.uint32Value;
  case K::PTK_Int64:
    return stream << v.value.int64Value;
  case K::PTK_UInt64:
    return stream << v.value.uint64Value;
  case K::PTK_Float32:
    return stream << v.value.float32Value;
  case K::PTK_Float64:
    return stream << v.value.float64Value;
  case K::PTK_Duration:
    return stream << v.value.int64Value << "ns";
  case K::PTK_DateTime:
    return stream << v.value.int64Value << "ns(abs)";
  case K::PTK_String8:
    return stream << '"' << (v.value.string8Value ? v.value.string8Value : "")
                  << '"';
  default:
    return stream << "<unknown>";
  }
}

} // namespace Smp
