//===- Uuid.cpp - Order, equality and text form of Uuids ------------------===//
//
// The order compares the 32-bit number as a number, then the six bytes of
// the three 16-bit numbers as they lie in memory and then the last six
// bytes, each as unsigned bytes: a strict total order for the registry's
// map. The text form writes the 16-bit numbers as numbers.
//
//===----------------------------------------------------------------------===//

#include "Smp/Uuid.h"

#include <cctype>
#include <cstring>
#include <iomanip>
#include <ostream>

namespace Smp {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

/// Reads \p digits hexadecimal digits at \p text into \p out.
bool readHex(const char *text, unsigned digits, uint64_t &out) {
  out = 0;
  for (unsigned i = 0; i < digits; ++i) {
    int d = hexDigit(text[i]);
    if (d < 0)
      return false;
    out = out << 4 | unsigned(d);
  }
  return true;
}

} // namespace

Uuid::Uuid(const char *text) {
  if (!text || std::strlen(text) != 36 || text[8] != '-' || text[13] != '-' ||
      text[18] != '-' || text[23] != '-')
    return;
  Uuid parsed;
  uint64_t v;
  if (!readHex(text, 8, v))
    return;
  parsed.Data1 = UInt32(v);
  for (unsigned i = 0; i < 3; ++i) {
    if (!readHex(text + 9 + 5 * i, 4, v))
      return;
    parsed.Data2[i] = UInt16(v);
  }
  for (unsigned i = 0; i < 6; ++i) {
    if (!readHex(text + 24 + 2 * i, 2, v))
      return;
    parsed.Data3[i] = UInt8(v);
  }
  *this = parsed;
}

bool Uuid::operator==(const Uuid &other) const {
  return Data1 == other.Data1 &&
         std::memcmp(Data2, other.Data2, sizeof Data2) == 0 &&
         std::memcmp(Data3, other.Data3, sizeof Data3) == 0;
}

bool Uuid::operator!=(const Uuid &other) const { return !(*this == other); }

bool Uuid::operator<(const Uuid &other) const {
  if (Data1 != other.Data1)
    return Data1 < other.Data1;
  if (int c = std::memcmp(Data2, other.Data2, sizeof Data2))
    return c < 0;
  return std::memcmp(Data3, other.Data3, sizeof Data3) < 0;
}

std::ostream &operator<<(std::ostream &stream, const Uuid &uuid) {
  std::ios_base::fmtflags flags = stream.flags();
  char fill = stream.fill();
  std::streamsize width = stream.width();
  stream << std::hex << std::setfill('0');
  stream.width(8);
  stream << uuid.Data1;
  for (UInt16 part : uuid.Data2) {
    stream << '-';
    stream.width(4);
    stream << part;
  }
  stream << '-';
  for (unsigned i = 0; i < 6; ++i) {
    stream.width(2);
    stream << unsigned(uuid.Data3[i]);
  }
  stream.flags(flags);
  stream.fill(fill);
  stream.width(width);
  return stream;
}

} // namespace Smp
