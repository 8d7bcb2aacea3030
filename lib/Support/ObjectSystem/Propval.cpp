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
#include "vorn/Assert.h"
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

/// The bits of an integer kind, zero-extended from the kind's width. The
/// members of the union share their first bytes, so the width alone picks
/// the member.
uint64_t integerBits(const vorn_Propval &Pv) {
  switch (vorn::elementSizes[Pv.Typ]) {
  case 1:
    return Pv.u8;
  case 2:
    return Pv.u16;
  case 4:
    return Pv.u32;
  default:
    return Pv.u64;
  }
}

/// The integer of a signed or unsigned kind, sign-extended for the former.
int64_t integerOf(const vorn_Propval &Pv) {
  uint64_t Bits = integerBits(Pv);
  unsigned Unused = 64 - 8 * vorn::elementSizes[Pv.Typ];
  if (vorn::isSignedType(Pv.Typ) && Unused)
    return static_cast<int64_t>(Bits << Unused) >> Unused;
  return static_cast<int64_t>(Bits);
}

vorn_Propval cleared() {
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  return Pv;
}

/// A value of an integer kind holding the low bits of \p Bits that fit it.
vorn_Propval integerPropval(vorn_Type Ty, uint64_t Bits) {
  vorn_Propval Pv = cleared();
  Pv.Typ = Ty;
  switch (vorn::elementSizes[Ty]) {
  case 1:
    Pv.u8 = static_cast<uint8_t>(Bits);
    break;
  case 2:
    Pv.u16 = static_cast<uint16_t>(Bits);
    break;
  case 4:
    Pv.u32 = static_cast<uint32_t>(Bits);
    break;
  default:
    Pv.u64 = Bits;
    break;
  }
  return Pv;
}

} // namespace

extern "C" {

VORN_API int vorn_isNumber(vorn_Propval Pv) {
  return vorn::isNumberType(Pv.Typ);
}

VORN_API int vorn_isReal(vorn_Propval Pv) { return vorn::isRealType(Pv.Typ); }

VORN_API int vorn_isDiscrete(vorn_Propval Pv) {
  return vorn::isIntegerType(Pv.Typ);
}

VORN_API int vorn_isSigned(vorn_Propval Pv) {
  return vorn::isSignedType(Pv.Typ);
}

VORN_API int vorn_isUnsigned(vorn_Propval Pv) {
  return vorn::isUnsignedType(Pv.Typ);
}

VORN_API int vorn_isString(vorn_Propval Pv) {
  return vorn::kindGroup(Pv.Typ) == vorn::KindGroup::Text;
}

VORN_API int64_t vorn_asInteger(vorn_Propval Pv) {
  VORN_ASSERT(vorn_isNumber(Pv), "invalid number");
  if (!vorn::isRealType(Pv.Typ))
    return integerOf(Pv);
  double X = realOf(Pv);
  if (X >= -TwoTo63 && X < TwoTo63)
    return static_cast<int64_t>(X);
  return static_cast<int64_t>(NoInteger);
}

VORN_API uint64_t vorn_asUnsigned(vorn_Propval Pv) {
  VORN_ASSERT(vorn_isNumber(Pv), "invalid number");
  // Signed kinds are sign-extended first and then read as unsigned.
  if (!vorn::isRealType(Pv.Typ))
    return static_cast<uint64_t>(integerOf(Pv));
  double X = realOf(Pv);
  if (X >= TwoTo63 && X < TwoTo64)
    return static_cast<uint64_t>(X);
  if (X >= -TwoTo63 && X < TwoTo63)
    return static_cast<uint64_t>(static_cast<int64_t>(X));
  return NoInteger;
}

VORN_API double vorn_asDouble(vorn_Propval Pv) {
  VORN_ASSERT(vorn_isNumber(Pv), "invalid number");
  if (vorn::isRealType(Pv.Typ))
    return realOf(Pv);
  if (vorn::isSignedType(Pv.Typ))
    return static_cast<double>(integerOf(Pv));
  return static_cast<double>(integerBits(Pv));
}

VORN_API vorn_Propval vorn_signedPropval(vorn_Type Ty, int64_t V) {
  VORN_ASSERT(vorn::isSignedType(Ty), "invalid signed type");
  return integerPropval(Ty, static_cast<uint64_t>(V));
}

VORN_API vorn_Propval vorn_unsignedPropval(vorn_Type Ty, uint64_t V) {
  VORN_ASSERT(vorn::isUnsignedType(Ty), "invalid unsigned type");
  return integerPropval(Ty, V);
}

VORN_API vorn_Propval vorn_floatingPointPropval(vorn_Type Ty, double V) {
  VORN_ASSERT(vorn::isRealType(Ty), "invalid fp type");
  vorn_Propval Pv = cleared();
  Pv.Typ = Ty;
  if (Ty == voTY_Double)
    Pv.d = V;
  else
    // IEEE narrowing: out-of-range values become infinities.
    Pv.f = static_cast<float>(V);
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
