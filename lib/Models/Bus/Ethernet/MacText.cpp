//===- MacText.cpp - MAC addresses written as text ------------------------===//
//
// A twelve-character text is one base-16 number as strtoull reads it, and
// the whole text must be consumed; so are the six groups of the seventeen-
// character form, each on its own. A minus sign is refused: strtoull would
// negate the number into one far beyond 48 bits.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/MacText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

constexpr size_t PlainLength = 12;
constexpr size_t SeparatedLength = 17;

} // namespace

bool readHexNumber(const char *Text, size_t Len, uint64_t &Value) {
  std::string digits(Text, Len);
  if (digits.empty() || digits.find('-') != std::string::npos)
    return false;
  char *end = nullptr;
  unsigned long long number = std::strtoull(digits.c_str(), &end, 16);
  if (end != digits.c_str() + digits.size())
    return false;
  Value = number;
  return true;
}

bool hasMacTextLength(const char *Text) {
  size_t len = Text ? std::strlen(Text) : 0;
  return len == PlainLength || len == SeparatedLength;
}

int64_t calculateMAC(const char *Text) {
  if (!hasMacTextLength(Text))
    return -1;
  uint64_t mac = 0;
  if (std::strlen(Text) == PlainLength)
    return readHexNumber(Text, PlainLength, mac) ? int64_t(mac) : -1;
  for (size_t group = 0; group < 6; ++group) {
    uint64_t byte = 0;
    if (!readHexNumber(Text + 3 * group, 2, byte))
      return -1;
    mac = (mac << 8) | byte;
  }
  return int64_t(mac);
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
