//===- PropvalPrintingTest.cpp - Property values on output streams --------===//

#include "InterfaceTestSupport.h"

#include "vorn/Buffer.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

using namespace vorn;
using namespace vorn::test;

namespace {

// Starts from an empty-brace value, so a bare tag serves for the null forms: value(voTY_String)
// and value(voTY_Obj) are expected to print <null>.
vorn_Propval value(vorn_Type typ) {
  vorn_Propval pv = {};
  pv.Typ = typ;
  return pv;
}

// The tag is set before the callback stores the payload. For pointer kinds only the pointer is
// stored, so what it points at must still exist when the value is printed.
template <class F> vorn_Propval value(vorn_Type typ, F set) {
  vorn_Propval pv = value(typ);
  set(pv);
  return pv;
}

// Each call uses a new stream, so a width left over from one value cannot pad the next. Width 0
// asks for no padding.
std::string print(const vorn_Propval &pv, int width = 0, char fill = ' ') {
  SStream os;
  os.width = width;
  os.fill = fill;
  os << pv;
  return os.str();
}

/// What the stream's own number formatting writes for the same number.
std::string reference(const std::function<void(OutStream &)> &write,
                      int width = 0) {
  SStream os;
  os.width = width;
  write(os);
  return os.str();
}

class PropvalPrintingTest : public ObjsysTest {
protected:
  // The class is registered before an object is created by its name. A failed ASSERT here makes
  // GoogleTest skip the test body, so the tests can use Dev without a null check.
  void SetUp() override {
    ObjsysTest::SetUp();
    ASSERT_NE(registerTestDev(), nullptr);
    Dev = vorn_createObject("TestDev", "dev0", nullptr);
    ASSERT_NE(Dev, nullptr);
  }

  vorn_Object *Dev = nullptr;
};

TEST_F(PropvalPrintingTest, EveryKindHasItsForm) {
  // Zeroed, so its name is null. As an object value it prints as empty text, whereas a null object
  // pointer prints as <null>.
  vorn_Object nameless = {};
  // Only its address matters: it is expected to match no interface of Dev, so the part after the
  // colon becomes <null>.
  static IrqOps Unknown;
  vorn_Buff buffer = vorn_buffCreate(3);

  struct Case {
    const char *What;
    vorn_Propval Value;
    std::string Expected;
  };
  // Tags 0 to 21 are the kinds, so 22 is the lowest tag outside them. Such tags print nothing,
  // while voTY_Invalid prints <<unknown>>. Extremes check sign and width: -128 must come out as a
  // number, not a character, and UINT64_MAX must not become -1.
  const Case cases[] = {
      {"invalid", value(voTY_Invalid), "<<unknown>>"},
      {"intptr", value(voTY_Intptr, [](vorn_Propval &p) { p.IntPtr = -7; }),
       "-7"},
      {"i8", value(voTY_I8, [](vorn_Propval &p) { p.i8 = -128; }), "-128"},
      {"i16", value(voTY_I16, [](vorn_Propval &p) { p.i16 = -2; }), "-2"},
      {"i32", value(voTY_I32, [](vorn_Propval &p) { p.i32 = INT32_MIN; }),
       "-2147483648"},
      {"i64", value(voTY_I64, [](vorn_Propval &p) { p.i64 = INT64_MIN; }),
       "-9223372036854775808"},
      {"uintptr", value(voTY_Uintptr, [](vorn_Propval &p) { p.UIntPtr = 9; }),
       "9"},
      {"u8", value(voTY_U8, [](vorn_Propval &p) { p.u8 = 255; }), "255"},
      {"u16", value(voTY_U16, [](vorn_Propval &p) { p.u16 = 65535; }), "65535"},
      {"u32", value(voTY_U32, [](vorn_Propval &p) { p.u32 = UINT32_MAX; }),
       "4294967295"},
      {"u64", value(voTY_U64, [](vorn_Propval &p) { p.u64 = UINT64_MAX; }),
       "18446744073709551615"},
      {"float", value(voTY_Float, [](vorn_Propval &p) { p.f = 1.5f; }),
       reference([](OutStream &os) { os.writeDouble(1.5); })},
      {"double", value(voTY_Double, [](vorn_Propval &p) { p.d = -0.25; }),
       reference([](OutStream &os) { os.writeDouble(-0.25); })},
      {"null object", value(voTY_Obj), "<null>"},
      {"object", value(voTY_Obj, [this](vorn_Propval &p) { p.Obj = Dev; }),
       "dev0"},
      {"object without name",
       value(voTY_Obj, [&](vorn_Propval &p) { p.Obj = &nameless; }), ""},
      {"internal pointer",
       value(voTY_InternalPtr, [this](vorn_Propval &p) { p.Obj = Dev; }),
       "<<internal-ptr>>"},
      {"interface reference",
       value(voTY_IfaceRef,
             [this](vorn_Propval &p) {
               p.IfaceRef.Obj = Dev;
               // Points at the second element of the array, yet the expected text carries no
               // index.
               p.IfaceRef.Iface = &Lines[1];
             }),
       "dev0:lines"},
      {"reference to an unknown record",
       value(voTY_IfaceRef,
             [&](vorn_Propval &p) {
               p.IfaceRef.Obj = Dev;
               p.IfaceRef.Iface = &Unknown;
             }),
       "dev0:<null>"},
      {"unconnected reference", value(voTY_IfaceRef), "<null>:<null>"},
      {"reference array", value(voTY_IfaceRefArray), "<<iface-array>>"},
      {"null string", value(voTY_String), "<null>"},
      {"string", value(voTY_String, [](vorn_Propval &p) { p.String = "ab"; }),
       "\"ab\""},
      {"empty string",
       value(voTY_String, [](vorn_Propval &p) { p.String = ""; }), "\"\""},
      {"buffer",
       value(voTY_Buffer, [&](vorn_Propval &p) { p.Buffer = buffer; }),
       "<<buffer(len = 3)>>"},
      {"dictionary", value(voTY_Dict), "<<dictionary>>"},
      {"vector", value(voTY_Vector), "<<vector>>"},
      {"list", value(voTY_List), "<<list>>"},
      {"tag above the kinds", value(vorn_Type(22)), ""},
      {"tag far above the kinds", value(vorn_Type(1000)), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(print(c.Value), c.Expected);
  }
  // The loop checks with EXPECT, which does not return on failure, so the buffer is released even
  // when a case fails.
  vorn_buffDispose(&buffer);
}

TEST_F(PropvalPrintingTest, WidthPadsTheFirstItemOnly) {
  vorn_Propval text =
      value(voTY_String, [](vorn_Propval &p) { p.String = "ab"; });
  vorn_Propval ref = value(voTY_IfaceRef, [this](vorn_Propval &p) {
    p.IfaceRef.Obj = Dev;
    p.IfaceRef.Iface = &IrqIn;
  });
  // An object of the class whose name is not set.
  vorn_Object unnamed = *Dev;
  // Only the copy loses its name; Dev keeps its own. Inside a reference a missing name prints as
  // <null>, not as empty text.
  unnamed.Name = nullptr;
  vorn_Propval nameless = value(voTY_IfaceRef, [&](vorn_Propval &p) {
    p.IfaceRef.Obj = &unnamed;
    p.IfaceRef.Iface = &IrqIn;
  });
  vorn_Buff buffer = vorn_buffCreate(12);
  vorn_Propval buff =
      value(voTY_Buffer, [&](vorn_Propval &p) { p.Buffer = buffer; });
  vorn_Propval number = value(voTY_U32, [](vorn_Propval &p) { p.u32 = 42; });

  struct Case {
    const char *What;
    vorn_Propval Value;
    int Width;
    std::string Expected;
  };
  // Padding is the width less the length of the first piece written, not of the whole text. The
  // opening quote takes 1 of 5, leaving four stars; "dev0" takes 4 of 6, leaving two;
  // "<<buffer(len = " takes 15 of 17, leaving two before the length is written.
  const Case cases[] = {
      {"string pads its opening quote", text, 5, "****\"ab\""},
      {"reference pads the object name", ref, 6, "**dev0:irqIn"},
      {"missing object name is padded", nameless, 8, "**<null>:irqIn"},
      {"buffer pads its opening text", buff, 17, "**<<buffer(len = 12)>>"},
      {"placeholder", value(voTY_Vector), 12, "**<<vector>>"},
      {"null object", value(voTY_Obj), 7, "*<null>"},
      {"number", number, 5,
       reference(
           [](OutStream &os) {
             // reference() has no fill parameter, so the writer sets the character itself before
             // the number is formatted.
             os.fill = '*';
             os.writeUInt(42);
           },
           5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(print(c.Value, c.Width, '*'), c.Expected);
  }
  vorn_buffDispose(&buffer);
}

TEST_F(PropvalPrintingTest, WidthIsUsedUpByTheValue) {
  vorn_Propval a = value(voTY_String, [](vorn_Propval &p) { p.String = "x"; });
  SStream os;
  // The first quote takes one column of the four, which gives three spaces. The width is then 0,
  // so neither the separator nor the second value is padded.
  os.width = 4;
  os << a << " " << a;
  EXPECT_EQ(os.str(), "   \"x\" \"x\"");
  EXPECT_EQ(os.width, 0);
}

TEST_F(PropvalPrintingTest, NamelessObjectLeavesTheWidthPending) {
  vorn_Object nameless = {};
  vorn_Propval pv =
      value(voTY_Obj, [&](vorn_Propval &p) { p.Obj = &nameless; });
  SStream os;
  // The nameless object writes nothing and so does not use up the width. The following "x" takes
  // one column of three and gets two spaces.
  os.width = 3;
  os << pv << "x";
  EXPECT_EQ(os.str(), "  x");
}

TEST_F(PropvalPrintingTest, NumbersFollowTheStreamFormatting) {
  vorn_Propval u = value(voTY_U16, [](vorn_Propval &p) { p.u16 = 255; });
  vorn_Propval s = value(voTY_I8, [](vorn_Propval &p) { p.i8 = -1; });
  SStream printed, expected;
  printed.base = OutStream::Hexadecimal;
  expected.base = OutStream::Hexadecimal;
  printed << u;
  expected.writeUInt(255);
  EXPECT_EQ(printed.str(), expected.str());

  // Signed kinds are sign-extended before formatting.
  SStream neg, negExpected;
  neg << s;
  // The widened -1 goes through the stream's own operator, so the test depends on no fixed text
  // for negative numbers.
  negExpected << (long long)-1;
  EXPECT_EQ(neg.str(), negExpected.str());
}

} // namespace
