//===- TypedViewsTest.cpp - Record and array views over memory ------------===//

#include "vorn/Support/TypedViews.h"
#include "vorn/Support/TypeSystem.h"

#include <ffi.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;

namespace {

// One record of every field kind the views distinguish, over a zeroed
// buffer, so that a write that strays from its field shows in the bytes
// around it.
class TypedViewsTest : public ::testing::Test {
protected:
  TypedViewsTest()
      : Reg("reg", 16), U16s(&IntegerType::s_U16Ty, 3),
        Inner("inner", ""), Rec("rec", ""),
        Color("color", "", 32, 4, 4, &ffi_type_sint32),
        LongDouble("long double", "", 80, 16, 16),
        Wide("int128", "", 128, 16, 16, true), Inners(&Inner, 2),
        Nested(&U16s, 2) {
    Inner.addFieldWithOffset("x", &IntegerType::s_U32Ty, 0);
    Rec.addFieldWithOffset("u16", &IntegerType::s_U16Ty, 0);
    Rec.addFieldWithOffset("u8", &IntegerType::s_U8Ty, 2);
    Rec.addFieldWithOffset("i32", &IntegerType::s_I32Ty, 4);
    Rec.addFieldWithOffset("f", &RealType::s_FloatTy, 8);
    Rec.addFieldWithOffset("d", &RealType::s_DoubleTy, 16);
    Rec.addFieldWithOffset("reg", &Reg, 24);
    Rec.addFieldWithOffset("arr", &U16s, 26);
    Rec.addFieldWithOffset("inner", &Inner, 32);
    Rec.addFieldWithOffset("color", &Color, 36);
    Rec.addFieldWithOffset("ld", &LongDouble, 48);
    Rec.addFieldWithOffset("wide", &Wide, 64);
    std::memset(Mem, 0, sizeof(Mem));
    View = Struct("view", &Rec, Mem);
  }

  BitFieldType Reg;
  ArrayType U16s;
  StructType Inner;
  StructType Rec;
  EnumType Color;
  RealType LongDouble;
  IntegerType Wide;
  ArrayType Inners;
  ArrayType Nested;
  alignas(16) unsigned char Mem[96];
  Struct View;
};

TEST_F(TypedViewsTest, IntegersReadZeroAndSignExtended) {
  Mem[0] = 0xFE;
  Mem[1] = 0xFF;
  EXPECT_EQ(View.getUnsigned("u16"), 65534u);
  EXPECT_EQ(View.getSigned("u16"), -2);

  View.setUnsigned("u8", 0x1234);
  EXPECT_EQ(Mem[2], 0x34);
  EXPECT_EQ(Mem[3], 0);
  EXPECT_EQ(Mem[1], 0xFF);

  View.setSigned("i32", -2);
  EXPECT_EQ(View.getSigned("i32"), -2);
  EXPECT_EQ(View.getUnsigned("i32"), 0xFFFFFFFEu);
  EXPECT_EQ(Mem[8], 0);
}

TEST_F(TypedViewsTest, BitFieldsTakeUnsignedAccessOnly) {
  View.setSigned("reg", 5);
  EXPECT_EQ(View.getUnsigned("reg"), 0u);
  View.setUnsigned("reg", 0xABCD);
  EXPECT_EQ(View.getUnsigned("reg"), 0xABCDu);
  EXPECT_EQ(Mem[26], 0);
}

TEST_F(TypedViewsTest, RealsOnlyThroughTheBuiltInTypes) {
  View.setDouble("f", 1.25);
  View.setDouble("d", -3.5);
  EXPECT_EQ(View.getDouble("f"), 1.25);
  EXPECT_EQ(View.getDouble("d"), -3.5);
  float f;
  std::memcpy(&f, Mem + 8, 4);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(Mem[12], 0);

  // Missing and non-real fields: nothing written, 0.0 read, no message.
  testing::internal::CaptureStderr();
  View.setDouble("ld", 2.0);
  View.setDouble("u16", 2.0);
  View.setDouble("missing", 2.0);
  EXPECT_EQ(View.getDouble("missing"), 0.0);
  EXPECT_EQ(View.getDouble("u16"), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (int i = 48; i < 64; ++i)
    EXPECT_EQ(Mem[i], 0) << i;
  EXPECT_EQ(Mem[0], 0);
}

TEST_F(TypedViewsTest, RawAndAddressAccess) {
  uint32_t value = 0x11223344;
  View.setRaw("i32", &value);
  uint32_t out = 0;
  EXPECT_TRUE(View.getRaw("i32", &out, 4));
  EXPECT_EQ(out, value);

  // One byte short: false, and nothing copied.
  unsigned char shortDst[4] = {9, 9, 9, 9};
  EXPECT_FALSE(View.getRaw("i32", shortDst, 3));
  EXPECT_EQ(shortDst[0], 9);
  EXPECT_FALSE(View.getRaw("missing", &out, 4));

  void *addr = nullptr;
  EXPECT_TRUE(View.getPtr("d", &addr));
  EXPECT_EQ(addr, Mem + 16);
  EXPECT_FALSE(View.getPtr("missing", &addr));
  View.setRaw("missing", &value); // nothing happens
}

TEST_F(TypedViewsTest, NestedViews) {
  Struct inner;
  EXPECT_TRUE(View.getStruct(inner, "inner"));
  EXPECT_EQ(inner.m_Name, "inner");
  EXPECT_EQ(inner.m_Ty, &Inner);
  inner.setUnsigned("x", 7);
  EXPECT_EQ(Mem[32], 7);

  Array arr;
  EXPECT_TRUE(View.getArray(arr, "arr"));
  EXPECT_EQ(arr.m_Name, "arr");
  arr.setUnsigned(2, 0xBEEF);
  EXPECT_EQ(Mem[30], 0xEF);
  EXPECT_EQ(Mem[31], 0xBE);
}

TEST_F(TypedViewsTest, FirstFieldOfANameWins) {
  StructType twice("twice", "");
  twice.addField("x", &IntegerType::s_U8Ty, "");
  twice.addField("x", &IntegerType::s_U8Ty, "");
  unsigned char bytes[2] = {1, 2};
  Struct view("t", &twice, bytes);
  EXPECT_EQ(view.getUnsigned("x"), 1u);
  view.setUnsigned("x", 5);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[1], 2);
}

TEST_F(TypedViewsTest, MisuseStops) {
  struct Case {
    const char *Name;
    void (*Op)(Struct &);
    const char *Message;
  };
  const Case cases[] = {
      {"unsigned of a missing field",
       [](Struct &v) { v.getUnsigned("missing"); }, "not an integer"},
      {"unsigned of a real", [](Struct &v) { v.getUnsigned("d"); },
       "not an integer"},
      {"unsigned of an enumeration",
       [](Struct &v) { v.getUnsigned("color"); }, "not an integer"},
      {"signed of a bit field", [](Struct &v) { v.getSigned("reg"); },
       "not an integer"},
      {"double of another real", [](Struct &v) { v.getDouble("ld"); },
       "not a double"},
      {"wide integer", [](Struct &v) { v.getUnsigned("wide"); },
       "F->m_Ty->getSize\\(\\) <= 8"},
      {"wide integer written", [](Struct &v) { v.setSigned("wide", 1); },
       "F->m_Ty->getSize\\(\\) <= 8"},
      {"struct of an integer",
       [](Struct &v) {
         Struct out;
         v.getStruct(out, "u16");
       },
       "not a struct"},
      {"struct of a missing field",
       [](Struct &v) {
         Struct out;
         v.getStruct(out, "missing");
       },
       "not a struct"},
      {"array of a record",
       [](Struct &v) {
         Array out;
         v.getArray(out, "inner");
       },
       "Assertion failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_DEATH(c.Op(View), c.Message);
  }
}

TEST_F(TypedViewsTest, ArrayElements) {
  Array arr("arr", &U16s, Mem);
  Mem[2] = 0xFE;
  Mem[3] = 0xFF;
  EXPECT_EQ(arr.getUnsigned(1), 65534u);
  EXPECT_EQ(arr.getSigned(1), -2);
  arr.setSigned(0, -1);
  EXPECT_EQ(Mem[0], 0xFF);
  EXPECT_EQ(Mem[1], 0xFF);
  EXPECT_EQ(Mem[2], 0xFE);
  uint16_t raw = 0x0102;
  arr.setRaw(2, &raw);
  uint16_t back = 0;
  arr.getRaw(2, &back);
  EXPECT_EQ(back, 0x0102);
  EXPECT_EQ(arr.getDouble(0), 0.0);

  ArrayType doubles(&RealType::s_DoubleTy, 2);
  Array d("d", &doubles, Mem + 16);
  d.setDouble(1, 4.5);
  EXPECT_EQ(d.getDouble(1), 4.5);
  ArrayType floats(&RealType::s_FloatTy, 2);
  Array f("f", &floats, Mem + 40);
  f.setDouble(1, -0.5);
  EXPECT_EQ(f.getDouble(1), -0.5);
}

TEST_F(TypedViewsTest, ArrayIndexOutOfRangeIsHarmless) {
  Array arr("arr", &U16s, Mem);
  std::memset(Mem, 0xAA, sizeof(Mem));
  uint16_t src = 0x1234;
  arr.setRaw(3, &src);
  arr.setUnsigned(3, 1);
  arr.setSigned(100, 1);
  arr.setDouble(3, 1.0);
  for (unsigned char byte : Mem)
    ASSERT_EQ(byte, 0xAA);
  EXPECT_EQ(arr.getUnsigned(3), 0u);
  EXPECT_EQ(arr.getSigned(3), 0);
  EXPECT_EQ(arr.getDouble(3), 0.0);
  uint16_t dst = 7;
  arr.getRaw(3, &dst);
  EXPECT_EQ(dst, 7);

  Struct out("stale", &Inner, Mem);
  EXPECT_FALSE(arr.getStruct(out, 3));
  EXPECT_EQ(out.m_Name, "");
  EXPECT_EQ(out.m_Ty, nullptr);
  EXPECT_EQ(out.m_Data, nullptr);
  // An element that is no record clears the view the same way.
  out = Struct("stale", &Inner, Mem);
  EXPECT_FALSE(arr.getStruct(out, 0));
  EXPECT_EQ(out.m_Ty, nullptr);

  Array view;
  EXPECT_EQ(view.getUnsigned(0), 0u);
}

TEST_F(TypedViewsTest, ArrayNestedViewsHaveEmptyNames) {
  Array inners("inners", &Inners, Mem);
  Struct second;
  EXPECT_TRUE(inners.getStruct(second, 1));
  EXPECT_EQ(second.m_Name, "");
  EXPECT_EQ(second.m_Data, Mem + 4);
  second.setUnsigned("x", 9);
  EXPECT_EQ(Mem[4], 9);

  Array nested("nested", &Nested, Mem);
  Array row("stale", &U16s, Mem);
  EXPECT_TRUE(nested.getArray(row, 1));
  EXPECT_EQ(row.m_Name, "");
  EXPECT_EQ(row.m_Data, Mem + 6);
  EXPECT_FALSE(nested.getArray(row, 2));
  EXPECT_EQ(row.m_Ty, nullptr);
}

TEST(AsYAMLTest, ListsTheFieldNames) {
  StructType ty("t", "");
  EXPECT_EQ(asYAML(&ty, nullptr), "{}");
  ty.addField("a", &IntegerType::s_U8Ty, "");
  ty.addField("b", &IntegerType::s_U8Ty, "");
  EXPECT_EQ(asYAML(&ty, nullptr), "{a : \nb : \n}");
}

} // namespace
