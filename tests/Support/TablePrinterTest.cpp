//===- TablePrinterTest.cpp - Column-aligned text tables ------------------===//

#include "vorn/Support/TablePrinter.h"

#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using vorn::utils::TablePrinter;

namespace {

// Checks TablePrinter by comparing whole rendered tables byte for byte and by reading its public
// state, such as rows, widths and column. Cells are streamed in one after another: the first ones,
// one per column, become the headers, and later ones fill the data rows from left to right. render
// starts from a string with old content, so output that was appended instead of replacing it would
// break the comparisons, and cell picks out a single converted value.
std::string render(const TablePrinter &table) {
  std::string text = "left over";
  table >> text;
  return text;
}

/// The one data cell of a one-column table whose column has \p radix.
template <class T> std::string cell(T value, int32_t radix) {
  TablePrinter table(1, "", "", '-');
  // The radix has to be set before the value is streamed, because a row stores the finished text
  // and not the number.
  table.bases[0] = radix;
  table << "h" << value;
  return table.rows.at(0).at(0);
}

} // namespace

// Headers and data cells are aligned separately, and the two separators differ: the first stands
// between headers and underlines, the second between data cells. "Frequency" makes the first
// column 9 wide, so "Property" gets one space in front.
TEST(TablePrinterTest, PropertyListingRendersExactly) {
  TablePrinter table(3, "   ", " : ", '-');
  table.headerAlignments[0] = TablePrinter::Right;
  table.alignments[0] = TablePrinter::Right;
  table.alignments[1] = TablePrinter::Left;
  table.alignments[2] = TablePrinter::Left;
  table << "Property"
        << "Type"
        << "Value";
  table << "CPUIndex"
        << "uint32_t" << 0ull;
  table << "Name"
        << "string"
        << "\"cpu0\"";
  table << "Frequency"
        << "uint64_t" << 50000000ull;

  const std::string expected = " Property   Type       Value\n"
                               "---------   --------   -----\n"
                               " CPUIndex : uint32_t : 0\n"
                               "     Name : string   : \"cpu0\"\n"
                               "Frequency : uint64_t : 50000000\n";
  EXPECT_EQ(render(table), expected);
  // Rendering leaves the printer as it was.
  EXPECT_EQ(render(table), expected);
}

// With no data rows the widths come from the headers alone.
TEST(TablePrinterTest, HeaderOnlyTableEndsAfterTheUnderline) {
  TablePrinter table(2, " | ", " : ", '=');
  table << "Name"
        << "Kind";
  EXPECT_EQ(render(table), "Name | Kind\n"
                           "==== | ====\n");
}

TEST(TablePrinterTest, DefaultAlignmentAndWideCells) {
  TablePrinter table(2, "  ", "  ", '-');
  table << "n"
        << "Value";
  table << 7ull << "x";
  table << 1234ull << "much longer";
  // Data cells are right-aligned by default; a wide cell widens its column,
  // but a last left-aligned header is neither padded nor underlined past its
  // own length.
  EXPECT_EQ(render(table), "n     Value\n"
                           "----  -----\n"
                           "   7            x\n"
                           "1234  much longer\n");
}

// A left-aligned cell in the last column is written without padding, so "long|x" ends at the x
// although "wider" makes the column 5 wide.
TEST(TablePrinterTest, LastLeftAlignedColumnHasNoTrailingPad) {
  TablePrinter table(2, " ", "|", '-');
  table.alignments[0] = TablePrinter::Left;
  table.alignments[1] = TablePrinter::Left;
  table << "a"
        << "b";
  table << "long"
        << "x";
  table << "s"
        << "wider";
  EXPECT_EQ(render(table), "a    b\n"
                           "---- -\n"
                           "long|x\n"
                           "s   |wider\n");
}

// The opposite of a left-aligned last header: "v" is padded to the 4 bytes of "wide" and the
// underline covers the full width.
TEST(TablePrinterTest, RightAlignedLastHeaderIsPaddedAndFullyUnderlined) {
  TablePrinter table(2, " ", " ", '-');
  table.headerAlignments[1] = TablePrinter::Right;
  table << "k"
        << "v";
  table << "a"
        << "wide";
  EXPECT_EQ(render(table), "k    v\n"
                           "- ----\n"
                           "a wide\n");
}

TEST(TablePrinterTest, NumberCellsByRadix) {
  struct Case {
    const char *What;
    std::string Text;
    std::string Expected;
  };
  // Signed binary is the shortest two's complement form including its sign bit: 5 is 0 then 101,
  // and -2 is 1 then 0. Unsigned binary puts one more zero in front of that, so 5 gives 0b00101
  // and 0 gives 0b00. Octal and hexadecimal show a negative number as its 64-bit pattern, which
  // for -1 takes 22 octal digits (one 1 and 21 sevens).
  const std::vector<Case> cases = {
      {"unsigned 5 binary", cell(5ull, TablePrinter::Binary), "0b00101"},
      {"unsigned 0 binary", cell(0ull, TablePrinter::Binary), "0b00"},
      {"unsigned max binary", cell(~0ull, TablePrinter::Binary),
       "0b00" + std::string(64, '1')},
      {"signed 5 binary", cell(5ll, TablePrinter::Binary), "0b0101"},
      {"signed -2 binary", cell(-2ll, TablePrinter::Binary), "0b10"},
      {"signed -1 binary", cell(-1ll, TablePrinter::Binary), "0b1"},
      {"signed 0 binary", cell(0ll, TablePrinter::Binary), "0b0"},
      {"signed min binary", cell((long long)INT64_MIN, TablePrinter::Binary),
       "0b1" + std::string(63, '0')},
      {"signed max binary", cell((long long)INT64_MAX, TablePrinter::Binary),
       "0b0" + std::string(63, '1')},
      {"unsigned octal", cell(8ull, TablePrinter::Octal), "0o10"},
      {"signed -1 octal", cell(-1ll, TablePrinter::Octal),
       "0o1777777777777777777777"},
      {"unsigned decimal", cell(18446744073709551615ull, TablePrinter::Decimal),
       "18446744073709551615"},
      {"signed decimal", cell(-42ll, TablePrinter::Decimal), "-42"},
      {"unsigned hex", cell(0xBEEFull, TablePrinter::Hexadecimal), "0xbeef"},
      {"zero hex", cell(0ull, TablePrinter::Hexadecimal), "0x0"},
      {"signed -1 hex", cell(-1ll, TablePrinter::Hexadecimal),
       "0xffffffffffffffff"},
      {"int goes signed", cell(-2, TablePrinter::Binary), "0b10"},
      {"unsigned int goes unsigned", cell(5u, TablePrinter::Binary), "0b00101"},
  };
  for (const Case &c : cases) {
    // Names the case in a failure message; the loop goes on, so one run reports every case that
    // differs.
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Text, c.Expected);
  }
}

// The column is 7 wide because of 0b00101, so 0b10 gets three spaces in front, while the
// left-aligned last header keeps its own 4-byte underline.
TEST(TablePrinterTest, BinaryColumnRendersAligned) {
  TablePrinter table(2, " ", " ", '-');
  table.bases[1] = TablePrinter::Binary;
  table << "n"
        << "bits";
  table << "u5" << 5ull;
  table << "s-2" << -2ll;
  EXPECT_EQ(render(table), "n   bits\n"
                           "--- ----\n"
                           " u5 0b00101\n"
                           "s-2    0b10\n");
}

// cellBase overrides the column's radix once: the first 255 comes out as 0xff and the second is
// decimal again.
TEST(TablePrinterTest, CellBaseAppliesToTheNextNumberOnly) {
  TablePrinter table(1, "", "", '-');
  table << "h";
  table.cellBase = TablePrinter::Hexadecimal;
  table << 255ull << 255ull;
  table.cellBase = TablePrinter::Binary;
  table << "text";
  table << -2ll;
  // Stops the test here if rows are missing, since the lines below index them directly. Row 2
  // holds the text cell, so the number after it is row 3.
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(table.rows[0][0], "0xff");
  EXPECT_EQ(table.rows[1][0], "255");
  // A text cell uses up the one-shot radix too.
  EXPECT_EQ(table.rows[3][0], "-2");
}

TEST(TablePrinterTest, OtherCellKinds) {
  TablePrinter table(1, "", "", '-');
  table << "h";
  // Reals print with six significant digits, as a stream does by default.
  table << true << false << 3.14159265 << 1e20 << 0.5;
  // Pointers are padded to 16 hexadecimal digits, the null pointer included.
  table << reinterpret_cast<const void *>(uintptr_t(0x1234));
  table << static_cast<const void *>(nullptr);
  table << std::string("copied");
  std::vector<std::string> got;
  for (const auto &r : table.rows)
    got.push_back(r[0]);
  EXPECT_EQ(got, (std::vector<std::string>{"true", "false", "3.14159", "1e+20",
                                           "0.5", "0x0000000000001234",
                                           "0x0000000000000000", "copied"}));
}

// The result is the column count after the cell, before it wraps: the second call returns 2
// although column is already back at 0 and the header row is complete.
TEST(TablePrinterTest, AddStringMovesAndReportsTheColumn) {
  TablePrinter table(2, "", "", '-');
  std::string text = "first";
  EXPECT_EQ(table.addString(text), 1);
  EXPECT_TRUE(text.empty());
  text = "second";
  EXPECT_EQ(table.addString(text), 2);
  EXPECT_EQ(table.column, 0);
  EXPECT_EQ(table.headerDone, 1);
  EXPECT_EQ(table.headers, (std::vector<std::string>{"first", "second"}));
}

// Each of the two characters takes two bytes, so the width is 4 and the header is padded to match,
// even though a terminal shows only two characters.
TEST(TablePrinterTest, WidthsCountBytes) {
  TablePrinter table(2, "|", "|", '-');
  table << "a"
        << "b";
  table << "\xc3\xa9\xc3\xa9"
        << "x"; // two characters, four bytes
  EXPECT_EQ(table.widths[0], 4u);
  EXPECT_EQ(render(table), "a   |b\n"
                           "----|-\n"
                           "\xc3\xa9\xc3\xa9|x\n");
}

// Skipping moves on and leaves an empty cell. After "z" the row is full, so the next skip has to
// open a new row itself, which leaves its first cell empty.
TEST(TablePrinterTest, SkippedCellsStayEmpty) {
  TablePrinter table(3, " ", "|", '-');
  table << "a"
        << "b"
        << "c";
  table << "x";
  table.incrementColumn(); // in the middle of a row
  table << "z";
  table.incrementColumn(); // as the first cell: the row is opened
  table << "q"
        << "r";
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[1], (std::vector<std::string>{"", "q", "r"}));
  EXPECT_EQ(render(table), "a b c\n"
                           "- - -\n"
                           "x| |z\n"
                           " |q|r\n");
}

// The first skip completes the row of "x"; the other two open and complete a row with no text at
// all, which makes 2 rows. The empty last cells still get one space because data cells are
// right-aligned by default.
TEST(TablePrinterTest, SkippedLastCellClosesTheRow) {
  TablePrinter table(2, " ", "|", '-');
  table << "a"
        << "b";
  table << "x";
  table.incrementColumn();
  table.incrementColumn();
  table.incrementColumn();
  EXPECT_EQ(table.row, 2);
  EXPECT_EQ(render(table), "a b\n"
                           "- -\n"
                           "x| \n"
                           " | \n");
}

TEST(TablePrinterTest, PropertyValueCellsAsTheStreamsPrintThem) {
  vorn_Propval number = vorn_unsignedPropval(voTY_U32, 7);
  vorn_Propval text{};
  text.Typ = voTY_String;
  text.String = "abc";
  // Value-initialised, so its kind is zero, which prints as unknown. At 11 bytes that text sets
  // the width to which the other cells are padded.
  vorn_Propval nothing{};

  TablePrinter table(2, " ", " ", '-');
  table << "n"
        << "v";
  table << "u32" << number;
  table << "str" << text;
  table << "bad" << nothing;
  EXPECT_EQ(render(table), "n   v\n"
                           "--- -\n"
                           "u32           7\n"
                           "str       \"abc\"\n"
                           "bad <<unknown>>\n");
  // The cell holds the stream's text with no padding of its own.
  for (const vorn_Propval *value : {&number, &text, &nothing}) {
    vorn::SStream stream;
    stream << *value;
    TablePrinter one(1, "", "", '-');
    one << "h" << *value;
    EXPECT_EQ(one.rows.at(0).at(0), stream.str());
  }
}

TEST(TablePrinterDeathTest, RadixOutsideOneToFourStops) {
  // The values just outside the range on either side, and a negative one. EXPECT_DEATH runs its
  // statement in a child process, so the loop carries on, and the unsigned and signed conversions
  // are both tried.
  for (int32_t radix : {0, 5, -1}) {
    SCOPED_TRACE(radix);
    EXPECT_DEATH(cell(1ull, radix), "table radix must be 1 to 4");
    EXPECT_DEATH(cell(1ll, radix), "table radix must be 1 to 4");
  }
}

TEST(TablePrinterDeathTest, NullTextStops) {
  TablePrinter table(1, "", "", '-');
  // The cast selects the text overload. A null void pointer is a valid cell and prints as zeros,
  // but a null text has to stop the program.
  EXPECT_DEATH(table << static_cast<const char *>(nullptr),
               "a table cell needs a text");
}
