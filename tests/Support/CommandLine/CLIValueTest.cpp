//===- CLIValueTest.cpp - Values of the script language -------------------===//

#include "InterpTestSupport.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/CLIValue.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using namespace vorn;
using namespace vorn::cl;
using namespace interp_test;

namespace {

CLIValue I(int64_t v) { return CLIValue::makeInteger(v); }
CLIValue R(double v) { return CLIValue::makeReal(v); }
CLIValue S(const char *text) { return CLIValue(text, true); }

TEST(CLIValueTest, TextIsReadAsANumberOnlyWhenItIsOne) {
  struct Case {
    const char *text;
    CLIValue::ValueKind kind;
    int64_t integer;
    double real;
  } cases[] = {
      {"12", CLIValue::Integer, 12, 0},
      {"-5", CLIValue::Integer, -5, 0},
      {"- 5", CLIValue::Integer, -5, 0},
      {" 7 ", CLIValue::Integer, 7, 0},
      {"0x1f", CLIValue::Integer, 31, 0},
      {"0b101", CLIValue::Integer, 5, 0},
      {"1_000", CLIValue::Integer, 1000, 0},
      {"18446744073709551615", CLIValue::Integer, -1, 0},
      // Digits beyond 64 bits name no number.
      {"18446744073709551616", CLIValue::String, 0, 0},
      {"-0x1_0000_0000_0000_0000", CLIValue::String, 0, 0},
      {"1.5", CLIValue::Real, 0, 1.5},
      {"-2.5e3", CLIValue::Real, 0, -2500.0},
      // A text that only starts with a number stays a text.
      {"12abc", CLIValue::String, 0, 0},
      {"2024-run.log", CLIValue::String, 0, 0},
      {"5 6", CLIValue::String, 0, 0},
      {"1e+5", CLIValue::String, 0, 0},
      {"-x", CLIValue::String, 0, 0},
      {"--5", CLIValue::String, 0, 0},
      {"'0xff'", CLIValue::String, 0, 0},
      {"", CLIValue::String, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    CLIValue v(c.text, false);
    EXPECT_EQ(c.kind, v.Kind);
    EXPECT_EQ(c.text, v.StrValue);
    if (c.kind == CLIValue::Integer) {
      EXPECT_EQ(c.integer, v.IntValue);
    }
    if (c.kind == CLIValue::Real) {
      EXPECT_DOUBLE_EQ(c.real, v.RealValue);
    }
    EXPECT_EQ(CLIValue::String, CLIValue(c.text, true).Kind);
  }
}

TEST(CLIValueTest, OperatorTable) {
  const int64_t Min = std::numeric_limits<int64_t>::min();
  const int64_t Max = std::numeric_limits<int64_t>::max();
  using Op = std::function<CLIValue(const CLIValue &, const CLIValue &)>;
  struct Case {
    const char *what;
    Op op;
    CLIValue a, b;
    CLIValue::ValueKind kind;
    int64_t integer;
    double real;
  } cases[] = {
      {"7 / 2", [](auto &a, auto &b) { return a / b; }, I(7), I(2),
       CLIValue::Integer, 3, 0},
      {"-7 / 2", [](auto &a, auto &b) { return a / b; }, I(-7), I(2),
       CLIValue::Integer, -3, 0},
      {"-7 % 2", [](auto &a, auto &b) { return a % b; }, I(-7), I(2),
       CLIValue::Integer, -1, 0},
      {"7 / 0", [](auto &a, auto &b) { return a / b; }, I(7), I(0),
       CLIValue::Undef, 0, 0},
      {"7 % 0", [](auto &a, auto &b) { return a % b; }, I(7), I(0),
       CLIValue::Undef, 0, 0},
      {"7.0 / 0", [](auto &a, auto &b) { return a / b; }, R(7), I(0),
       CLIValue::Undef, 0, 0},
      {"MIN / -1", [](auto &a, auto &b) { return a / b; }, I(Min), I(-1),
       CLIValue::Integer, Min, 0},
      {"MIN % -1", [](auto &a, auto &b) { return a % b; }, I(Min), I(-1),
       CLIValue::Integer, 0, 0},
      {"MAX + 1", [](auto &a, auto &b) { return a + b; }, I(Max), I(1),
       CLIValue::Integer, Min, 0},
      {"MIN - 1", [](auto &a, auto &b) { return a - b; }, I(Min), I(1),
       CLIValue::Integer, Max, 0},
      {"MAX * 2", [](auto &a, auto &b) { return a * b; }, I(Max), I(2),
       CLIValue::Integer, -2, 0},
      {"1 + 0.5", [](auto &a, auto &b) { return a + b; }, I(1), R(0.5),
       CLIValue::Real, 0, 1.5},
      {"1.5 % 1", [](auto &a, auto &b) { return a % b; }, R(1.5), I(1),
       CLIValue::Undef, 0, 0},
      {"1 << 64", [](auto &a, auto &b) { return a << b; }, I(1), I(64),
       CLIValue::Integer, 1, 0},
      {"1 << 65", [](auto &a, auto &b) { return a << b; }, I(1), I(65),
       CLIValue::Integer, 2, 0},
      {"1 << 127", [](auto &a, auto &b) { return a << b; }, I(1), I(127),
       CLIValue::Integer, Min, 0},
      {"1 << -1", [](auto &a, auto &b) { return a << b; }, I(1), I(-1),
       CLIValue::Integer, Min, 0},
      {"-8 >> 1", [](auto &a, auto &b) { return a >> b; }, I(-8), I(1),
       CLIValue::Integer, -4, 0},
      {"-8 >> 64", [](auto &a, auto &b) { return a >> b; }, I(-8), I(64),
       CLIValue::Integer, -8, 0},
      {"MIN >> 63", [](auto &a, auto &b) { return a >> b; }, I(Min), I(63),
       CLIValue::Integer, -1, 0},
      {"8 >> 67", [](auto &a, auto &b) { return a >> b; }, I(8), I(67),
       CLIValue::Integer, 1, 0},
      {"6 & 3", [](auto &a, auto &b) { return a & b; }, I(6), I(3),
       CLIValue::Integer, 2, 0},
      {"6 | 3", [](auto &a, auto &b) { return a | b; }, I(6), I(3),
       CLIValue::Integer, 7, 0},
      {"6 ^ 3", [](auto &a, auto &b) { return a ^ b; }, I(6), I(3),
       CLIValue::Integer, 5, 0},
      {"1.0 & 1", [](auto &a, auto &b) { return a & b; }, R(1), I(1),
       CLIValue::Undef, 0, 0},
      {"3 == 3.0", [](auto &a, auto &b) { return a == b; }, I(3), R(3),
       CLIValue::Integer, 1, 0},
      {"-1 < 1", [](auto &a, auto &b) { return a < b; }, I(-1), I(1),
       CLIValue::Integer, 1, 0},
      {"2 >= 2.5", [](auto &a, auto &b) { return a >= b; }, I(2), R(2.5),
       CLIValue::Integer, 0, 0},
      {"2 != 3", [](auto &a, auto &b) { return a != b; }, I(2), I(3),
       CLIValue::Integer, 1, 0},
      {"'a' == 'a'", [](auto &a, auto &b) { return a == b; }, S("a"), S("a"),
       CLIValue::Undef, 0, 0},
      {"'1' + 1", [](auto &a, auto &b) { return a + b; }, S("1"), I(1),
       CLIValue::Undef, 0, 0},
      {"2 && 3", [](auto &a, auto &b) { return a && b; }, I(2), I(3),
       CLIValue::Integer, 1, 0},
      {"0 || 0", [](auto &a, auto &b) { return a || b; }, I(0), I(0),
       CLIValue::Integer, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CLIValue v = c.op(c.a, c.b);
    EXPECT_EQ(c.kind, v.Kind);
    if (c.kind == CLIValue::Integer) {
      EXPECT_EQ(c.integer, v.IntValue);
    }
    if (c.kind == CLIValue::Real) {
      EXPECT_DOUBLE_EQ(c.real, v.RealValue);
    }
  }

  CLIValue inf = I(7) / R(0.0);
  ASSERT_EQ(CLIValue::Real, inf.Kind);
  EXPECT_TRUE(std::isinf(inf.RealValue));
}

TEST(CLIValueTest, UnaryOperators) {
  const int64_t Min = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(Min, (-I(Min)).IntValue);
  EXPECT_EQ(-2.5, (-R(2.5)).RealValue);
  EXPECT_EQ(1, (!I(0)).IntValue);
  EXPECT_EQ(0, (!R(0.5)).IntValue);
  EXPECT_EQ(-1, (~I(0)).IntValue);
  EXPECT_EQ(CLIValue::Undef, (-S("x")).Kind);
  EXPECT_EQ(CLIValue::Undef, (!S("x")).Kind);
  EXPECT_EQ(CLIValue::Undef, (~R(1)).Kind);
  EXPECT_EQ(CLIValue::Undef, (+S("x")).Kind);
}

TEST(CLIValueTest, TextForms) {
  CLIValue prop(nullptr, "regs", 3);
  CLIValue cmd(nullptr, "reset");
  cmd.ElemIndex = 2;
  struct Case {
    CLIValue value;
    const char *text;
  } cases[] = {
      {I(-42), "-42"},     {R(0.1), "0.1"},       {R(1e20), "1e+20"},
      {S("a b"), "a b"},   {CLIValue(), ""},      {prop, ".regs"},
      {cmd, ".reset[2]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, c.value.asString());
  }
  EXPECT_STREQ("regs[3]", prop.getPropRefName());
  EXPECT_EQ(nullptr, I(1).getPropRefName());
}

TEST(CLIValueTest, CopiesAreNeverDynamic) {
  CLIValue dynamic(nullptr, "op", true);
  EXPECT_TRUE(dynamic.Dynamic);
  CLIValue copy(dynamic);
  EXPECT_FALSE(copy.Dynamic);
  EXPECT_EQ(CLIValue::CmdRef, copy.Kind);
  EXPECT_EQ("op", copy.MemberName);

  CLIValue target(nullptr, "other", true);
  target = I(5);
  EXPECT_TRUE(target.Dynamic) << "assignment keeps the target's flag";
  EXPECT_EQ(5, target.IntValue);
}

TEST(CLIValueTest, FromCommandArguments) {
  vorn_CmdArg arg = {};
  arg.Type = voCOK_Path;
  arg.String = "a/b";
  EXPECT_EQ(CLIValue::String, CLIValue(arg).Kind);
  EXPECT_EQ("a/b", CLIValue(arg).StrValue);
  arg = {};
  arg.Type = voCOK_Int;
  arg.Integer = -9;
  EXPECT_EQ(-9, CLIValue(arg).IntValue);
  arg = {};
  arg.Type = voCOK_Double;
  arg.Real = 2.5;
  EXPECT_EQ(2.5, CLIValue(arg).RealValue);
  arg = {};
  arg.Type = voCOK_Reg;
  EXPECT_EQ(CLIValue::Undef, CLIValue(arg).Kind);
  arg = {};
  arg.Type = voCOK_Prop;
  arg.Prop.Name = "freq";
  CLIValue prop(arg);
  EXPECT_EQ(CLIValue::PropRef, prop.Kind);
  EXPECT_TRUE(prop.Complete);
  EXPECT_EQ(-1, prop.ElemIndex);
}

class CLIValueObjectTest : public InterpTest {
protected:
  void SetUp() override {
    InterpTest::SetUp();
    T0 = vorn_createObject("TObj", "t0", nullptr);
    ASSERT_NE(nullptr, T0);
  }
  vorn_Object *T0 = nullptr;
};

TEST_F(CLIValueObjectTest, PromotionBuildsPropertyReferences) {
  CLIValue named("t0", true);
  ASSERT_TRUE(named.promoteToPropRef("freq"));
  EXPECT_EQ(CLIValue::PropRef, named.Kind);
  EXPECT_EQ(T0, named.Obj);
  EXPECT_TRUE(named.Complete);

  CLIValue nobody("nobody", true);
  EXPECT_FALSE(nobody.promoteToPropRef("freq"));
  EXPECT_EQ(CLIValue::String, nobody.Kind);

  CLIValue dotted("t0", true);
  ASSERT_TRUE(dotted.promoteToPropRef("config"));
  EXPECT_FALSE(dotted.Complete);
  ASSERT_TRUE(dotted.promoteToPropRef("timeout"));
  EXPECT_EQ("config.timeout", dotted.MemberName);
  EXPECT_TRUE(dotted.Complete);
  ASSERT_TRUE(dotted.promoteToPropRef("ignored"));
  EXPECT_EQ("config.timeout", dotted.MemberName);
}

TEST_F(CLIValueObjectTest, WritesAndReadsThroughReferences) {
  struct Case {
    const char *prop;
    CLIValue value;
    bool written;
    const char *readBack;
  } cases[] = {
      {"small", I(300), true, "44"},
      {"small", R(2.5), false, "44"},
      {"offset", I(-5), true, "-5"},
      {"ratio", R(0.25), true, "0.25"},
      {"ratio", I(1), false, "0.25"},
      {"freq", I(0x1ffffffffLL), true, "4294967295"},
      {"peer", S("t0"), true, "t0"},
      {"peer", S("nobody"), false, "t0"},
      {"label", S("text"), false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prop);
    CLIValue ref(T0, c.prop, -1);
    CLIValue value = c.value;
    EXPECT_EQ(c.written, ref.writeProp(value, -1));
    CLIValue read = ref;
    read.derefProp(0, false);
    EXPECT_EQ(c.readBack, read.asString());
  }

  CLIValue missing(T0, "nosuch", -1);
  EXPECT_FALSE(missing.derefProp(0, true));
  EXPECT_EQ(CLIValue::PropRef, missing.Kind);
  EXPECT_FALSE(missing.derefProp(0, false));
  EXPECT_EQ(CLIValue::Undef, missing.Kind);
}

TEST_F(CLIValueObjectTest, WriteThroughNonReferenceIsReported) {
  CLIValue value = I(1);
  Captured notRef = capture([&] { return int(I(1).writeProp(value, 0)); });
  EXPECT_EQ(0, notRef.Status);
  EXPECT_EQ("not propref\n", notRef.Err);
  Captured incomplete = capture(
      [&] { return int(CLIValue(T0, "nosuch", -1).writeProp(value, 0)); });
  EXPECT_EQ("property is not complete\n", incomplete.Err);
}

} // namespace
