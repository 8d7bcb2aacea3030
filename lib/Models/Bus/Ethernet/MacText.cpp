//===- MacText.cpp - MAC addresses written as text ------------------------===//
//
// A twelve-character text is one base-16 number as strtoull reads it, and
// the whole text must be consumed; so are the six groups of the seventeen-
// character form, each on its own. Signs and blanks that strtoull would
// accept are refused: every character of a group must be a digit.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/MacText.h"

#include <cctype>
#include <cstring>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

constexpr size_t PlainLength = 12;
constexpr size_t SeparatedLength = 17;

/// The value of \p Count hexadecimal digits, or -1 when one is not a digit.
int64_t hexDigits(const char *Text, size_t Count) {
  int64_t value = 0;
  for (size_t i = 0; i < Count; ++i) {
    unsigned char c = static_cast<unsigned char>(Text[i]);
    if (!std::isxdigit(c))
      return -1;
    int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

} // namespace

bool hasMacTextLength(const char *Text) {
  size_t len = Text ? std::strlen(Text) : 0;
  return len == PlainLength || len == SeparatedLength;
}

int64_t calculateMAC(const char *Text) {
  if (!hasMacTextLength(Text))
    return -1;
  if (std::strlen(Text) == PlainLength)
    return hexDigits(Text, PlainLength);
  int64_t mac = 0;
  for (size_t group = 0; group < 6; ++group) {
    int64_t byte = hexDigits(Text + 3 * group, 2);
    if (byte < 0)
      return -1;
    mac = (mac << 8) | byte;
  }
  return mac;
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
