//===- Propval.cpp - Kinds of property values and their conversions -------===//
//
// All numeric access to values goes through the conversions here, so their
// edge cases decide what every property, register and vector holds: reals
// are truncated toward zero, and a real that has no integer of the result's
// width (out of range, or not a number) gives 0x8000000000000000 rather than
// the undefined result of a plain cast.
//
//===----------------------------------------------------------------------===//

#include "vorn/Propval.h"
#include "vorn/Object.h"
#include "vorn/Support/Assert.h"
#include "vorn/Support/ErrorHandling.h"

#include <cstring>

// The element sizes are the sizes of the members that carry the kinds.
static_assert(vorn::elementSizes[voTY_Intptr] == sizeof(intptr_t), "");
static_assert(vorn::elementSizes[voTY_Uintptr] == sizeof(uintptr_t), "");
static_assert(vorn::elementSizes[voTY_Float] == sizeof(float), "");
static_assert(vorn::elementSizes[voTY_Double] == sizeof(double), "");
static_assert(vorn::elementSizes[voTY_Obj] == sizeof(vorn_Object *), "");
static_assert(vorn::elementSizes[voTY_InternalPtr] == sizeof(void *), "");
static_assert(vorn::elementSizes[voTY_IfaceRef] == sizeof(vorn_IfaceRef), "");
static_assert(vorn::elementSizes[voTY_IfaceRefArray] ==
                  sizeof(vorn_IfaceRefArray),
              "");
static_assert(vorn::elementSizes[voTY_String] == sizeof(const char *), "");
static_assert(vorn::elementSizes[voTY_Buffer] == sizeof(vorn_Buff), "");
static_assert(vorn::elementSizes[voTY_Dict] == sizeof(vorn_Dict *), "");
static_assert(vorn::elementSizes[voTY_Vector] == sizeof(vorn_Vector), "");
static_assert(vorn::elementSizes[voTY_List] == sizeof(vorn_List), "");

namespace {

constexpr uint64_t NoInteger = UINT64_C(0x8000000000000000);
// 2^63 and 2^64 are exact in a double; every double below 2^63 truncates to
// an integer that fits in 63 bits.
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr double TwoTo64 = 18446744073709551616.0;

/// The real as a double; only called for voTY_Float and voTY_Double.
double realOf(const vorn_Propval &Pv) {
  return Pv.Typ == voTY_Float ? static_cast<double>(Pv.f) : Pv.d;
}

vorn_Propval cleared() {
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  return Pv;
}

} // namespace

extern "C" {

VORN_API int vorn_isNumber(vorn_Propval Pv) {
  return Pv.Typ >= voTY_Intptr && Pv.Typ <= voTY_I64;
}

VORN_API int vorn_isReal(vorn_Propval Pv) {
  return Pv.Typ == voTY_Float || Pv.Typ == voTY_Double;
}

VORN_API int vorn_isDiscrete(vorn_Propval Pv) {
  return vorn_isNumber(Pv) && !vorn_isReal(Pv);
}

VORN_API int vorn_isSigned(vorn_Propval Pv) {
  return Pv.Typ == voTY_Intptr || (Pv.Typ >= voTY_I8 && Pv.Typ <= voTY_I64);
}

VORN_API int vorn_isUnsigned(vorn_Propval Pv) {
  return Pv.Typ == voTY_Uintptr || (Pv.Typ >= voTY_U8 && Pv.Typ <= voTY_U64);
}

VORN_API int vorn_isString(vorn_Propval Pv) { return Pv.Typ == voTY_String; }

VORN_API int64_t vorn_asInteger(vorn_Propval Pv) {
  VORN_ASSERT(vorn_isNumber(Pv), "invalid number");
  switch (Pv.Typ) {
  case voTY_Intptr:
    return static_cast<int64_t>(Pv.IntPtr);
  case voTY_Uintptr:
    return static_cast<int64_t>(Pv.UIntPtr);
  case voTY_U64:
    return static_cast<int64_t>(Pv.u64);
  case voTY_I64:
    return Pv.i64;
  case voTY_U8:
    return Pv.u8;
  case voTY_U16:
    return Pv.u16;
  case voTY_U32:
    return Pv.u32;
  case voTY_I8:
    return Pv.i8;
  case voTY_I16:
    return Pv.i16;
  case voTY_I32:
    return Pv.i32;
  case voTY_Float:
  case voTY_Double: {
    double X = realOf(Pv);
    if (X >= -TwoTo63 && X < TwoTo63)
      return static_cast<int64_t>(X);
    return static_cast<int64_t>(NoInteger);
  }
  default:
    break;
  }
  vorn::unreachable("number kind without conversion", __FILE__, __LINE__);
}

VORN_API uint64_t vorn_asUnsigned(vorn_Propval Pv) {
  VORN_ASSERT(vorn_isNumber(Pv), "invalid number");
  switch (Pv.Typ) {
  case voTY_Intptr:
  case voTY_Uintptr:
  case voTY_U64:
  case voTY_I64:
  case voTY_U8:
  case voTY_U16:
  case voTY_U32:
  case voTY_I8:
  case voTY_I16:
  case voTY_I32:
    // Signed kinds are sign-extended first and then read as unsigned.
    return static_cast<uint64_t>(vorn_asInteger(Pv));
  case voTY_Float:
  case voTY_Double: {
    double X = realOf(Pv);
    if (X >= TwoTo63 && X < TwoTo64)
      return static_cast<uint64_t>(X);
    if (X >= -TwoTo63 && X < TwoTo63)
      return static_cast<uint64_t>(static_cast<int64_t>(X));
    return NoInteger;
  }
  default:
    break;
  }
  vorn::unreachable("number kind without conversion", __FILE__, __LINE__);
}

VORN_API double vorn_asDouble(vorn_Propval Pv) {
  VORN_ASSERT(vorn_isNumber(Pv), "invalid number");
  switch (Pv.Typ) {
  case voTY_Intptr:
    return static_cast<double>(static_cast<int64_t>(Pv.IntPtr));
  case voTY_I64:
    return static_cast<double>(Pv.i64);
  case voTY_Uintptr:
    return static_cast<double>(static_cast<uint64_t>(Pv.UIntPtr));
  case voTY_U64:
    return static_cast<double>(Pv.u64);
  case voTY_Float:
    return static_cast<double>(Pv.f);
  case voTY_Double:
    return Pv.d;
  case voTY_U8:
    return Pv.u8;
  case voTY_U16:
    return Pv.u16;
  case voTY_U32:
    return Pv.u32;
  case voTY_I8:
    return Pv.i8;
  case voTY_I16:
    return Pv.i16;
  case voTY_I32:
    return Pv.i32;
  default:
    break;
  }
  vorn::unreachable("number kind without conversion", __FILE__, __LINE__);
}

VORN_API vorn_Propval vorn_signedPropval(vorn_Type Ty, int64_t V) {
  vorn_Propval Pv = cleared();
  Pv.Typ = Ty;
  switch (Ty) {
  case voTY_Intptr:
    Pv.IntPtr = static_cast<intptr_t>(V);
    return Pv;
  case voTY_I64:
    Pv.i64 = V;
    return Pv;
  case voTY_I8:
    Pv.i8 = static_cast<int8_t>(V);
    return Pv;
  case voTY_I16:
    Pv.i16 = static_cast<int16_t>(V);
    return Pv;
  case voTY_I32:
    Pv.i32 = static_cast<int32_t>(V);
    return Pv;
  default:
    break;
  }
  Pv.Typ = voTY_Invalid;
  VORN_ASSERT(0, "invalid signed type");
  return Pv;
}

VORN_API vorn_Propval vorn_unsignedPropval(vorn_Type Ty, uint64_t V) {
  vorn_Propval Pv = cleared();
  Pv.Typ = Ty;
  switch (Ty) {
  case voTY_Uintptr:
    Pv.UIntPtr = static_cast<uintptr_t>(V);
    return Pv;
  case voTY_U64:
    Pv.u64 = V;
    return Pv;
  case voTY_U8:
    Pv.u8 = static_cast<uint8_t>(V);
    return Pv;
  case voTY_U16:
    Pv.u16 = static_cast<uint16_t>(V);
    return Pv;
  case voTY_U32:
    Pv.u32 = static_cast<uint32_t>(V);
    return Pv;
  default:
    break;
  }
  Pv.Typ = voTY_Invalid;
  VORN_ASSERT(0, "invalid unsigned type");
  return Pv;
}

VORN_API vorn_Propval vorn_floatingPointPropval(vorn_Type Ty, double V) {
  vorn_Propval Pv = cleared();
  Pv.Typ = Ty;
  switch (Ty) {
  case voTY_Double:
    Pv.d = V;
    return Pv;
  case voTY_Float:
    // IEEE narrowing: out-of-range values become infinities.
    Pv.f = static_cast<float>(V);
    return Pv;
  default:
    break;
  }
  Pv.Typ = voTY_Invalid;
  VORN_ASSERT(0, "invalid fp type");
  return Pv;
}

VORN_API const char *vorn_typeToName(int Code) {
  static const char *const Names[VORN_TYPE_COUNT] = {
      "<<INVALID-TYPE>>",
      "intptr_t",
      "uintptr_t",
      "float",
      "double",
      "uint8_t",
      "uint16_t",
      "uint32_t",
      "uint64_t",
      "int8_t",
      "int16_t",
      "int32_t",
      "int64_t",
      "<<object>>",
      "<<internal-pointer>>",
      "<<interface-ref>>",
      "<<interface-array>>",
      "const char*",
      "<<buffer>>",
      "<<dictionary>>",
      "<<vector>>",
      "<<list>>",
  };
  if (static_cast<unsigned>(Code) >= VORN_TYPE_COUNT)
    vorn::unreachable("bad type code", __FILE__, __LINE__);
  return Names[Code];
}

} // extern "C"
