//===- TablePrinter.h - Column-aligned text tables --------------*- C++ -*-===//
//
// Commands that list things collect their cells one by one, left to right
// and row by row, and render the whole table at the end, when the width of
// every column is known. The first `columns` cells are the header; the
// rendering is the header row, an underline row and the data rows. The
// printer prints nothing itself: the caller writes the rendered text to a
// stream.
//
//   vorn::utils::TablePrinter table(3, "   ", " : ", '-');
//   table.headerAlignments[0] = vorn::utils::TablePrinter::Right;
//   table.alignments[1] = vorn::utils::TablePrinter::Left;
//   table.alignments[2] = vorn::utils::TablePrinter::Left;
//   table << "Property" << "Type" << "Value";
//   table << "CPUIndex" << "uint32_t" << 0ull;
//   std::string text;
//   table >> text;
//
// Widths count bytes, not characters.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_TABLEPRINTER_H
#define VORN_SUPPORT_TABLEPRINTER_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace utils {

class VORN_API TablePrinter {
public:
  /// Radix values of cellBase and bases.
  enum Radix : int32_t { Binary = 1, Octal = 2, Decimal = 3, Hexadecimal = 4 };
  /// Alignment values; Default is left for headers, right for data cells.
  enum Alignment : int32_t { Default = 0, Left = 1, Right = 2 };

  /// Number of columns, at least 1.
  int32_t columns;
  /// Radix of the next number cell only; 0 means the column's radix.
  int32_t cellBase = 0;
  /// Set once the header row is complete.
  int32_t headerDone = 0;
  /// Index of the current cell in its row.
  int32_t column = 0;
  /// Index of the current data row.
  int32_t row = 0;
  /// Longest text in bytes of each column, header included.
  std::vector<uint32_t> widths;
  /// Radix of each column's number cells.
  std::vector<int32_t> bases;
  /// Alignment of each column's data cells.
  std::vector<int32_t> alignments;
  /// Alignment of each column's header.
  std::vector<uint32_t> headerAlignments;
  std::vector<std::string> headers;
  /// Character of the underline row.
  char underline;
  /// Data cells, each row `columns` strings.
  std::vector<std::vector<std::string>> rows;
  /// Between two columns of the header and underline rows.
  std::string headerSeparator;
  /// Between two columns of the data rows.
  std::string separator;

  /// An empty table; null separators count as empty texts.
  TablePrinter(int columns, const char *headerSeparator, const char *separator,
               char underline);

  /// Moves the text into the current cell (leaving \p text empty) and
  /// advances; returns the new column index before it wraps to 0.
  int addString(std::string &text);
  /// Leaves the current cell empty and advances. As the first cell of a
  /// data row it opens the row, so the cells after it land in that row.
  void incrementColumn();

  TablePrinter &operator<<(unsigned long long value);
  TablePrinter &operator<<(long long value);
  // The narrower integers would be ambiguous among the overloads above.
  TablePrinter &operator<<(int value) { return *this << (long long)value; }
  TablePrinter &operator<<(long value) { return *this << (long long)value; }
  TablePrinter &operator<<(unsigned value) {
    return *this << (unsigned long long)value;
  }
  TablePrinter &operator<<(unsigned long value) {
    return *this << (unsigned long long)value;
  }
  /// "true" or "false".
  TablePrinter &operator<<(bool value);
  /// General notation, six significant digits.
  TablePrinter &operator<<(double value);
  /// The text must not be null.
  TablePrinter &operator<<(const char *text);
  TablePrinter &operator<<(const std::string &text);
  /// As the output streams print the value.
  TablePrinter &operator<<(const vorn_Propval &value);
  /// "0x" and the address in 16 lowercase hexadecimal digits.
  TablePrinter &operator<<(const void *pointer);

  /// Renders the table into \p out, replacing its content. The printer is
  /// unchanged and can be rendered again.
  const TablePrinter &operator>>(std::string &out) const;

private:
  /// The radix of the next number cell.
  int32_t numberRadix() const;
  /// Adds a cell from a temporary text.
  TablePrinter &add(std::string text);
};

} // namespace utils
} // namespace vorn

#endif
