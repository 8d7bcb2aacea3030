//===- ValueParsersTest.cpp - Integers, reals, symbols and unit suffixes --===//

#include "vorn/Support/ValueParsers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Written into every output before a call, so that a failed call which
// touched the output shows up.
const long IntSentinel = 0x5a5a5a5a;
// One half is exact in binary, so an untouched output can be compared with EXPECT_EQ instead of a
// tolerance. No table below expects this value as a result.
const double DoubleSentinel = -12345.5;
// No unit table lists 777 as a factor, so a parser that stored something cannot pass for one that
// left its output alone.
const unsigned long FactorSentinel = 777;

// The explicit length carries the NUL into the string. Built from the pointer alone, "12\0" would
// stop at the NUL and become the valid text "12". Where a digit follows the NUL, the callers split
// the literal, because "\01" would be read as a single octal escape.
std::string withNul(const char *text, std::size_t length) {
  return std::string(text, length);
}

//===----------------------------------------------------------------------===//
// parseInt
//===----------------------------------------------------------------------===//

TEST(ParseIntTest, AcceptsEveryRadixSignAndSeparator) {
  // The text is a std::string rather than a C string so that rows can be computed, such as the 64
  // binary ones.
  struct Case {
    std::string text;
    long expected;
  };
  // A leading 0 alone selects octal, so "017" is 1 * 8 + 7 = 15. Separators may repeat or end the
  // text once a digit has been read: "1__0" is 10 and "12_" is 12. Without a minus sign the limit
  // is 64 bits rather than LONG_MAX, so 18446744073709551615, which is 2^64 - 1, comes back as -1.
  const Case cases[] = {
      {"42", 42},
      {"  -0x1F", -31},
      {"\t +7", 7},
      {"+0", 0},
      {"-0", 0},
      {"0", 0},
      {"0b1010_1010", 170},
      {"0B11", 3},
      {"0o17", 15},
      {"0O17", 15},
      {"017", 15},
      {"00", 0},
      {"0x1f", 31},
      {"0XaBc", 0xabc},
      {"1_000_000", 1000000},
      {"1__0", 10},
      {"12_", 12},
      {"0x1_", 1},
      {"9223372036854775807", LONG_MAX},
      {"-9223372036854775808", LONG_MIN},
      {"-0x8000000000000000", LONG_MIN},
      // A 64-bit pattern keeps its bits even above LONG_MAX.
      {"0xffffffffffffffff", -1},
      {"0xFFFF_FFFF_FFFF_FFFF", -1},
      {"18446744073709551615", -1},
      {"0o1777777777777777777777", -1},
      {"0b" + std::string(64, '1'), -1},
      {"0x8000000000000000", LONG_MIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    // Starting each row from the sentinel matters where neighbours expect the same number: with a
    // shared variable, "-0" after "+0" would pass even if the call wrote nothing.
    long value = IntSentinel;
    EXPECT_TRUE(parseInt(c.text, value));
    EXPECT_EQ(value, c.expected);
  }
}

TEST(ParseIntTest, RejectsBadTextWithoutWritingTheValue) {
  // Whitespace is accepted in front of a number but not behind it, and a radix prefix needs a
  // digit directly after it. "08" fails because its 0 has already chosen octal. The limits differ
  // by sign: 0xffffffffffffffff is accepted as a bit pattern, yet the same digits with a minus
  // fail, since a negative number may not go below -2^63. "0b1" with 64 zeros is 2^64, one more
  // than 64 bits can hold.
  const std::string cases[] = {
      "",
      " ",
      " \t ",
      "+",
      "-",
      "+-1",
      "- 1",
      "08",
      "09",
      "0o8",
      "0b2",
      "0b102",
      "0x1g",
      "017a",
      "0x",
      "0X",
      "0b",
      "0o",
      "-0x",
      " 0x",
      "_1",
      "0x_1",
      "0b_1",
      "0_", // the "0" is the octal prefix, so "_" comes first
      "12 ",
      "12\t",
      "1 2",
      "12a",
      "1.5",
      "1e3",
      "x12",
      "\xd9\xa3", // a non-ASCII digit
      withNul("12\0", 3),
      withNul("1\0"
              "2",
              3),
      withNul("\0"
              "1",
              2),
      // More than 64 bits, in every radix.
      "18446744073709551616",
      "99999999999999999999999",
      "0x10000000000000000",
      "0x1_0000_0000_0000_0000",
      "0o2000000000000000000000",
      "0b1" + std::string(64, '0'),
      // Beyond the most negative long.
      "-9223372036854775809",
      "-0x8000000000000001",
      "-0xffffffffffffffff",
  };
  // The byte count tells apart rows that look alike when printed, such as "12" with and without a
  // trailing NUL.
  for (const std::string &text : cases) {
    SCOPED_TRACE("text \"" + text + "\" of " + std::to_string(text.size()) +
                 " bytes");
    long value = IntSentinel;
    EXPECT_FALSE(parseInt(text, value));
    EXPECT_EQ(value, IntSentinel);
  }
}

//===----------------------------------------------------------------------===//
// parseDouble
//===----------------------------------------------------------------------===//

TEST(ParseDoubleTest, AcceptsWholeNumbers) {
  struct Case {
    std::string text;
    double expected;
  };
  // Results are compared exactly. That also works for "1E-3", which has no exact binary form, as
  // long as the parser rounds to the same double as the compiler does for 0.001. "0x1p4" is
  // hexadecimal floating point, 1 * 2^4 = 16.
  const Case cases[] = {
      {"2.5", 2.5},    {"1e3", 1000}, {"-0.25", -0.25}, {"+4", 4},
      {"  7.5", 7.5},  {".5", 0.5},   {"5.", 5},        {"0x1p4", 16},
      {"1E-3", 0.001}, {"42", 42},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    double value = DoubleSentinel;
    EXPECT_TRUE(parseDouble(c.text, value));
    EXPECT_EQ(value, c.expected);
  }

  // These stay out of the table because NaN is unequal even to itself, so EXPECT_EQ could not
  // check it. std::isinf accepts both signs, hence the extra comparison with zero.
  double value = 0;
  EXPECT_TRUE(parseDouble("inf", value));
  EXPECT_TRUE(std::isinf(value) && value > 0);
  EXPECT_TRUE(parseDouble("-Infinity", value));
  EXPECT_TRUE(std::isinf(value) && value < 0);
  EXPECT_TRUE(parseDouble("nan", value));
  EXPECT_TRUE(std::isnan(value));
}

TEST(ParseDoubleTest, NoNumberOrOutOfRangeLeavesTheValueAlone) {
  // "1e999" is well formed but beyond the largest double, about 1.8e308. It has to fail rather
  // than yield infinity, although the word "inf" is accepted. "e5" has an exponent without any
  // digits before it.
  const std::string cases[] = {
      "",
      " ",
      "abc",
      "e5",
      "+",
      "-",
      ".",
      "s2.5",
      "1e999",
      "-1e999",
      withNul("\0"
              "2.5",
              4),
  };
  for (const std::string &text : cases) {
    SCOPED_TRACE("text \"" + text + "\"");
    double value = DoubleSentinel;
    EXPECT_FALSE(parseDouble(text, value));
    EXPECT_EQ(value, DoubleSentinel);
  }
}

TEST(ParseDoubleTest, TrailingCharactersFailButKeepTheNumberRead) {
  struct Case {
    std::string text;
    double read;
  };
  // Unlike the failures above, these do write the output: false here means that text was left
  // over, not that no number was found. "3,5" gives 3 because the comma ends the number. In the
  // last row a C string would end after "2.5" and look complete; the length of 5 reveals the rest.
  const Case cases[] = {
      {"2.5s", 2.5},
      {"2.5 ", 2.5},
      {"1e3x", 1000},
      {"3,5", 3},
      // The whole string counts, not its C string.
      {withNul("2.5\0"
               "1",
               5),
       2.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    double value = DoubleSentinel;
    EXPECT_FALSE(parseDouble(c.text, value));
    // Callers that split a number from its unit rely on this value, so it must be the number read
    // and not the sentinel.
    EXPECT_EQ(value, c.read);
  }
}

//===----------------------------------------------------------------------===//
// parseSymbol
//===----------------------------------------------------------------------===//

TEST(ParseSymbolTest, LetterOrUnderscoreThenNameCharacters) {
  struct Case {
    std::string text;
    bool symbol;
  };
  // Digits and hyphens may follow the first character but not be it, so "x-" is a symbol while
  // "-x" and "0cpu" are not. Letters are ASCII only: the bytes \xc3\xa9 are a UTF-8 letter and
  // still fail. Blanks are not skipped, unlike in parseInt.
  const Case cases[] = {
      {"cpu0", true},
      {"_x", true},
      {"my-device", true},
      {"_", true},
      {"A_b-9", true},
      {"x-", true},
      {"0cpu", false},
      {"-x", false},
      {"a.b", false},
      {"", false},
      {"a b", false},
      {" a", false},
      {"a/b", false},
      {"caf\xc3\xa9", false},
      {"\xc3\xa9t\xc3\xa9", false},
      {withNul("a\0b", 3), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(parseSymbol(c.text), c.symbol);
  }
}

//===----------------------------------------------------------------------===//
// Unit tables
//===----------------------------------------------------------------------===//

template <typename Factor> struct UnitCase {
  // The suffix stands without its number. Every table also lists the empty suffix with factor 1,
  // so a bare number counts in the base unit.
  std::string suffix;
  // The multiplier to the base unit: unsigned long for bytes and bits, double for times and bit
  // rates, which have factors below one, such as 0.001 for "ms".
  Factor factor;
};

// Runs one parser over suffixes it must know and suffixes it must refuse. The type of the function
// pointer picks the std::string form of the parser, so the C-string form is not exercised here.
// Factors are compared exactly, also as doubles, so a table entry has to be the very value the
// parser stores.
template <typename Factor>
void expectTable(bool (*parse)(const std::string &, Factor &),
                 const std::vector<UnitCase<Factor>> &entries,
                 const std::vector<std::string> &absent, Factor sentinel) {
  for (const UnitCase<Factor> &entry : entries) {
    SCOPED_TRACE("suffix \"" + entry.suffix + "\"");
    Factor factor = sentinel;
    EXPECT_TRUE(parse(entry.suffix, factor));
    EXPECT_EQ(factor, entry.factor);
  }
  for (const std::string &suffix : absent) {
    SCOPED_TRACE("absent suffix \"" + suffix + "\"");
    Factor factor = sentinel;
    EXPECT_FALSE(parse(suffix, factor));
    // A refused suffix must not store even a neutral factor of 1, which a caller could mistake for
    // the base unit.
    EXPECT_EQ(factor, sentinel);
  }
}

// The shifts here and in the table need the ul suffix: 1 << 40 would overflow an int.
const unsigned long Ki = 1ul << 10;

TEST(UnitParsersTest, ByteUnits) {
  // Case and the "i" carry the meaning: "kB" is 1000 and "KiB" is 1024, "Mo" is 1000000 and "Mio"
  // is 1024 * 1024 = 1048576. The largest factor, 2^60, still fits in 64 bits.
  const std::vector<UnitCase<unsigned long>> entries = {
      {"", 1},
      {"B", 1},
      {"o", 1},
      {"octet", 1},
      {"octets", 1},
      {"KiB", Ki},
      {"Kio", Ki},
      {"Kioctet", Ki},
      {"Kioctets", Ki},
      {"MiB", Ki * Ki},
      {"Mio", Ki * Ki},
      {"Mioctet", Ki * Ki},
      {"Mioctets", Ki * Ki},
      {"GiB", 1ul << 30},
      {"Gio", 1ul << 30},
      {"Gioctet", 1ul << 30},
      {"Gioctets", 1ul << 30},
      {"TiB", 1ul << 40},
      {"Tio", 1ul << 40},
      {"Tioctet", 1ul << 40},
      {"Tioctets", 1ul << 40},
      {"PiB", 1ul << 50},
      {"Pio", 1ul << 50},
      {"Pioctet", 1ul << 50},
      {"Pioctets", 1ul << 50},
      {"EiB", 1ul << 60},
      {"Eio", 1ul << 60},
      {"Eioctet", 1ul << 60},
      {"Eioctets", 1ul << 60},
      {"kB", 1000ul},
      {"ko", 1000ul},
      {"koctet", 1000ul},
      {"koctets", 1000ul},
      {"MB", 1000000ul},
      {"Mo", 1000000ul},
      {"Moctet", 1000000ul},
      {"Moctets", 1000000ul},
      {"GB", 1000000000ul},
      {"Go", 1000000000ul},
      {"Goctet", 1000000000ul},
      {"Goctets", 1000000000ul},
      {"TB", 1000000000000ul},
      {"To", 1000000000000ul},
      {"Toctet", 1000000000000ul},
      {"Toctets", 1000000000000ul},
      {"PB", 1000000000000000ul},
      {"Po", 1000000000000000ul},
      {"Poctet", 1000000000000000ul},
      {"Poctets", 1000000000000000ul},
      {"EB", 1000000000000000000ul},
      {"Eo", 1000000000000000000ul},
      {"Eoctet", 1000000000000000000ul},
      {"Eoctets", 1000000000000000000ul},
  };
  // Near misses, mostly in case: kilo is a small k and kibi a capital K. A lone "b" is no byte
  // unit, a prefix needs a unit after it, and blanks are not trimmed. "ZB" would need 10^21, more
  // than the 1.8 * 10^19 that 64 bits can hold.
  const std::vector<std::string> absent = {
      "KB",  "kiB",   "KIB",  "kib",   "Kib",    "mB",   "mib", "gB",
      "b",   "bytes", "Byte", "Octet", "octect", "ZB",   "ZiB", "YB",
      "YiB", " kB",   "kB ",  "k",     "Ki",     "KiBs", "iB",  "MIB",
  };
  expectTable<unsigned long>(parseByteUnit, entries, absent, FactorSentinel);
}

TEST(UnitParsersTest, TimeUnits) {
  // Some suffixes are easily misread: "das" is ten seconds, not days, and "hs" is a hundred
  // seconds, not hours. Case separates "Ms", a million seconds, from "ms", a thousandth. Weeks are
  // 7 * 86400 = 604800 seconds.
  const std::vector<UnitCase<double>> entries = {
      {"", 1},         {"s", 1},          {"min", 60},   {"h", 3600},
      {"days", 86400}, {"weeks", 604800}, {"das", 10},   {"hs", 100},
      {"ks", 1e3},     {"Ms", 1e6},       {"Gs", 1e9},   {"Ts", 1e12},
      {"Ps", 1e15},    {"Es", 1e18},      {"Zs", 1e21},  {"Ys", 1e24},
      {"ds", 0.1},     {"cs", 0.01},      {"ms", 0.001}, {"us", 0.000001},
      {"ns", 1e-9},    {"ps", 1e-12},     {"fs", 1e-15}, {"as", 1e-18},
  };
  // Days and weeks exist only in the plural, minutes only as "min" and hours only as "h". The
  // bytes \xc2\xb5 are the UTF-8 micro sign, which is refused; microseconds are written "us".
  const std::vector<std::string> absent = {
      "day", "week", "d", "w",    "sec",   "S",         "MS",
      "mS",  "Min",  "H", "hour", "hours", "\xc2\xb5s", "zs",
      "ys",  "Ks",   "m", "mins", " s",    "s ",        "Days",
  };
  expectTable<double>(parseTimeUnit, entries, absent, DoubleSentinel);
}

TEST(UnitParsersTest, BitUnits) {
  // Bytes and nibbles are accepted only without a prefix; the prefixes, all decimal, go with "b"
  // and "bit".
  const std::vector<UnitCase<unsigned long>> entries = {
      {"", 1},
      {"b", 1},
      {"bit", 1},
      {"nibble", 4},
      {"nibbles", 4},
      {"B", 8},
      {"o", 8},
      {"octet", 8},
      {"octets", 8},
      {"byte", 8},
      {"bytes", 8},
      {"kb", 1000ul},
      {"kbit", 1000ul},
      {"Mb", 1000000ul},
      {"Mbit", 1000000ul},
      {"Gb", 1000000000ul},
      {"Gbit", 1000000000ul},
      {"Tb", 1000000000000ul},
      {"Tbit", 1000000000000ul},
      {"Pb", 1000000000000000ul},
      {"Pbit", 1000000000000000ul},
      {"Eb", 1000000000000000000ul},
      {"Ebit", 1000000000000000000ul},
  };
  // "bits" is refused although "bytes" and "nibbles" are known, and so is "kB", which
  // parseByteUnit accepts.
  const std::vector<std::string> absent = {
      "bits", "Kb",    "Kbit",   "Kib",   "Kibit", "Mib", "mb",
      "mbit", "kB",    "KiB",    "Zb",    "Zbit",  "Bit", "BIT",
      "Byte", "nibbl", "Nibble", "kbits", " b",    "b ",
  };
  expectTable<unsigned long>(parseBitUnit, entries, absent, FactorSentinel);
}

TEST(UnitParsersTest, BitRateUnits) {
  // Each prefix comes with both "b/s" and "bit/s". As with times, case decides: "Mb/s" is 1e6 and
  // "mb/s" is 0.001.
  const std::vector<UnitCase<double>> entries = {
      {"", 1},           {"b/s", 1},      {"bit/s", 1},      {"dab/s", 10},
      {"dabit/s", 10},   {"hb/s", 100},   {"hbit/s", 100},   {"kb/s", 1e3},
      {"kbit/s", 1e3},   {"Mb/s", 1e6},   {"Mbit/s", 1e6},   {"Gb/s", 1e9},
      {"Gbit/s", 1e9},   {"Tb/s", 1e12},  {"Tbit/s", 1e12},  {"Pb/s", 1e15},
      {"Pbit/s", 1e15},  {"Eb/s", 1e18},  {"Ebit/s", 1e18},  {"Zb/s", 1e21},
      {"Zbit/s", 1e21},  {"Yb/s", 1e24},  {"Ybit/s", 1e24},  {"db/s", 0.1},
      {"dbit/s", 0.1},   {"cb/s", 0.01},  {"cbit/s", 0.01},  {"mb/s", 0.001},
      {"mbit/s", 0.001}, {"ub/s", 1e-6},  {"ubit/s", 1e-6},  {"nb/s", 1e-9},
      {"nbit/s", 1e-9},  {"pb/s", 1e-12}, {"pbit/s", 1e-12}, {"fb/s", 1e-15},
      {"fbit/s", 1e-15}, {"ab/s", 1e-18}, {"abit/s", 1e-18},
  };
  // The "/s" is required, so a plain "b" or "bit" fails here though parseBitUnit takes both. Byte
  // rates are refused too, which keeps "MB/s" from being read as megabits.
  const std::vector<std::string> absent = {
      "bps",  "b",     "bit",    "Kb/s",    "Kbit/s", "KB/s", "MB/s",
      "kB/s", "Kib/s", "bits/s", "kbits/s", "b/S",    "B/s",  "b/sec",
      "kbps", "zb/s",  "yb/s",   "kb/s ",   " kb/s",  "kb/",  "/s",
  };
  expectTable<double>(parseBitRateUnit, entries, absent, DoubleSentinel);
}

// The caller splits a quantity into number and suffix; the parts then
// combine to the quantity in the base unit.
TEST(UnitParsersTest, QuantitiesWithUnits) {
  long count = 0;
  unsigned long bytes = 0;
  ASSERT_TRUE(parseInt("4", count));
  ASSERT_TRUE(parseByteUnit("KiB", bytes));
  // The long is converted to unsigned long for the product, 4 * 1024 = 4096, so this way of
  // combining suits only counts that are not negative.
  EXPECT_EQ(count * bytes, 4096ul);

  // parseDouble hands back the number even when a suffix follows it.
  double number = 0, seconds = 0;
  EXPECT_FALSE(parseDouble("2.5ms", number));
  EXPECT_EQ(number, 2.5);
  ASSERT_TRUE(parseTimeUnit("ms", seconds));
  // 0.001 is rounded in binary, so the product may be off in its last bits and a few units there
  // are allowed. The bit-rate product below is exact, 1.5 * 1000000, and can use EXPECT_EQ.
  EXPECT_DOUBLE_EQ(number * seconds, 0.0025);

  double rate = 0;
  ASSERT_TRUE(parseDouble("1.5", number));
  ASSERT_TRUE(parseBitRateUnit("Mbit/s", rate));
  EXPECT_EQ(number * rate, 1.5e6);

  unsigned long bits = 0;
  ASSERT_TRUE(parseInt("0x10", count));
  ASSERT_TRUE(parseBitUnit("bytes", bits));
  EXPECT_EQ(count * bits, 128ul);
}

//===----------------------------------------------------------------------===//
// Null C strings
//===----------------------------------------------------------------------===//

TEST(ValueParsersTest, NullTextFailsWithoutTouchingTheOutput) {
  // The pointer's type selects the C-string forms. Turning a null pointer into a std::string
  // instead would be undefined behaviour.
  const char *null = nullptr;
  long value = IntSentinel;
  double real = DoubleSentinel;
  unsigned long factor = FactorSentinel;
  double realFactor = DoubleSentinel;

  EXPECT_FALSE(parseSymbol(null));
  EXPECT_FALSE(parseInt(null, value));
  EXPECT_FALSE(parseDouble(null, real));
  EXPECT_FALSE(parseByteUnit(null, factor));
  EXPECT_FALSE(parseBitUnit(null, factor));
  EXPECT_FALSE(parseTimeUnit(null, realFactor));
  EXPECT_FALSE(parseBitRateUnit(null, realFactor));
  // The outputs are checked once, after all the calls. The byte and bit parsers share one factor,
  // and the time and bit-rate parsers the other, so a mismatch points to a pair. The successful
  // calls have to come later because they overwrite the sentinels.
  EXPECT_EQ(value, IntSentinel);
  EXPECT_EQ(real, DoubleSentinel);
  EXPECT_EQ(factor, FactorSentinel);
  EXPECT_EQ(realFactor, DoubleSentinel);

  // The C-string forms agree with the std::string forms otherwise.
  EXPECT_TRUE(parseSymbol("cpu0"));
  EXPECT_TRUE(parseInt("  -0x1F", value));
  EXPECT_EQ(value, -31);
  EXPECT_TRUE(parseByteUnit("", factor));
  EXPECT_EQ(factor, 1ul);
}

} // namespace
