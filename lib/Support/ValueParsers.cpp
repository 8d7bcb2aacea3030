//===- ValueParsers.cpp - Integers, reals and symbol names ----------------===//
//
// A std::string is parsed over its whole length rather than as a C string:
// an embedded NUL character is junk like any other, so "12\0x" never reads
// as 12. Character classes are tested by hand because the <cctype>
// functions follow the locale and take no plain char.
//
// parseInt accumulates in 64 bits and refuses a number that does not fit
// there instead of wrapping it, since a wrapped size or address handed to a
// model would be silently wrong. A number that fits in 64 bits keeps its bit
// pattern when it is too big for a long, so register-sized hexadecimal
// masks such as 0xffffffffffffffff still go through.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/ValueParsers.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace vorn {

static_assert(sizeof(long) == 8, "parseInt hands back 64-bit values");

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }


bool isSymbol(std::string_view text) {
  if (text.empty() || !(isAsciiLetter(text[0]) || text[0] == '_'))
    return false;
  for (std::string_view::size_type i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-'))
      return false;
  }
  return true;
}

bool readInt(std::string_view text, long &value) {
  const char *p = text.data();
  const char *const end = p + text.size();

  while (p != end && (*p == ' ' || *p == '\t'))
    ++p;
  if (p == end)
    return false;

  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }

  // A lone "0" is decimal zero; "0" before anything but a radix letter is
  // the C octal prefix, so "017" is 15 and "08" is an error.
  unsigned radix = 10;
  if (end - p >= 2 && p[0] == '0') {
    switch (p[1]) {
    case 'b':
    case 'B':
      radix = 2;
      p += 2;
      break;
    case 'o':
    case 'O':
      radix = 8;
      p += 2;
      break;
    case 'x':
    case 'X':
      radix = 16;
      p += 2;
      break;
    default:
      radix = 8;
      p += 1;
      break;
    }
  }

  // Separators only follow digits: "_1" and "0x_1" are not numbers.
  if (p == end || hexDigitValue(*p) < 0)
    return false;

  const uint64_t max = std::numeric_limits<uint64_t>::max();
  uint64_t magnitude = 0;
  for (; p != end; ++p) {
    if (*p == '_')
      continue;
    int digit = hexDigitValue(*p);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix)
      return false;
    if (magnitude > (max - static_cast<uint64_t>(digit)) / radix)
      return false;
    magnitude = magnitude * radix + static_cast<uint64_t>(digit);
  }

  // The most negative long is the furthest a minus sign can reach; beyond
  // it negation would wrap into a positive number.
  if (negative && magnitude > (uint64_t(1) << 63))
    return false;
  value = static_cast<long>(negative ? uint64_t(0) - magnitude : magnitude);
  return true;
}

/// \p begin is NUL-terminated at \p length, and maybe also before it.
bool readDouble(const char *begin, std::size_t length, double &value) {
  char *stop = nullptr;
  int savedErrno = errno;
  errno = 0;
  double number = std::strtod(begin, &stop);
  bool outOfRange = errno == ERANGE;
  errno = savedErrno;

  if (stop == begin || outOfRange)
    return false;
  value = number;
  return stop == begin + length;
}

} // namespace

bool parseSymbol(const std::string &text) { return isSymbol(text); }

bool parseSymbol(const char *text) { return text && isSymbol(text); }

bool parseInt(const std::string &text, long &value) {
  return readInt(text, value);
}

bool parseInt(const char *text, long &value) {
  return text && readInt(text, value);
}

bool parseDouble(const std::string &text, double &value) {
  return readDouble(text.c_str(), text.size(), value);
}

bool parseDouble(const char *text, double &value) {
  return text && readDouble(text, std::strlen(text), value);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace vorn
