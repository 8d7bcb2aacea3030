//===- OutStreamTest.cpp - Formatting, colours and console printing -------===//

#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using vorn::OutStream;

namespace {

// Reached from a static initialiser of this file: the console streams must
// already work before main.
const bool ConsoleReadyAtLoad = vorn::outs().colorCapable &&
                                vorn::errs().colorCapable &&
                                &vorn::outs() != &vorn::errs();

/// Sets "no-color" for the lifetime of the object.
class NoColorScope {
public:
  // The cast yields a reference to the bool held by the option, so the old value is read and the
  // new one stored in place. Scopes may nest, since each one remembers the value it found.
  explicit NoColorScope(bool on) : Saved(static_cast<bool &>(vorn::NoColor)) {
    static_cast<bool &>(vorn::NoColor) = on;
  }
  // Scopes unwind in reverse order of construction. With a fixture scope of false and a local
  // scope of true, the local one puts false back first and the fixture then restores the value
  // from before the test.
  ~NoColorScope() { static_cast<bool &>(vorn::NoColor) = Saved; }

private:
  bool Saved;
};

/// Puts the one-shot settings of a console stream back, so that a failing
/// test does not leak them into the next one.
void resetConsole(OutStream &os) {
  // Precision is left as it is here: it is not used up by an item, so a test that changes it on a
  // console stream has to restore it itself.
  os.width = 0;
  os.fill = ' ';
  os.base = OutStream::Decimal;
  os.hideBasePrefix = 0;
  os.prefix = OutStream::None;
}

// The stream is new for each call, so settings that a case leaves pending, such as a width after a
// null text, end with that case and cannot alter the next one.
std::string format(const std::function<void(OutStream &)> &write) {
  vorn::SStream os;
  write(os);
  return os.str();
}

// Each row sets public fields of a fresh stream, writes one or more items and gives the complete
// output. Rows that write a second item show whether the first one used up the settings: 255 twice
// after one hexadecimal setting gives the second number in decimal.
TEST(OutStreamFormat, Items) {
  using OS = OutStream;
  // A const integer with a constant initialiser can be read inside the lambdas without a capture.
  // The rows cast it to unsigned long long, so the overload does not depend on which type uint64_t
  // names.
  const uint64_t u64max = std::numeric_limits<uint64_t>::max();
  // Decimal prefixes move the point and keep the digits: 1536 with Kilo has weight 3 and prints
  // "1.536 k", and 5 prints "0.005 k". Binary prefixes shift and drop the rest: 1536 >> 10 is 1,
  // and the largest 64-bit value >> 60 is 15. Zebi has weight 70, more than a 64-bit shift allows,
  // so the expected result is a plain 0. In hexadecimal the digits stay unscaled while the unit
  // name is still added.
  struct Case {
    // Used as the trace text of the row, so it should stay unique enough to find the row in a
    // failure report.
    const char *name;
    // Width counts digits, not sign, radix mark or unit: -255 in hexadecimal with width 4 and fill
    // '0' gives "-0x00ff". For text it counts characters, so "ab" with width 6 gets four fills. A
    // null text, a char and a real number do not use the width up; it waits for the next item that
    // does.
    std::function<void(OS &)> write;
    // Compared whole, trailing blanks included: an integer with the prefix Unit prints "7 ", the
    // separator followed by an empty unit name. Reals default to two decimals, and their text is
    // cut at 31 characters, which is why 1e40 loses its last digits and its point.
    std::string expected;
  } cases[] = {
      // Integers and unit prefixes.
      {"auto decimal 1536", [](OS &o) { o.prefix = OS::AutoDecimal; o << 1536; }, "1.536 k"},
      {"auto binary 1536", [](OS &o) { o.prefix = OS::AutoBinary; o << 1536; }, "1 Ki"},
      {"explicit kilo", [](OS &o) { o.prefix = OS::Kilo; o << 1536; }, "1.536 k"},
      {"auto binary 0", [](OS &o) { o.prefix = OS::AutoBinary; o << 0; }, "0 "},
      {"auto binary 1023", [](OS &o) { o.prefix = OS::AutoBinary; o << 1023; }, "1023 "},
      {"auto binary 1024", [](OS &o) { o.prefix = OS::AutoBinary; o << 1024; }, "1 Ki"},
      {"auto binary 2^60", [](OS &o) { o.prefix = OS::AutoBinary; o << (1ULL << 60); }, "1 Ei"},
      {"auto binary max", [](OS &o) { o.prefix = OS::AutoBinary; o << (unsigned long long)u64max; }, "15 Ei"},
      {"auto decimal 9", [](OS &o) { o.prefix = OS::AutoDecimal; o << 9; }, "9 "},
      {"auto decimal 10", [](OS &o) { o.prefix = OS::AutoDecimal; o << 10; }, "1.0 da"},
      {"auto decimal 999", [](OS &o) { o.prefix = OS::AutoDecimal; o << 999; }, "9.99 h"},
      {"auto decimal 1000", [](OS &o) { o.prefix = OS::AutoDecimal; o << 1000; }, "1.000 k"},
      {"auto decimal 1e15", [](OS &o) { o.prefix = OS::AutoDecimal; o << 1000000000000000ULL; }, "1.000000000000000 P"},
      {"auto decimal max", [](OS &o) { o.prefix = OS::AutoDecimal; o << (unsigned long long)u64max; }, "18.446744073709551615 E"},
      {"negative decimal", [](OS &o) { o << -42; }, "-42"},
      {"int64 min", [](OS &o) { o << std::numeric_limits<long long>::min(); }, "-9223372036854775808"},
      {"negative auto decimal", [](OS &o) { o.prefix = OS::AutoDecimal; o << -1536; }, "-1.536 k"},
      {"unsigned bits of negative", [](OS &o) { o.writeInt(-1, false); }, "18446744073709551615"},
      {"explicit unit", [](OS &o) { o.prefix = OS::Unit; o << 7; }, "7 "},
      {"prefix below unity", [](OS &o) { o.prefix = OS::Milli; o << 5; }, "5. m"},
      {"prefix larger than number", [](OS &o) { o.prefix = OS::Kilo; o << 5; }, "0.005 k"},
      {"zebi cannot overshift", [](OS &o) { o.prefix = OS::Zebi; o << (unsigned long long)u64max; }, "0 Zi"},
      {"hex keeps unscaled digits", [](OS &o) { o.base = OS::Hexadecimal; o.prefix = OS::AutoBinary; o << 2048; }, "0x800 Ki"},
      // Radix, width and fill.
      {"negative hex padded", [](OS &o) { o.base = OS::Hexadecimal; o.width = 4; o.fill = '0'; o << -255; }, "-0x00ff"},
      {"hex padded then reset", [](OS &o) { o.base = OS::Hexadecimal; o.width = 8; o.fill = '0'; o << 255 << 255; }, "0x000000ff255"},
      {"binary", [](OS &o) { o.base = OS::Binary; o << 5; }, "0b101"},
      {"octal", [](OS &o) { o.base = OS::Octal; o << 8; }, "0o10"},
      {"hidden radix prefix is one-shot", [](OS &o) { o.base = OS::Hexadecimal; o.hideBasePrefix = 1; o << 255; o.base = OS::Hexadecimal; o << 255; }, "ff0xff"},
      {"unknown base writes no digits", [](OS &o) { o.base = OS::Base(7); o << 42 << 42; }, "42"},
      {"width counts digits only", [](OS &o) { o.width = 6; o.prefix = OS::AutoDecimal; o << 1536; }, "  1.536 k"},
      {"prefix is one-shot", [](OS &o) { o.prefix = OS::Kilo; o << 1536 << 1536; }, "1.536 k1536"},
      {"text padding is one-shot", [](OS &o) { o.width = 6; o.fill = '*'; o << "ab" << "cd"; }, "****abcd"},
      {"longer text is not cut", [](OS &o) { o.width = 2; o << "abcd"; }, "abcd"},
      {"string padding", [](OS &o) { o.width = 4; o << std::string("ab"); }, "  ab"},
      {"null text keeps width", [](OS &o) { o.width = 4; o << (const char *)nullptr << "x"; }, "   x"},
      {"char keeps width", [](OS &o) { o.width = 3; o << 'a' << "b"; }, "a  b"},
      // Real numbers.
      {"real 5 auto", [](OS &o) { o.prefix = OS::AutoDecimal; o << 5.0; }, "5.00"},
      {"real 15 auto", [](OS &o) { o.prefix = OS::AutoDecimal; o << 15.0; }, "1.50 da"},
      {"real 0.5 auto", [](OS &o) { o.prefix = OS::AutoDecimal; o << 0.5; }, "5.00 d"},
      {"real -0.5 auto", [](OS &o) { o.prefix = OS::AutoDecimal; o << -0.5; }, "-5.00 d"},
      {"real 1e-30 auto", [](OS &o) { o.prefix = OS::AutoDecimal; o << 1e-30; }, "0.00 y"},
      {"real 2e21 auto", [](OS &o) { o.prefix = OS::AutoDecimal; o << 2e21; }, "2.00 Z"},
      {"real micro", [](OS &o) { o.prefix = OS::AutoDecimal; o << 2e-6; }, "2.00 \xCE\xBC"},
      {"real explicit unit", [](OS &o) { o.prefix = OS::Unit; o << 2.5; }, "2.50 "},
      {"real prefix is one-shot", [](OS &o) { o.prefix = OS::Kilo; o << 1500.0 << 1500.0; }, "1.50 k1500.00"},
      {"nan keeps prefix", [](OS &o) { o.prefix = OS::AutoDecimal; o << std::nan("") << 1536; }, "nan1.536 k"},
      {"zero", [](OS &o) { o << 0.0; }, "0.0"},
      {"negative zero", [](OS &o) { o << -0.0; }, "-0.0"},
      {"infinity", [](OS &o) { o << HUGE_VAL; }, "INF"},
      {"negative infinity", [](OS &o) { o << -HUGE_VAL; }, "-INF"},
      {"real leaves width", [](OS &o) { o.width = 5; o.fill = '-'; o << 1.5 << "x"; }, "1.50----x"},
      {"precision persists", [](OS &o) { o.precision = 3; o << 1.23456 << 2.0; }, "1.2352.000"},
      {"scientific default", [](OS &o) { o.notation = OS::Scientific; o << 1234.5; }, "1.234500e+03"},
      {"scientific precision", [](OS &o) { o.notation = OS::Scientific; o.precision = 2; o << 1234.5; }, "1.23e+03"},
      {"real cut at 31", [](OS &o) { o << 1e40; }, "1000000000000000030378602842700"},
  };
  // The checks do not stop at the first mismatch, so one run reports every row that fails.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format(c.write), c.expected);
  }
}

// Sets the five one-shot fields to values other than their defaults, so that a field the integer
// writer forgets to reset cannot pass unnoticed.
TEST(OutStreamFormat, StateAfterItems) {
  vorn::SStream os;
  os.base = OutStream::Hexadecimal;
  os.width = 9;
  os.fill = '0';
  os.hideBasePrefix = 1;
  os.prefix = OutStream::Kilo;
  // One integer has to return all five fields to their defaults, even those that had no visible
  // effect on its text.
  os << 1;
  EXPECT_EQ(os.base, OutStream::Decimal);
  EXPECT_EQ(os.width, 0);
  EXPECT_EQ(os.fill, ' ');
  EXPECT_EQ(os.hideBasePrefix, 0);
  EXPECT_EQ(os.prefix, OutStream::None);

  // A special real leaves every pending setting for the next item.
  os.width = 4;
  // The same stream is used again on purpose: its fields are at their defaults now, so whatever is
  // found after the next item was set here.
  os.prefix = OutStream::Kilo;
  // Infinity is written as a fixed text without padding or unit, so width and prefix must still be
  // there for the item that follows.
  os << -HUGE_VAL;
  EXPECT_EQ(os.width, 4);
  EXPECT_EQ(os.prefix, OutStream::Kilo);
}

// Checks the helpers behind the prefixes by themselves, mostly at the first and last prefix of a
// range, where a change in the order of the enumerators would show.
TEST(OutStreamPrefix, Functions) {
  using OS = OutStream;
  // None and Unit share the factor 1. They differ in the output, where Unit still adds the
  // separating blank.
  EXPECT_EQ(vorn::getMetricPower(OS::None), 1.0);
  EXPECT_EQ(vorn::getMetricPower(OS::Unit), 1.0);
  EXPECT_EQ(vorn::getMetricPower(OS::Yocto), 1e-24);
  EXPECT_EQ(vorn::getMetricPower(OS::Kilo), 1e3);
  EXPECT_EQ(vorn::getMetricPower(OS::Yotta), 1e24);
  // 0.0 is the answer for a prefix without a metric power, binary and automatic ones alike. A
  // caller that divides by the result has to rule these out first.
  EXPECT_EQ(vorn::getMetricPower(OS::Kibi), 0.0);
  EXPECT_EQ(vorn::getMetricPower(OS::AutoDecimal), 0.0);

  // The weight is the number of decimal places the point moves, so Deca gives 1 and Mega 6.
  EXPECT_EQ(vorn::getDecimalWeight(OS::Deca), 1u);
  EXPECT_EQ(vorn::getDecimalWeight(OS::Mega), 6u);
  EXPECT_EQ(vorn::getDecimalWeight(OS::Yotta), 24u);
  // Prefixes below one have weight 0, in agreement with the row where 5 with Milli prints "5. m",
  // with no digit after the point.
  EXPECT_EQ(vorn::getDecimalWeight(OS::Milli), 0u);
  EXPECT_EQ(vorn::getDecimalWeight(OS::Kibi), 0u);

  EXPECT_TRUE(vorn::isDecimalPrefix(OS::Yocto));
  EXPECT_TRUE(vorn::isDecimalPrefix(OS::Yotta));
  // Unit is not counted as a decimal prefix although it has a metric power of 1.
  EXPECT_FALSE(vorn::isDecimalPrefix(OS::Unit));
  EXPECT_FALSE(vorn::isDecimalPrefix(OS::Kibi));
  EXPECT_TRUE(vorn::isBinaryPrefix(OS::Kibi));
  EXPECT_TRUE(vorn::isBinaryPrefix(OS::Zebi));
  EXPECT_FALSE(vorn::isBinaryPrefix(OS::Yotta));
  // The automatic choice is not itself a binary prefix; it has to be resolved by getPrefix before
  // a weight is asked for.
  EXPECT_FALSE(vorn::isBinaryPrefix(OS::AutoBinary));

  // Ten bits for each step: Kibi is the first with 10, Zebi the seventh with 70. Prefixes that are
  // not binary give 0.
  EXPECT_EQ(vorn::getBinaryWeight(OS::Kibi), 10u);
  EXPECT_EQ(vorn::getBinaryWeight(OS::Zebi), 70u);
  EXPECT_EQ(vorn::getBinaryWeight(OS::Kilo), 0u);

  // The suffix UL selects the integer version and a literal such as 5.0 the real one. Both 1000
  // and 1024 are below 1536, so the two automatic modes settle on Kilo and Kibi.
  EXPECT_EQ(vorn::getPrefix(1536UL, OS::AutoDecimal), OS::Kilo);
  EXPECT_EQ(vorn::getPrefix(1536UL, OS::AutoBinary), OS::Kibi);
  // An explicit prefix is returned as given, whether or not it suits the size of the number.
  EXPECT_EQ(vorn::getPrefix(5UL, OS::Mega), OS::Mega);
  // A real between 1 and 10 gets None rather than Unit, which is why 5.0 prints as "5.00" without
  // the trailing blank that the integer 9 has.
  EXPECT_EQ(vorn::getPrefix(5.0, OS::AutoDecimal), OS::None);
  EXPECT_EQ(vorn::getPrefix(1e-3, OS::AutoDecimal), OS::Milli);
  // Values beyond the largest prefix stay at Yotta instead of running off the end of the table.
  EXPECT_EQ(vorn::getPrefix(1e30, OS::AutoDecimal), OS::Yotta);
  // Reals have no binary scaling: the automatic binary mode comes back unresolved.
  EXPECT_EQ(vorn::getPrefix(1536.0, OS::AutoBinary), OS::AutoBinary);

  EXPECT_STREQ(vorn::PrefixNames[OS::Micro], "\xCE\xBC");
  EXPECT_STREQ(vorn::PrefixNames[OS::Zebi], "Zi");
  EXPECT_STREQ(vorn::PrefixNames[29], "Yi");
  EXPECT_STREQ(vorn::BasePrefix[OS::Decimal], "");
  EXPECT_STREQ(vorn::BasePrefix[OS::Hexadecimal], "0x");
}

//===----------------------------------------------------------------------===//
// Colours
//===----------------------------------------------------------------------===//

struct ColorCase {
  // Names the case in the trace of the three tests that share this table.
  const char *name;
  // Run once by each of those tests against a different kind of stream, so it must not keep state
  // between calls.
  std::function<void(OutStream &)> write;
  std::string coloured; ///< gate open
  // An empty text here means that the whole output is not compared, only that it holds no escape
  // byte. The padded colour case needs this, because it writes "x" even when no sequence is
  // written.
  std::string plain;    ///< gate shut
};

// Padding differs between tags and bare colours. A tag pads by its visible letters: width 8 less
// the 5 of "error" leaves three dots, placed before the sequence. A colour change on its own pads
// by the bytes of the sequence: width 7 less the 5 bytes of "\33[31m" leaves two.
const ColorCase ColorCases[] = {
    {"error", [](OutStream &o) { o.error() << "x"; }, "\33[31merror\33[0m: x", "error: x"},
    {"warn", [](OutStream &o) { o.warn() << "x"; }, "\33[33mwarning\33[0m: x", "warning: x"},
    {"info", [](OutStream &o) { o.info() << "x"; }, "\33[32minfo\33[0m: x", "info: x"},
    {"notice", [](OutStream &o) { o.notice() << "x"; }, "\33[34mnotice\33[0m: x", "notice: x"},
    {"padded tag", [](OutStream &o) { o.width = 8; o.fill = '.'; o.error() << "x"; }, "...\33[31merror\33[0m: x", "...error: x"},
    {"bold blue", [](OutStream &o) { o.changeColor(OutStream::Blue, true); }, "\33[1m\33[34m", ""},
    {"yellow", [](OutStream &o) { o.changeColor(OutStream::Yellow, false); }, "\33[33m", ""},
    {"unknown colour", [](OutStream &o) { o.changeColor(OutStream::Color(8), false); }, "", ""},
    {"padded colour", [](OutStream &o) { o.width = 7; o.fill = '.'; o.changeColor(OutStream::Red, false) << "x"; }, "..\33[31mx", ""},
    {"style bold", [](OutStream &o) { o.changeStyle(OutStream::Bold); }, "\33[1m", ""},
    {"style normal", [](OutStream &o) { o.changeStyle(OutStream::Normal); }, "\33[0m", ""},
    {"style reset", [](OutStream &o) { o.changeStyle(OutStream::Reset); }, "\33[0m", ""},
    {"unknown style", [](OutStream &o) { o.changeStyle(OutStream::Style(3)); }, "", ""},
    {"reset colour", [](OutStream &o) { o.resetColor(); }, "\33[0m", ""},
};

class OutStreamColor : public ::testing::Test {
protected:
  // Opens the gate for each test whatever the command line or an earlier test chose. The fixture
  // object is built anew for every test, and its destruction restores the setting.
  NoColorScope Colours{false};
};

TEST_F(OutStreamColor, CapableStream) {
  for (const ColorCase &c : ColorCases) {
    SCOPED_TRACE(c.name);
    std::ostringstream text;
    {
      // The string sink is no terminal, so the second argument is what permits colour. The inner
      // block ends the stream before the text is read, so the result does not depend on when the
      // stream passes its bytes on.
      vorn::OSStream os(text, true);
      c.write(os);
    }
    EXPECT_EQ(text.str(), c.coloured);
  }
}

TEST_F(OutStreamColor, NoColorShutsGate) {
  // Overrides the open gate of the fixture for this test. The stream below is still created as
  // capable, so the setting alone must hold the sequences back.
  NoColorScope off(true);
  for (const ColorCase &c : ColorCases) {
    SCOPED_TRACE(c.name);
    std::ostringstream text;
    {
      vorn::OSStream os(text, true);
      c.write(os);
    }
    // A shut gate writes no sequence; a pending width may stay for the
    // next item, so only the tag cases are compared whole.
    EXPECT_EQ(text.str().find('\33'), std::string::npos) << text.str();
    if (!c.plain.empty()) {
      EXPECT_EQ(text.str(), c.plain);
    }
  }
}

// The gate is open here, so the missing sequences are due to the streams not being capable and not
// to the setting.
TEST_F(OutStreamColor, FileAndStringStreamsNeverColour) {
  for (const ColorCase &c : ColorCases) {
    SCOPED_TRACE(c.name);
    vorn::SStream os;
    EXPECT_FALSE(os.colorCapable);
    c.write(os);
    EXPECT_EQ(os.str().find('\33'), std::string::npos) << os.str();
    if (!c.plain.empty()) {
      EXPECT_EQ(os.str(), c.plain);
    }
  }

  // HOME has to be set and writable: a null result from getenv must not reach the string
  // constructor.
  std::string path = std::string(std::getenv("HOME")) + "/colours.txt";
  {
    // The block closes the file before it is read back.
    vorn::FStream os(path);
    ASSERT_TRUE(os.isOpen());
    EXPECT_FALSE(os.colorCapable);
    // Three calls that would each write a sequence on a capable stream: the colour change, the tag
    // and the reset after it. The file must end up with the tag and the text alone.
    os.changeColor(OutStream::Red, true).warn() << "w";
    os.resetColor();
  }
  std::ifstream in(path);
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string content((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "warning: w");
}

// The tag functions record their colour in the member even on a stream that cannot show it.
TEST_F(OutStreamColor, TagSetsColorMember) {
  vorn::SStream os;
  os.warn();
  EXPECT_EQ(os.color, OutStream::Yellow);
  os.notice();
  EXPECT_EQ(os.color, OutStream::Blue);
  // A colour change does not touch the member, so it keeps the Blue of the last tag and must not
  // be taken for the colour now in force.
  os.changeColor(OutStream::Cyan, false);
  EXPECT_EQ(os.color, OutStream::Blue);
}

//===----------------------------------------------------------------------===//
// Sinks and console streams
//===----------------------------------------------------------------------===//

TEST(OutStreamSinks, FileStream) {
  std::string path = std::string(std::getenv("HOME")) + "/out.txt";
  {
    // Longer than the text written next, so that leftovers would show if the file were opened
    // without being emptied.
    std::ofstream old(path);
    old << "old content that must go";
  }
  {
    vorn::FStream os(path);
    ASSERT_TRUE(os.isOpen());
    os << "value " << 42 << '\n';
  }
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "value 42\n");

  // The parent directory does not exist and is not created, so opening fails. Writing and flushing
  // must then be harmless, as callers may print without asking isOpen first.
  vorn::FStream missing(std::string(std::getenv("HOME")) + "/no/such/dir/f");
  EXPECT_FALSE(missing.isOpen());
  missing << "dropped" << 1 << 2.0;
  missing.flush();
}

// The writers of reports and documents share the file stream: it takes
// only regular files, and a write that fails on the way shows at close.
TEST(OutStreamSinks, FileStreamRefusesWhatIsNotAFileAndReportsLostWrites) {
  // The device exists and could be opened for writing, so the refusal comes from its type. The
  // reason is kept in failure(), and close() reports the failed open as well.
  vorn::FStream device("/dev/null");
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(device.failure(), "'/dev/null' is not a regular file");
  EXPECT_FALSE(device.close());

  std::string path = std::string(std::getenv("HOME")) + "/big.txt";
  // Crossing the file size limit raises this signal, whose default action ends the process. When
  // it is ignored, the write fails with EFBIG instead, which is the error the stream has to
  // report.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  // A copy with just the soft limit lowered: the hard limit stays, so the process may raise the
  // soft one again afterwards.
  struct rlimit limit = old;
  limit.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  vorn::FStream big(path);
  ASSERT_TRUE(big.isOpen());
  // 65536 bytes against a limit of 4096, so the loss happens whether the stream writes at once or
  // holds bytes back until it is closed.
  big << std::string(64 * 1024, 'x');
  // The result is stored and checked after the limit is lifted, since a failure message sent to a
  // file would fall under the same limit.
  bool closed = big.close();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(closed);
  EXPECT_EQ(big.failure(), "'" + path + "': File too large");
}

TEST(OutStreamSinks, ConsoleStreams) {
  // Computed before main ran; a test body could not observe that moment itself.
  EXPECT_TRUE(ConsoleReadyAtLoad);
  // Repeated calls must return the same object, otherwise a width or colour set through one call
  // would be lost to the next.
  EXPECT_EQ(&vorn::outs(), &vorn::outs());
  EXPECT_EQ(&vorn::errs(), &vorn::errs());
  EXPECT_EQ(vorn::outs().prefix, OutStream::None);
  EXPECT_EQ(vorn::outs().base, OutStream::Decimal);
}

//===----------------------------------------------------------------------===//
// C entry points
//===----------------------------------------------------------------------===//

class PrintEntryPoints : public ::testing::Test {
protected:
  // The print functions write through these two streams and obey a pending width, so a setting
  // left by another test would change the captured text.
  void SetUp() override {
    resetConsole(vorn::outs());
    resetConsole(vorn::errs());
  }
  void TearDown() override { SetUp(); }
};

TEST_F(PrintEntryPoints, DiagnosticLocations) {
  // The expected texts are plain, so the tags must come without sequences.
  NoColorScope off(true);
  struct Case {
    bool isError;
    const char *file;
    // Zero stands for unknown. Without a line the column is dropped too, so 0 and 3 print "s.vs:
    // ", and without a file the whole location goes, even with 12 and 3 given.
    unsigned line, column;
    const char *expected;
  } cases[] = {
      {false, "s.vs", 12, 3, "warning: s.vs:12:3: msg 7\n"},
      {false, "s.vs", 12, 0, "warning: s.vs:12: msg 7\n"},
      {false, "s.vs", 0, 3, "warning: s.vs: msg 7\n"},
      {false, nullptr, 12, 3, "warning: msg 7\n"},
      {true, "s.vs", 12, 3, "error: s.vs:12:3: msg 7\n"},
      {true, "s.vs", 12, 0, "error: s.vs:12: msg 7\n"},
      {true, "s.vs", 0, 0, "error: s.vs: msg 7\n"},
      {true, nullptr, 0, 0, "error: msg 7\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    ::testing::internal::CaptureStderr();
    int count = c.isError
                    ? vorn_printDiagnosticError(c.file, c.line, c.column,
                                                "msg %d\n", 7)
                    : vorn_printDiagnosticWarning(c.file, c.line, c.column,
                                                  "msg %d\n", 7);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    // "msg 7\n" has 6 characters. Tag and location are not counted, so the result is the same for
    // every row.
    EXPECT_EQ(count, 6);
  }
}

TEST_F(PrintEntryPoints, DiagnosticInColour) {
  // Colour appears although standard error is captured at the time, so it depends on the setting
  // and not on where the output goes.
  NoColorScope on(false);
  ::testing::internal::CaptureStderr();
  vorn_printDiagnosticWarning("s.vs", 12, 3, "%s\n", "msg");
  vorn_printDiagnosticError(nullptr, 0, 0, "%s\n", "bad");
  // Just the word of the tag is coloured; the reset comes before the colon, and location and
  // message stay plain.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\33[33mwarning\33[0m: s.vs:12:3: msg\n"
            "\33[31merror\33[0m: bad\n");
}

TEST_F(PrintEntryPoints, TruncatesAt1023ButCountsAll) {
  NoColorScope off(true);
  const std::string longText(2000, 'x');

  ::testing::internal::CaptureStderr();
  // The result is the length of the full text, as with snprintf, so a caller can tell that
  // something was cut by comparing it with 1023.
  EXPECT_EQ(vorn_printerr("%s", longText.c_str()), 2000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(1023, 'x'));

  ::testing::internal::CaptureStderr();
  // The limit applies to the message alone: tag and location come in front of it and take nothing
  // from the 1023 characters.
  EXPECT_EQ(vorn_printDiagnosticError("f", 1, 2, "%s", longText.c_str()),
            2000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error: f:1:2: " + std::string(1023, 'x'));

  // Exactly 1023 characters fit.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_printwarn("%s", longText.substr(0, 1023).c_str()), 1023);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(1023, 'x'));
}

TEST_F(PrintEntryPoints, PlainPrintsPadToPendingWidth) {
  // A pending width of 6 applies to the formatted text as one item: "42" gets four dots in front.
  vorn::outs().width = 6;
  vorn::outs().fill = '.';
  ::testing::internal::CaptureStdout();
  // The padding is not part of the count: six characters appear, but the result is 2.
  EXPECT_EQ(vorn_printf("%d", 42), 2);
  // The first print used the width up, so this text is unpadded; its 6 letters and blanks plus the
  // newline make 7.
  EXPECT_EQ(vorn_printf("%s\n", "no tag"), 7);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "....42no tag\n");
  EXPECT_EQ(vorn::outs().width, 0);
  EXPECT_EQ(vorn::outs().fill, ' ');

  // With the gate open, the bare "w1e2" proves that these two functions add neither tag nor
  // colour, unlike the diagnostic ones.
  NoColorScope on(false);
  ::testing::internal::CaptureStderr();
  vorn_printwarn("w%d", 1);
  vorn_printerr("e%d", 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "w1e2");
}

TEST_F(PrintEntryPoints, NullFormatPrintsNothing) {
  const char *none = nullptr;
  // Through a pointer: the compiler checks no format it cannot see.
  int (*print)(const char *, ...) = vorn_printerr;
  ::testing::internal::CaptureStderr();
  // A null format must be caught before formatting starts; the result is 0, as for an empty text.
  EXPECT_EQ(print(none), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
