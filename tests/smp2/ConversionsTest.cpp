//===- ConversionsTest.cpp - Values, texts and durations ------------------===//

#include "Smp2Runtime/Support/Conversions.h"

#include "Smp2TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorn::smp2::helper;

// Pins down how durations, numbers, type names and property values turn into each other, mostly
// through tables of inputs and expected results. The helpers under test report failure in
// different ways: a negative duration with a console message, a false result that leaves the value
// alone, or a value of kind ST_None.
TEST(Smp2ConversionsTest, DurationsInSeconds) {
  struct Case {
    const char *text;
    // P1DT12H is 86400 + 43200 = 129600 seconds. The texts that are read all have their 'T', even
    // with nothing after it, as in P1YT; P1D without one gives -1, the mark of a failure. PT alone
    // is valid and gives 0.
    double seconds;
    bool message;
  } cases[] = {
      {"PT1H30M", 5400, false},
      {"PT0.25S", 0.25, false},
      {"P1DT12H", 129600, false},
      {"P1YT", 31556926, false},
      {"P2MT", 2 * 2629743.83, false},
      {"PT", 0, false},
      {"PT0.001S", 0.001, false},
      {"-PT5S", 5, false},
      {"P1D", -1, true},
      {"", -1, true},
      {"1H", -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    double seconds = 0;
    std::string printed =
        smp2test::captureConsole([&] { seconds = getSeconds(c.text); });
    EXPECT_DOUBLE_EQ(c.seconds, seconds);
    // The whole output is compared, so a successful conversion must print nothing.
    EXPECT_EQ(c.message ? "Can not convert scheduler time " +
                              std::string(c.text) + "\n"
                        : "",
              printed);
  }
}

TEST(Smp2ConversionsTest, TextsIntoValuesOfTheirKind) {
  struct Case {
    Smp::SimpleTypeKind kind;
    // The prefix selects the base: "-0x10" is -16 and "070" is octal, 7 * 8 = 56. Leading blanks
    // are skipped and reading stops at the first character that does not fit, so "  12xyz" gives
    // 12.
    const char *text;
    bool parsed;
    // A number too large for its kind wraps: 300 in an Int8 is 300 - 256 = 44. Where parsing
    // fails, this is the starting value set in the loop.
    const char *shown; // getStringFromAnySimple afterwards
  } cases[] = {
      {Smp::ST_Int8, "300", true, "44"},
      {Smp::ST_Int8, "abc", false, "7"},
      {Smp::ST_Int8, "-0x10", true, "-16"},
      {Smp::ST_UInt16, "070", true, "56"},
      {Smp::ST_UInt32, "  12xyz", true, "12"},
      {Smp::ST_Int64, "-9000000000", true, "-9000000000"},
      {Smp::ST_Bool, "TRUE", true, "true"},
      {Smp::ST_Bool, "2", true, "true"},
      {Smp::ST_Bool, "False", true, "false"},
      {Smp::ST_Bool, "yes", false, "true"},
      {Smp::ST_Float32, "inf", false, "7.000000"},
      {Smp::ST_Float32, "-inf", true, "-inf"},
      {Smp::ST_Float64, "2.5e1", true, "25.000000"},
      {Smp::ST_Float64, "x", false, "7.000000"},
      {Smp::ST_Char8, "Zed", true, "Z"},
      {Smp::ST_Duration, "0x10", true, "16"},
      {Smp::ST_String8, "any text", true, "any text"},
      {Smp::ST_None, "1", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(getStringFromSimpleTypeKindEnum(c.kind)) + " " +
                 c.text);
    Smp::AnySimple value(c.kind);
    // A starting value that a failed parse must leave.
    if (c.kind == Smp::ST_Float32)
      value.value.float32Value = 7;
    else if (c.kind == Smp::ST_Float64)
      value.value.float64Value = 7;
    else if (c.kind == Smp::ST_Bool)
      value.value.boolValue = true;
    else if (c.kind != Smp::ST_String8)
      value.value.int8Value = 7;
    EXPECT_EQ(c.parsed, putNewValueToAnySimple(value, c.text));
    // The kind is chosen by the caller and must survive both success and failure.
    EXPECT_EQ(c.kind, value.type);
    EXPECT_EQ(c.shown, getStringFromAnySimple(value, ""));
  }
}

TEST(Smp2ConversionsTest, ValuesFromSchemaTypeNames) {
  struct Case {
    // The schema name decides the kind, not the text. In the row with a slash it is the part after
    // it, unsignedByte, that gives ST_UInt8.
    const char *typeName;
    const char *text;
    Smp::SimpleTypeKind kind;
    // The value's bits without sign extension for the one-byte kinds: -1 as xsd:byte is expected
    // as 0xff. A text that does not parse and a type that is not handled both give ST_None and 0.
    uint64_t bits;
  } cases[] = {
      {"xsd:unsignedShort", "0x1F", Smp::ST_UInt16, 31},
      {"Types:UInt8Value/unsignedByte", "255", Smp::ST_UInt8, 255},
      {"xsd:byte", "-1", Smp::ST_Int8, 0xff},
      {"xsd:int", "12", Smp::ST_Int32, 12},
      {"xsd:long", "5", Smp::ST_Int64, 5},
      {"xsd:boolean", "true", Smp::ST_Bool, 1},
      {"xsd:int", "abc", Smp::ST_None, 0},
      {"xsd:string", "abc", Smp::ST_None, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typeName);
    Smp::AnySimple value = fillAnySimpleFromStrings(c.typeName, c.text);
    EXPECT_EQ(c.kind, value.type);
    uint64_t bits = 0;
    // Each wider kind is read through its own union member; the one-byte kinds, Bool among them,
    // share uInt8Value.
    if (c.kind == Smp::ST_UInt16)
      bits = value.value.uInt16Value;
    else if (c.kind == Smp::ST_Int32)
      bits = uint64_t(value.value.int32Value);
    else if (c.kind == Smp::ST_Int64)
      bits = uint64_t(value.value.int64Value);
    else if (c.kind != Smp::ST_None)
      bits = value.value.uInt8Value;
    EXPECT_EQ(c.bits, bits);
  }
  // Kept out of the table, whose expected values are integers. 0.5 has an exact binary form, so
  // plain equality is enough.
  Smp::AnySimple real = fillAnySimpleFromStrings("xsd:float", "0.5");
  EXPECT_EQ(Smp::ST_Float32, real.type);
  EXPECT_EQ(0.5f, real.value.float32Value);
}

// The type name alone decides whether 65 is shown as "A" or as "65". A value without a kind stays
// empty even when it is called a character.
TEST(Smp2ConversionsTest, CharacterTypesShowTheirCharacter) {
  Smp::AnySimple letter(Smp::ST_UInt8);
  letter.value.uInt8Value = 65;
  EXPECT_EQ("A", getStringFromAnySimple(letter, "Char8"));
  EXPECT_EQ("65", getStringFromAnySimple(letter, "UInt8"));
  Smp::AnySimple none;
  EXPECT_EQ("", getStringFromAnySimple(none, "Char8"));
}

TEST(Smp2ConversionsTest, EnumerationNames) {
  EXPECT_EQ("ST_None", getStringFromSimpleTypeKindEnum(Smp::ST_None));
  EXPECT_EQ("ST_String8", getStringFromSimpleTypeKindEnum(Smp::ST_String8));
  // Numbers that name no enumerator get this same text from both functions, although one of them
  // deals with type kinds and not with states.
  EXPECT_EQ("Wrong state",
            getStringFromSimpleTypeKindEnum(Smp::SimpleTypeKind(16)));
  EXPECT_EQ("MSK_Configured",
            getStringFromModelStateKindEnum(Smp::MSK_Configured));
  EXPECT_EQ("Wrong state",
            getStringFromModelStateKindEnum(Smp::ModelStateKind(4)));
}

TEST(Smp2ConversionsTest, PropvalTextsAndCopies) {
  vorn_Propval object{};
  object.Typ = voTY_Obj;
  EXPECT_EQ("-1", convertPropvalToString(object));
  vorn_Propval real{};
  real.Typ = voTY_Float;
  real.f = 1.5f;
  EXPECT_EQ("1.500000", convertPropvalToString(real));

  Smp::AnySimple from(Smp::ST_Int16);
  from.value.int16Value = -2;
  Smp::AnySimple to(Smp::ST_Int64);
  // All bits set beforehand, so that bytes the copy does not touch can be recognised.
  to.value.int64Value = -1;
  copyAnySimple(from, to);
  EXPECT_EQ(Smp::ST_Int16, to.type);
  EXPECT_EQ(-2, to.value.int16Value);
  // Only the kind's width is copied.
  EXPECT_EQ(int16_t(-1), int16_t(to.value.int64Value >> 16));

  Smp::AnySimple textValue;
  textValue.setString("shared");
  Smp::AnySimple alias;
  copyAnySimple(textValue, alias);
  // Only the pointer is copied, so the text has to outlive the alias. Here textValue is declared
  // first and therefore destroyed last, and the alias must not count itself as the owner, or the
  // text would be freed twice.
  EXPECT_EQ(textValue.value.string8Value, alias.value.string8Value);
  EXPECT_FALSE(alias.ownsText);
}

} // namespace
