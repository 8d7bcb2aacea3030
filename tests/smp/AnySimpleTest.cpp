//===- AnySimpleTest.cpp - Conversions, refusals, equality and printing ---===//

#include "Smp/AnySimple.h"
#include "Smp/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

using Smp::AnySimple;
using K = Smp::PrimitiveTypeKind;

// Streams the value through its own operator<<, so the tables below compare what a user would see.
// Default stream precision applies, six significant digits: UInt64 max held as Float64 prints as
// 1.84467e+19.
std::string text(const AnySimple &v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Two types meet here: T picks the SetValue overload, that is the source type, and kind names the
// storage type. Callers therefore cast their literals, as Int16(-1) into PTK_UInt8 is a different
// case from Int32(-1). A refused pair throws InvalidAnyType out of this helper.
template <typename T> AnySimple make(K kind, T value) {
  AnySimple v;
  v.SetValue(kind, value);
  return v;
}

/// The reason a refused call gives, or "" when it is not refused.
std::string refusal(const std::function<void()> &call) {
  // Only InvalidAnyType counts as a refusal; another exception escapes and fails the test that
  // made the call.
  try {
    call();
  } catch (const Smp::InvalidAnyType &e) {
    return e.what();
  }
  return "";
}

// Integers keep their low bits and widen by the sign of the source: Int16 -1 is 0xffff and leaves
// 0xff, 255, in a UInt8, while Int8 -1 widens to 0xffff, 65535. Floating values drop their
// fraction toward zero, then wrap: 300.7 becomes 300, and 300 - 256 is 44; 5e9 - 2^32 is
// 705032704. A plain C++ cast leaves such out-of-range results undefined, so the wrapping has to
// be kept on purpose. 1e19 lies above the Int64 maximum but fits a UInt64 and must arrive whole.
TEST(SmpAnySimple, SettingConvertsIntoTheNamedKind) {
  struct Case {
    const char *what;
    AnySimple value;
    const char *printed;
  } cases[] = {
      {"Int16 -1 as Int8", make(K::PTK_Int8, Smp::Int16(-1)), "-1"},
      {"Int16 -1 as UInt8", make(K::PTK_UInt8, Smp::Int16(-1)), "255"},
      {"Int8 -1 as UInt16", make(K::PTK_UInt16, Smp::Int8(-1)), "65535"},
      {"UInt8 255 as Int16", make(K::PTK_Int16, Smp::UInt8(255)), "255"},
      {"Bool as Int32", make(K::PTK_Int32, true), "1"},
      {"Int64 2^32+5 as UInt32", make(K::PTK_UInt32, Smp::Int64(0x100000005)),
       "5"},
      {"UInt32 max as Int64", make(K::PTK_Int64, Smp::UInt32(0xffffffff)),
       "4294967295"},
      {"Int32 -2 as UInt64", make(K::PTK_UInt64, Smp::Int32(-2)),
       "18446744073709551614"},
      {"Float64 1e19 as UInt64", make(K::PTK_UInt64, 1e19),
       "10000000000000000000"},
      {"Float32 -2.9 as Int32", make(K::PTK_Int32, -2.9f), "-2"},
      {"Float64 300.7 as UInt8", make(K::PTK_UInt8, 300.7), "44"},
      {"Float64 5e9 as UInt32", make(K::PTK_UInt32, 5e9), "705032704"},
      {"UInt64 max as Float64", make(K::PTK_Float64, Smp::UInt64(~0ull)),
       "1.84467e+19"},
      {"Int8 -3 as Float32", make(K::PTK_Float32, Smp::Int8(-3)), "-3"},
      {"Float64 0.1 as Float32", make(K::PTK_Float32, 0.1), "0.1"},
      {"Float64 NaN as Bool", make(K::PTK_Bool, std::nan("")), "1"},
      {"Int32 0 as Bool", make(K::PTK_Bool, Smp::Int32(0)), "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The printed text is a C string and text() returns a std::string, so this compares characters
    // and not addresses.
    EXPECT_EQ(c.printed, text(c.value));
  }
  // At six digits a float and a double of 0.1 print alike, so the text in the table cannot show
  // the rounding to single precision; the stored member can.
  AnySimple single = make(K::PTK_Float32, 0.1);
  EXPECT_EQ(0.1f, single.value.float32Value);
}

// A read converts from the stored kind, not from the kind that was first passed in, so sign
// extension depends on what SetValue stored.
TEST(SmpAnySimple, ReadingConvertsTheStoredValue) {
  AnySimple byte = make(K::PTK_Int8, Smp::Int16(-1));
  // The members of value share storage: the byte written as Int8 -1 reads as 0xff through the
  // unsigned member.
  EXPECT_EQ(0xff, byte.value.uint8Value);
  EXPECT_EQ(-1, Smp::Int32(byte));
  // The stored -1 is sign-extended first and then taken as unsigned, which gives 2^32 - 1 and not
  // 255.
  EXPECT_EQ(4294967295u, Smp::UInt32(byte));
  EXPECT_EQ(255, Smp::UInt8(byte));
  EXPECT_EQ(-1, Smp::Int64(byte));
  EXPECT_EQ(0xffffffffffffffffull, Smp::UInt64(byte));
  EXPECT_EQ(-1.0, Smp::Float64(byte));

  AnySimple single = make(K::PTK_Float32, 2.9f);
  EXPECT_EQ(2, Smp::Int32(single));
  EXPECT_EQ(-2, Smp::Int32(make(K::PTK_Float32, -2.9f)));
  EXPECT_EQ(2u, Smp::UInt64(single));

  // 0xff80 is 65408. Its low byte 0x80 reads as Int8 -128, while the wider reads keep 65408
  // because the stored kind is unsigned.
  AnySimple wide = make(K::PTK_UInt16, Smp::UInt16(0xff80));
  EXPECT_EQ(Smp::Int8(-128), Smp::Int8(wide));
  EXPECT_EQ(-128, Smp::Int16(make(K::PTK_Int8, Smp::Int8(-128))));
  EXPECT_EQ(65408, Smp::Int32(wide));
  EXPECT_EQ(65408.0f, Smp::Float32(wide));

  // The low 32 bits of 2^40 are zero, so a test for truth that narrowed to 32 bits first would
  // wrongly answer false.
  EXPECT_TRUE(Smp::Bool(make(K::PTK_Int64, Smp::Int64(1) << 40)));
  EXPECT_FALSE(Smp::Bool(make(K::PTK_Float64, 0.0)));
  // An empty value reads as false without a refusal, although the same value refuses to be read as
  // Int32.
  EXPECT_FALSE(Smp::Bool(AnySimple()));
  EXPECT_EQ('x', Smp::Char8(make(K::PTK_Char8, 'x')));
  // Reading a UInt8 as Char8 is allowed, while storing a UInt8 into a Char8 is refused; the two
  // directions have separate rules.
  EXPECT_EQ('A', Smp::Char8(make(K::PTK_UInt8, Smp::UInt8(65))));
  EXPECT_EQ(1.0, Smp::Float64(make(K::PTK_Bool, true)));
}

TEST(SmpAnySimple, RefusalsNameTheirReasonAndChangeNothing) {
  struct Case {
    const char *what;
    std::function<void(AnySimple &)> call;
    const char *reason;
  } cases[] = {
      {"Bool into String8",
       [](AnySimple &v) { v.SetValue(K::PTK_String8, true); },
       "invalid bool type"},
      {"Bool into Char8", [](AnySimple &v) { v.SetValue(K::PTK_Char8, false); },
       "invalid bool type"},
      {"Char8 into Int8", [](AnySimple &v) { v.SetValue(K::PTK_Int8, 'c'); },
       "invalid char8 type"},
      {"String8 into Int32",
       [](AnySimple &v) {
         v.SetValue(K::PTK_Int32, static_cast<Smp::String8>("x"));
       },
       "invalid string8 storage type"},
      {"UInt8 into Char8",
       [](AnySimple &v) { v.SetValue(K::PTK_Char8, Smp::UInt8(1)); },
       "storing u8 to char8"},
      {"Int32 into None",
       [](AnySimple &v) { v.SetValue(K::PTK_None, Smp::Int32(1)); },
       "storing i32 to char8"},
      {"Float64 into Duration",
       [](AnySimple &v) { v.SetValue(K::PTK_Duration, 1.0); },
       "incompatible storage type"},
      {"Int64 into String8",
       [](AnySimple &v) { v.SetValue(K::PTK_String8, Smp::Int64(1)); },
       "incompatible storage type"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from a fresh Int16 7, so a call that changed the kind or the value before it
    // threw would be seen below.
    AnySimple v = make(K::PTK_Int16, Smp::Int16(7));
    EXPECT_EQ(c.reason, refusal([&] { c.call(v); }));
    EXPECT_EQ(K::PTK_Int16, v.GetType());
    EXPECT_EQ(7, v.value.int16Value);
  }

  AnySimple empty;
  AnySimple character = make(K::PTK_Char8, 'c');
  AnySimple duration;
  // The kind is set directly because SetValue refuses to put a Float64 into a Duration, as the
  // table above shows.
  duration.type = K::PTK_Duration;
  AnySimple flag = make(K::PTK_Bool, true);
  AnySimple number = make(K::PTK_Int16, Smp::Int16(300));
  AnySimple string = make(K::PTK_String8, static_cast<Smp::String8>("s"));
  // The calls hold references to the values above, which must stay alive until the loop has run.
  // The results are cast to void since only the refusal matters.
  struct Read {
    const char *what;
    std::function<void()> call;
    const char *reason;
  } reads[] = {
      {"Int32 of None", [&] { (void)Smp::Int32(empty); },
       "cannot be converted"},
      {"Float64 of Char8", [&] { (void)Smp::Float64(character); },
       "cannot be converted"},
      {"UInt8 of Duration", [&] { (void)Smp::UInt8(duration); },
       "incompatible storage type"},
      {"Int64 of String8", [&] { (void)Smp::Int64(string); },
       "incompatible storage type"},
      {"Bool of Char8", [&] { (void)Smp::Bool(character); },
       "char8 cannot be converted to bool"},
      {"Bool of Duration", [&] { (void)Smp::Bool(duration); },
       "incompatible storage type"},
      {"Char8 of Bool", [&] { (void)Smp::Char8(flag); },
       "incompatible storage type"},
      {"Char8 of Int16", [&] { (void)Smp::Char8(number); },
       "incompatible storage type"},
      {"String8 of Int16", [&] { (void)static_cast<Smp::String8>(number); },
       "cannot convert non string8 to string8"},
  };
  for (const Read &r : reads) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.reason, refusal(r.call));
  }
  // Some reason must be given, whatever its wording. The kind has to survive, whereas a successful
  // MoveString resets it to PTK_None.
  EXPECT_NE("", refusal([&] { number.MoveString(); }));
  EXPECT_EQ(K::PTK_Int16, number.GetType());
}

// A kind outside the known range is ignored without an exception, unlike the refusals above. The
// integer, bool and character overloads are each tried, since each has to make this check.
TEST(SmpAnySimple, AKindAbove15ChangesNothing) {
  AnySimple v = make(K::PTK_Int32, Smp::Int32(9));
  v.SetValue(static_cast<K>(16), Smp::Int32(1));
  v.SetValue(static_cast<K>(16), true);
  v.SetValue(static_cast<K>(16), 'c');
  EXPECT_EQ(K::PTK_Int32, v.GetType());
  EXPECT_EQ(9, v.value.int32Value);
}

TEST(SmpAnySimple, EqualityComparesNumbersAcrossKindsOnly) {
  // Two arrays give equal text at different addresses, so the row "equal texts" passes only when
  // characters are compared.
  char first[] = "same", second[] = "same";
  struct Case {
    const char *what;
    AnySimple a, b;
    bool equal;
  } cases[] = {
      {"Int32 3 and Float64 3.0", make(K::PTK_Int32, Smp::Int32(3)),
       make(K::PTK_Float64, 3.0), true},
      {"Int32 3 and UInt8 3", make(K::PTK_Int32, Smp::Int32(3)),
       make(K::PTK_UInt8, Smp::UInt8(3)), true},
      {"Int32 1 and Bool true", make(K::PTK_Int32, Smp::Int32(1)),
       make(K::PTK_Bool, true), false},
      {"Int8 -1 and UInt8 255", make(K::PTK_Int8, Smp::Int8(-1)),
       make(K::PTK_UInt8, Smp::UInt8(255)), false},
      {"Float32 0.5 and Float64 0.5", make(K::PTK_Float32, 0.5f),
       make(K::PTK_Float64, 0.5), true},
      {"equal texts", make(K::PTK_String8, static_cast<Smp::String8>(first)),
       make(K::PTK_String8, static_cast<Smp::String8>(second)), true},
      {"different texts", make(K::PTK_String8, static_cast<Smp::String8>("a")),
       make(K::PTK_String8, static_cast<Smp::String8>("b")), false},
      {"Char8 and Int8 of one byte", make(K::PTK_Char8, 'A'),
       make(K::PTK_Int8, Smp::Int8(65)), false},
      {"two empty values", AnySimple(), AnySimple(), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Numbers compare by value and not by bits: Int8 -1 and UInt8 255 hold the same byte yet
    // differ. Bool and Char8 do not count as numbers here, and an empty value does not even equal
    // another empty one.
    EXPECT_EQ(c.equal, c.a == c.b);
    // The two operators must stay opposites in every row, also for the empty values.
    EXPECT_EQ(!c.equal, c.a != c.b);
  }
}

TEST(SmpAnySimple, PrintingByKind) {
  // The constructor that takes a kind leaves the number to be filled in; both time kinds keep
  // theirs in int64Value.
  AnySimple duration(K::PTK_Duration), dateTime(K::PTK_DateTime);
  duration.value.int64Value = 1500;
  dateTime.value.int64Value = 7;
  // Printing must cope with a kind outside the enumeration, since the constructor accepts one.
  AnySimple unknown(static_cast<K>(20));
  struct Case {
    AnySimple value;
    const char *printed;
  } cases[] = {
      {AnySimple(), "<<none>>"},
      {make(K::PTK_Char8, 'q'), "'q'"},
      {make(K::PTK_Bool, true), "1"},
      {make(K::PTK_Int8, Smp::Int8(65)), "65"},
      {make(K::PTK_UInt8, Smp::UInt8(200)), "200"},
      {make(K::PTK_Float64, 2.5), "2.5"},
      {duration, "1500ns"},
      {dateTime, "7ns(abs)"},
      {make(K::PTK_String8, static_cast<Smp::String8>("hi")), "\"hi\""},
      {unknown, "<unknown>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.printed);
    // Int8 65 has to print as 65; streaming the raw byte as a character would give A.
    EXPECT_EQ(c.printed, text(c.value));
  }
}

TEST(SmpAnySimple, CopiesShareTextAndMovesEmptyTheSource) {
  char buffer[] = "shared";
  AnySimple first = make(K::PTK_String8, static_cast<Smp::String8>(buffer));
  AnySimple copy(first);
  // Both sides are pointers here, so this checks the address: the copy holds the caller's buffer
  // and not a duplicate of it. Giving up the text empties only the copy, and first still has it
  // below.
  EXPECT_EQ(buffer, copy.MoveString());
  EXPECT_EQ(K::PTK_None, copy.GetType());
  EXPECT_EQ(buffer, static_cast<Smp::String8>(first));

  AnySimple moved(std::move(first));
  EXPECT_EQ(K::PTK_String8, moved.GetType());
  // Reading a moved-from value is intended: a move must leave PTK_None and zeroed storage behind,
  // so that two values do not both claim the text.
  EXPECT_EQ(K::PTK_None, first.GetType());
  EXPECT_EQ(0u, first.value.uint64Value);
  AnySimple assigned;
  assigned = std::move(moved);
  EXPECT_EQ(buffer, static_cast<Smp::String8>(assigned));
  EXPECT_EQ(K::PTK_None, moved.GetType());
}

} // namespace
