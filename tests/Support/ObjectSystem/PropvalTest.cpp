//===- PropvalTest.cpp - Kinds, conversions and builders of values --------===//

#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// The layout plug-ins are compiled against, checked here too so that a change
// of the header is caught even where the header's own checks are guarded off.
static_assert(sizeof(vorn_Type) == 4, "");
// The 4-byte tag is followed by 4 bytes of padding, and the union starts at 8. Its largest
// members, the vector and the list, take 24 bytes, which makes 32.
static_assert(sizeof(vorn_Propval) == 32, "");
static_assert(offsetof(vorn_Propval, u64) == 8, "");
static_assert(sizeof(vorn_IfaceRef) == 16, "");
static_assert(sizeof(vorn_IfaceRefArray) == 16, "");
static_assert(offsetof(vorn_IfaceRefArray, Ifaces) == 8, "");
static_assert(sizeof(vorn_Buff) == 16, "");
// A 4-byte field at offset 12 ends exactly at the struct's 16 bytes, so there is no room for
// another field after it.
static_assert(offsetof(vorn_Buff, data2) == 12, "");
static_assert(sizeof(vorn_Vector) == 24, "");
static_assert(offsetof(vorn_Vector, Size) == 16, "");
static_assert(offsetof(vorn_Vector, Capacity) == 20, "");
static_assert(sizeof(vorn_List) == 24, "");
static_assert(offsetof(vorn_List, Tail) == 16, "");
// The table is indexed by the type tag and must stay usable in constant expressions for these
// checks to compile. The invalid kind has size 0.
static_assert(vorn::elementSizes[voTY_Invalid] == 0, "");
static_assert(vorn::elementSizes[voTY_U16] == 2, "");
static_assert(vorn::elementSizes[voTY_IfaceRef] == 16, "");
static_assert(vorn::elementSizes[voTY_List] == 24, "");

namespace propval_test {
namespace {

// The bit pattern expected when a real has no 64-bit integer result. It equals INT64_MIN, so it is
// ambiguous: -2^63 converts to the same bits although it is in range.
constexpr uint64_t NoInteger = UINT64_C(0x8000000000000000);
// This is 2^64 - 1, and also what -1 becomes as an unsigned 64-bit number.
constexpr uint64_t AllOnes = ~UINT64_C(0);
// Set in the whole union before a narrow member is stored, so that a
// conversion that reads a wider member than the kind's shows up.
constexpr uint64_t Garbage = UINT64_C(0x123456789ABCDE00);

// Clears the padding and the rest of the union too, so only the first 8 bytes of the union hold
// the garbage.
vorn_Propval withGarbage(vorn_Type Ty) {
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  Pv.Typ = Ty;
  Pv.u64 = Garbage;
  return Pv;
}

// The member pointer picks the union member, and the store replaces only that member's bytes. For
// u8(0xFF) on a little-endian machine the 64-bit view becomes 0x123456789ABCDEFF, so a conversion
// that reads u64 cannot return 255 by chance. T is deduced from both M and V, so their types must
// agree exactly.
template <class T> vorn_Propval value(vorn_Type Ty, T vorn_Propval::*M, T V) {
  vorn_Propval Pv = withGarbage(Ty);
  Pv.*M = V;
  return Pv;
}

vorn_Propval u8(uint8_t V) { return value(voTY_U8, &vorn_Propval::u8, V); }
vorn_Propval u16(uint16_t V) { return value(voTY_U16, &vorn_Propval::u16, V); }
vorn_Propval u32(uint32_t V) { return value(voTY_U32, &vorn_Propval::u32, V); }
vorn_Propval u64(uint64_t V) { return value(voTY_U64, &vorn_Propval::u64, V); }
vorn_Propval uptr(uintptr_t V) {
  return value(voTY_Uintptr, &vorn_Propval::UIntPtr, V);
}
vorn_Propval i8(int8_t V) { return value(voTY_I8, &vorn_Propval::i8, V); }
vorn_Propval i16(int16_t V) { return value(voTY_I16, &vorn_Propval::i16, V); }
vorn_Propval i32(int32_t V) { return value(voTY_I32, &vorn_Propval::i32, V); }
vorn_Propval i64(int64_t V) { return value(voTY_I64, &vorn_Propval::i64, V); }
vorn_Propval iptr(intptr_t V) {
  return value(voTY_Intptr, &vorn_Propval::IntPtr, V);
}
// Fills 4 of the 8 garbage bytes; reading the double member instead would mix in the other 4 and
// give a different number.
vorn_Propval f32(float V) { return value(voTY_Float, &vorn_Propval::f, V); }
vorn_Propval f64(double V) { return value(voTY_Double, &vorn_Propval::d, V); }

/// The bytes of the union; the padding after the tag carries no value.
bool unionIs(const vorn_Propval &Pv, const void *Expected, size_t Len) {
  // Starts at the union, because the padding between the tag and offset 8 has no defined content
  // to compare.
  const unsigned char *Bytes = reinterpret_cast<const unsigned char *>(&Pv) +
                               offsetof(vorn_Propval, u64);
  if (std::memcmp(Bytes, Expected, Len) != 0)
    return false;
  // Everything past the member must be zero. The union has 24 bytes, so for a one-byte kind 1 byte
  // is compared and the other 23 are checked here.
  for (size_t I = Len; I < sizeof(Pv) - offsetof(vorn_Propval, u64); ++I)
    if (Bytes[I] != 0)
      return false;
  return true;
}

TEST(PropvalTest, KindGroups) {
  struct Case {
    int Code;
    int Number, Real, Discrete, Signed, Unsigned, String;
  };
  // The columns depend on each other: a number is either real or discrete, and a discrete kind is
  // either signed or unsigned. A string belongs to none of these groups. A new kind needs a row
  // that keeps to this.
  const Case Cases[] = {
      {voTY_Invalid, 0, 0, 0, 0, 0, 0},       {voTY_Intptr, 1, 0, 1, 1, 0, 0},
      {voTY_Uintptr, 1, 0, 1, 0, 1, 0},       {voTY_Float, 1, 1, 0, 0, 0, 0},
      {voTY_Double, 1, 1, 0, 0, 0, 0},        {voTY_U8, 1, 0, 1, 0, 1, 0},
      {voTY_U16, 1, 0, 1, 0, 1, 0},           {voTY_U32, 1, 0, 1, 0, 1, 0},
      {voTY_U64, 1, 0, 1, 0, 1, 0},           {voTY_I8, 1, 0, 1, 1, 0, 0},
      {voTY_I16, 1, 0, 1, 1, 0, 0},           {voTY_I32, 1, 0, 1, 1, 0, 0},
      {voTY_I64, 1, 0, 1, 1, 0, 0},           {voTY_Obj, 0, 0, 0, 0, 0, 0},
      {voTY_InternalPtr, 0, 0, 0, 0, 0, 0},   {voTY_IfaceRef, 0, 0, 0, 0, 0, 0},
      {voTY_IfaceRefArray, 0, 0, 0, 0, 0, 0}, {voTY_String, 0, 0, 0, 0, 0, 1},
      {voTY_Buffer, 0, 0, 0, 0, 0, 0},        {voTY_Dict, 0, 0, 0, 0, 0, 0},
      {voTY_Vector, 0, 0, 0, 0, 0, 0},        {voTY_List, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Code);
    // The payload is garbage on purpose: the answer has to come from the tag alone. The results
    // are compared with 0 and 1, so a predicate that returned another nonzero number would fail.
    vorn_Propval Pv = withGarbage(static_cast<vorn_Type>(C.Code));
    EXPECT_EQ(vorn_isNumber(Pv), C.Number);
    EXPECT_EQ(vorn_isReal(Pv), C.Real);
    EXPECT_EQ(vorn_isDiscrete(Pv), C.Discrete);
    EXPECT_EQ(vorn_isSigned(Pv), C.Signed);
    EXPECT_EQ(vorn_isUnsigned(Pv), C.Unsigned);
    EXPECT_EQ(vorn_isString(Pv), C.String);
  }
}

TEST(PropvalTest, TypeNames) {
  // The position in this array is the type code, so the order must follow the enumeration.
  const char *const Names[] = {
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
  // Stops the build when a kind is added without a name here, and keeps the loop below inside the
  // array.
  static_assert(sizeof(Names) / sizeof(Names[0]) == VORN_TYPE_COUNT, "");
  for (int Code = 0; Code < VORN_TYPE_COUNT; ++Code) {
    SCOPED_TRACE(Code);
    EXPECT_STREQ(vorn_typeToName(Code), Names[Code]);
  }
}

// Valid codes run from 0 to VORN_TYPE_COUNT - 1, so the count itself is the lowest bad code.
TEST(PropvalDeathTest, TypeNameOfBadCodeIsUnreachable) {
  // Negative codes are compared unsigned, so they are bad codes too.
  for (int Code : {VORN_TYPE_COUNT, 1000, -1}) {
    SCOPED_TRACE(Code);
    // The call dies in a child process, so the loop goes on to the next code.
    EXPECT_DEATH(vorn_typeToName(Code), "bad type code");
  }
}

TEST(PropvalTest, ConversionsOfIntegers) {
  struct Case {
    const char *What;
    vorn_Propval Pv;
    int64_t Integer;
    uint64_t Unsigned;
    double Double;
  };
  // Integer conversions keep the 64 bits and only change how they are read: u64 2^64 - 1 becomes
  // -1, and -5 becomes 2^64 - 5. Narrow kinds are widened by their own sign, so u32 max stays
  // 4294967295 while i8 -1 fills all 64 bits. As a double, 2^64 - 1 has no exact form and rounds
  // up to 2^64.
  const Case Cases[] = {
      {"intptr -5", iptr(-5), -5, static_cast<uint64_t>(-5), -5.0},
      {"uintptr max", uptr(UINTPTR_MAX), -1, AllOnes, 18446744073709551616.0},
      {"u64 max", u64(AllOnes), -1, AllOnes, 18446744073709551616.0},
      {"u64 2^63", u64(NoInteger), INT64_MIN, NoInteger, 9223372036854775808.0},
      {"i64 min", i64(INT64_MIN), INT64_MIN, NoInteger, -9223372036854775808.0},
      {"i64 -7", i64(-7), -7, static_cast<uint64_t>(-7), -7.0},
      {"u8 0xFF", u8(0xFF), 0xFF, 0xFF, 255.0},
      {"u16 0xFFFF", u16(0xFFFF), 0xFFFF, 0xFFFF, 65535.0},
      {"u32 max", u32(0xFFFFFFFFu), 0xFFFFFFFFll, 0xFFFFFFFFull, 4294967295.0},
      {"i8 -1", i8(-1), -1, AllOnes, -1.0},
      {"i8 127", i8(127), 127, 127, 127.0},
      {"i16 -2", i16(-2), -2, AllOnes - 1, -2.0},
      {"i32 min", i32(INT32_MIN), INT32_MIN,
       static_cast<uint64_t>(static_cast<int64_t>(INT32_MIN)), -2147483648.0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(vorn_asInteger(C.Pv), C.Integer);
    EXPECT_EQ(vorn_asUnsigned(C.Pv), C.Unsigned);
    // Exact comparison is fine here, since each expected number is exactly representable as a
    // double.
    EXPECT_EQ(vorn_asDouble(C.Pv), C.Double);
  }
}

TEST(PropvalTest, ConversionsOfReals) {
  const double Inf = std::numeric_limits<double>::infinity();
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *What;
    vorn_Propval Pv;
    int64_t Integer;
    uint64_t Unsigned;
  };
  // Fractions are cut toward zero: -2.7 gives -2 and -0.5 gives 0. Negative reals in the signed
  // range are accepted by the unsigned conversion and wrap, so -1 gives all ones. The boundary
  // rows use neighbouring doubles: 2^63 - 1024 is the last one below 2^63, 2^63 + 2048 the next
  // one above it, and 2^64 - 2048 the last one below 2^64.
  const Case Cases[] = {
      {"-2.7", f64(-2.7), -2, static_cast<uint64_t>(-2)},
      {"2.7", f64(2.7), 2, 2},
      {"-0.5", f64(-0.5), 0, 0},
      {"1e300", f64(1e300), INT64_MIN, NoInteger},
      {"-1e300", f64(-1e300), INT64_MIN, NoInteger},
      {"inf", f64(Inf), INT64_MIN, NoInteger},
      {"-inf", f64(-Inf), INT64_MIN, NoInteger},
      {"nan", f64(NaN), INT64_MIN, NoInteger},
      {"-1", f64(-1.0), -1, AllOnes},
      {"-2^63", f64(-9223372036854775808.0), INT64_MIN, NoInteger},
      {"below 2^63", f64(9223372036854774784.0), INT64_C(9223372036854774784),
       UINT64_C(9223372036854774784)},
      // From 2^63 up to below 2^64 only the unsigned conversion is exact.
      {"2^63+2048", f64(9223372036854777856.0), INT64_MIN,
       UINT64_C(0x8000000000000800)},
      {"below 2^64", f64(18446744073709549568.0), INT64_MIN,
       UINT64_C(0xFFFFFFFFFFFFF800)},
      {"2^64", f64(18446744073709551616.0), INT64_MIN, NoInteger},
      {"float -2.5", f32(-2.5f), -2, static_cast<uint64_t>(-2)},
      // Widened to double, not cut to 32 bits.
      {"float 1e10", f32(1e10f), INT64_C(10000000000), UINT64_C(10000000000)},
      {"float 3e38", f32(3e38f), INT64_MIN, NoInteger},
      {"float nan", f32(std::numeric_limits<float>::quiet_NaN()), INT64_MIN,
       NoInteger},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(vorn_asInteger(C.Pv), C.Integer);
    EXPECT_EQ(vorn_asUnsigned(C.Pv), C.Unsigned);
  }

  EXPECT_EQ(vorn_asDouble(f64(-2.7)), -2.7);
  // NaN compares unequal even to itself, so an equality check could not pass.
  EXPECT_TRUE(std::isnan(vorn_asDouble(f64(NaN))));
  // Widening keeps the float's exact value.
  EXPECT_EQ(vorn_asDouble(f32(0.1f)), static_cast<double>(0.1f));
  // 0.1f is about 0.1000000015 once widened. This fails if the conversion were to tidy the float
  // into the nearest short decimal.
  EXPECT_NE(vorn_asDouble(f32(0.1f)), 0.1);
}

TEST(PropvalDeathTest, ConversionsOfNonNumbers) {
  for (vorn_Type Ty : {voTY_Invalid, voTY_Obj, voTY_String, voTY_List}) {
    SCOPED_TRACE(vorn_typeToName(Ty));
    vorn_Propval Pv = withGarbage(Ty);
    // The pattern is a regular expression, hence the escaped parentheses. It includes the text of
    // the asserted condition, so renaming the parameter Pv in the implementation breaks this test.
    EXPECT_DEATH(vorn_asInteger(Pv),
                 "vorn_isNumber\\(Pv\\) && \"invalid number\"");
    EXPECT_DEATH(vorn_asUnsigned(Pv), "invalid number");
    EXPECT_DEATH(vorn_asDouble(Pv), "invalid number");
  }
}

TEST(PropvalDeathTest, AssertionNamesFunctionAndFile) {
  // The function part may have any text without a comma around the name, because compilers spell
  // signatures differently. The line number is left open, but the path must appear in this
  // relative form.
  EXPECT_DEATH(vorn_asInteger(withGarbage(voTY_String)),
               "Assertion failed: vorn_isNumber\\(Pv\\) && \"invalid number\", "
               "function [^,]*vorn_asInteger[^,]*, file "
               "lib/Support/ObjectSystem/Propval\\.cpp, line [0-9]+\\.");
}

TEST(PropvalTest, BuildersClearTheWholeValue) {
  struct Case {
    const char *What;
    vorn_Propval Pv;
    vorn_Type Typ;
    // Passed to unionIs by address, which reads the low Width bytes first; this only works on a
    // little-endian machine.
    uint64_t Bits; ///< Expected bytes of the member, little-endian.
    size_t Width;
  };
  float OneAndHalf = 1.5f;
  uint32_t FloatBits;
  std::memcpy(&FloatBits, &OneAndHalf, sizeof(FloatBits));
  // A third has no exact binary form, so a value that passed through float on the way would lose
  // low bits and fail the comparison.
  double MinusThird = -1.0 / 3.0;
  uint64_t DoubleBits;
  std::memcpy(&DoubleBits, &MinusThird, sizeof(DoubleBits));
  // Integers too wide for the kind are cut to its low bits, not clamped: 0x1FF as u8 gives 0xFF,
  // and 0x100000005 as i32 gives 5. For negative numbers the sign must not spill past the member:
  // i16 -2 is the two bytes of 0xFFFE followed by zeros.
  const Case Cases[] = {
      {"u8 0x1FF", vorn_unsignedPropval(voTY_U8, 0x1FF), voTY_U8, 0xFF, 1},
      {"u16", vorn_unsignedPropval(voTY_U16, 0x12345), voTY_U16, 0x2345, 2},
      {"u32", vorn_unsignedPropval(voTY_U32, 0x1FFFFFFFFull), voTY_U32,
       0xFFFFFFFF, 4},
      {"u64", vorn_unsignedPropval(voTY_U64, AllOnes), voTY_U64, AllOnes, 8},
      {"uintptr", vorn_unsignedPropval(voTY_Uintptr, AllOnes - 1), voTY_Uintptr,
       AllOnes - 1, 8},
      {"i8 -1", vorn_signedPropval(voTY_I8, -1), voTY_I8, 0xFF, 1},
      {"i8 0x180", vorn_signedPropval(voTY_I8, 0x180), voTY_I8, 0x80, 1},
      {"i16", vorn_signedPropval(voTY_I16, -2), voTY_I16, 0xFFFE, 2},
      {"i32", vorn_signedPropval(voTY_I32, INT64_C(0x100000005)), voTY_I32, 5,
       4},
      {"i64", vorn_signedPropval(voTY_I64, -3), voTY_I64,
       static_cast<uint64_t>(-3), 8},
      {"intptr", vorn_signedPropval(voTY_Intptr, INT64_MIN), voTY_Intptr,
       NoInteger, 8},
      {"float", vorn_floatingPointPropval(voTY_Float, 1.5), voTY_Float,
       FloatBits, 4},
      {"double", vorn_floatingPointPropval(voTY_Double, MinusThird),
       voTY_Double, DoubleBits, 8},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(C.Pv.Typ, C.Typ);
    EXPECT_TRUE(unionIs(C.Pv, &C.Bits, C.Width));
  }

  // 1e300 is far above the largest float, about 3.4e38. The builder accepts it and the result is
  // infinity, not a failed assertion.
  vorn_Propval Huge = vorn_floatingPointPropval(voTY_Float, 1e300);
  EXPECT_EQ(Huge.Typ, voTY_Float);
  EXPECT_TRUE(std::isinf(Huge.f));
}

TEST(PropvalDeathTest, BuildersRejectKindsOfOtherGroups) {
  struct Case {
    const char *What;
    // The builders take different number types, so each row wraps its call in a lambda. The
    // lambdas capture nothing, which is what lets them convert to this plain function pointer.
    vorn_Propval (*Build)(vorn_Type);
    vorn_Type Ty;
    const char *Message;
  };
  const Case Cases[] = {
      {"signed u8", [](vorn_Type T) { return vorn_signedPropval(T, 1); },
       voTY_U8, "invalid signed type"},
      {"signed double", [](vorn_Type T) { return vorn_signedPropval(T, 1); },
       voTY_Double, "invalid signed type"},
      {"signed invalid", [](vorn_Type T) { return vorn_signedPropval(T, 1); },
       voTY_Invalid, "invalid signed type"},
      {"unsigned i8", [](vorn_Type T) { return vorn_unsignedPropval(T, 1); },
       voTY_I8, "invalid unsigned type"},
      {"unsigned string",
       [](vorn_Type T) { return vorn_unsignedPropval(T, 1); }, voTY_String,
       "invalid unsigned type"},
      {"fp i64", [](vorn_Type T) { return vorn_floatingPointPropval(T, 1); },
       voTY_I64, "invalid fp type"},
      {"fp u32", [](vorn_Type T) { return vorn_floatingPointPropval(T, 1); },
       voTY_U32, "invalid fp type"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    // The builder has to be called inside the macro, because only there does it run in the child
    // process that is expected to die.
    EXPECT_DEATH(C.Build(C.Ty), C.Message);
  }
}

} // namespace
} // namespace propval_test
