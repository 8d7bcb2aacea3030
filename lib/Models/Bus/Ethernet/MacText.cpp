//===- MacText.cpp - MAC addresses written as text ------------------------===//
//
// A twelve-character text is one base-16 number as strtoull reads it, and
// the whole text must be consumed; so are the six groups of the seventeen-
// character form, each on its own. A minus sign is refused: strtoull would
// negate the number into one far beyond 48 bits. A device's own address is
// read strictly, digit by digit.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/MacText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

constexpr size_t PlainLength = 12;
constexpr size_t SeparatedLength = 17;

bool hexPair(const char *Text, uint64_t &Byte) {
  uint64_t value = 0;
  for (int i = 0; i < 2; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(Text[i])))
      return false;
    int c = std::tolower(static_cast<unsigned char>(Text[i]));
    value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  Byte = value;
  return true;
}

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

const char *parseMacAddress(const char *Text, uint64_t &Mac) {
  size_t len = Text ? std::strlen(Text) : 0;
  if (len != PlainLength && len != SeparatedLength)
    return "MAC is not valid";
  size_t step = len == PlainLength ? 2 : 3;
  uint64_t mac = 0;
  for (size_t group = 0; group < 6; ++group) {
    uint64_t byte = 0;
    if (!hexPair(Text + group * step, byte))
      return "MAC contained non hex characters";
    mac = mac << 8 | byte;
  }
  Mac = mac;
  return nullptr;
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
