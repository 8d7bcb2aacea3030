//===- TablePrinter.cpp - Column-aligned text tables ----------------------===//
//
// Cells are kept as finished text and only measured when they are added;
// all padding happens at rendering time, so a late, wide cell still lines up
// the whole column above it.
//
// Binary cells show their sign: an unsigned value always carries two
// leading zeros, a signed value the shortest two's-complement form with one
// sign bit, so that 0b0101 (5) and 0b10 (-2) cannot be mistaken for one
// another.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/TablePrinter.h"

#include "vorn/Assert.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace vorn {
namespace utils {

namespace {

/// Leading zero bits of a 64-bit value; 64 for zero.
unsigned leadingZeros(uint64_t value) {
  return value ? unsigned(__builtin_clzll(value)) : 64u;
}

/// Bit \p position of \p value, positions above 63 being 0.
char bitAt(uint64_t value, unsigned position) {
  return position < 64 && ((value >> position) & 1u) ? '1' : '0';
}

/// "0b" and the bits from \p top down to bit 0.
std::string binaryDigits(uint64_t value, unsigned top) {
  std::string text = "0b";
  for (unsigned position = top + 1; position-- > 0;)
    text += bitAt(value, position);
  return text;
}

std::string formatted(const char *format, uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string unsignedText(uint64_t value, int32_t radix) {
  switch (radix) {
  case TablePrinter::Binary:
    // Bit length + 1 down to 0: two leading zeros, "00" for zero.
    return binaryDigits(value, (64u - leadingZeros(value)) + 1u);
  case TablePrinter::Octal:
    return formatted("0o%" PRIo64, value);
  case TablePrinter::Decimal:
    return formatted("%" PRIu64, value);
  case TablePrinter::Hexadecimal:
    return formatted("0x%" PRIx64, value);
  }
  VORN_UNREACHABLE("table radix must be 1 to 4");
}

std::string signedText(int64_t value, int32_t radix) {
  uint64_t bits = uint64_t(value);
  switch (radix) {
  case TablePrinter::Binary: {
    unsigned zeros = std::max(leadingZeros(bits), leadingZeros(~bits));
    // 64 - zeros is the index of the sign bit; -1 and 0 give one digit.
    return binaryDigits(bits, zeros == 64 ? 0u : 64u - zeros);
  }
  case TablePrinter::Octal:
  case TablePrinter::Hexadecimal:
    // The 64-bit pattern, as the unsigned form writes it.
    return unsignedText(bits, radix);
  case TablePrinter::Decimal: {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
  }
  }
  VORN_UNREACHABLE("table radix must be 1 to 4");
}

void appendPadding(std::string &out, size_t length, uint32_t width) {
  if (length < width)
    out.append(width - length, ' ');
}

} // namespace

TablePrinter::TablePrinter(int columns, const char *headerSeparator,
                           const char *separator, char underline)
    : columns(columns), underline(underline),
      headerSeparator(headerSeparator ? headerSeparator : ""),
      separator(separator ? separator : "") {
  VORN_ASSERT(columns >= 1, "a table needs at least one column");
  widths.assign(size_t(columns), 0);
  bases.assign(size_t(columns), Decimal);
  alignments.assign(size_t(columns), Default);
  headerAlignments.assign(size_t(columns), Default);
  headers.assign(size_t(columns), std::string());
}

int TablePrinter::addString(std::string &text) {
  size_t length = text.size();
  if (!headerDone) {
    headers[size_t(column)] = std::move(text);
  } else {
    if (column == 0)
      rows.emplace_back(size_t(columns));
    rows[size_t(row)][size_t(column)] = std::move(text);
  }
  text.clear();
  widths[size_t(column)] =
      std::max<uint32_t>(widths[size_t(column)], uint32_t(length));

  int next = ++column;
  if (column == columns) {
    column = 0;
    if (!headerDone)
      headerDone = 1;
    else
      ++row;
  }
  cellBase = 0;
  return next;
}

void TablePrinter::incrementColumn() {
  // Rows are opened by their first cell; an empty first cell must open its
  // row too, or the next cell would be stored in a row that does not exist.
  if (headerDone && column == 0)
    rows.emplace_back(size_t(columns));
  if (++column == columns) {
    column = 0;
    if (!headerDone)
      headerDone = 1;
    else
      ++row;
  }
}

int32_t TablePrinter::numberRadix() const {
  return cellBase ? cellBase : bases[size_t(column)];
}

TablePrinter &TablePrinter::add(std::string text) {
  addString(text);
  return *this;
}

TablePrinter &TablePrinter::operator<<(unsigned long long value) {
  return add(unsignedText(uint64_t(value), numberRadix()));
}

TablePrinter &TablePrinter::operator<<(long long value) {
  return add(signedText(int64_t(value), numberRadix()));
}

TablePrinter &TablePrinter::operator<<(bool value) {
  return add(value ? "true" : "false");
}

TablePrinter &TablePrinter::operator<<(double value) {
  // The standard streams' default: general notation, six digits.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return add(buffer);
}

TablePrinter &TablePrinter::operator<<(const char *text) {
  VORN_ASSERT(text, "a table cell needs a text");
  return add(text);
}

TablePrinter &TablePrinter::operator<<(const std::string &text) {
  return add(text);
}

TablePrinter &TablePrinter::operator<<(const vorn_Propval &value) {
  SStream stream;
  stream << value;
  return add(stream.str());
}

TablePrinter &TablePrinter::operator<<(const void *pointer) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%016" PRIxPTR,
                reinterpret_cast<uintptr_t>(pointer));
  return add(buffer);
}

const TablePrinter &TablePrinter::operator>>(std::string &out) const {
  out.clear();
  size_t last = size_t(columns) - 1;

  for (size_t i = 0; i <= last; ++i) {
    if (i)
      out += headerSeparator;
    bool right = headerAlignments[i] == Right;
    const std::string &text = headers[i];
    if (right)
      appendPadding(out, text.size(), widths[i]);
    out += text;
    if (!right && i != last)
      appendPadding(out, text.size(), widths[i]);
  }
  out += '\n';

  for (size_t i = 0; i <= last; ++i) {
    if (i)
      out += headerSeparator;
    // A last, left-aligned header is not padded, so its underline follows
    // the header rather than the column.
    size_t count = i == last && headerAlignments[i] != Right
                       ? headers[i].size()
                       : size_t(widths[i]);
    out.append(count, underline);
  }
  out += '\n';

  for (const std::vector<std::string> &cells : rows) {
    for (size_t i = 0; i <= last; ++i) {
      if (i)
        out += separator;
      const std::string &text = cells[i];
      if (alignments[i] == Left) {
        out += text;
        if (i != last)
          appendPadding(out, text.size(), widths[i]);
      } else {
        appendPadding(out, text.size(), widths[i]);
        out += text;
      }
    }
    out += '\n';
  }
  return *this;
}

} // namespace utils
} // namespace vorn
