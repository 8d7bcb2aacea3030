//===- Uuid.cpp - Text form, parsing and hashing of Uuids -----------------===//

#include "Smp2Runtime/Uuid.h"

#include "vorn/Support/OutStream.h"

#include <iomanip>
#include <iostream>

namespace Smp {

// Turns Uuids into text and back and hashes them for use as map keys. Both stream operators write
// 36 characters, hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by dashes, and parseUuid
// reads digits from those same positions. UuidHash works on the bytes in memory, not on the text.
std::ostream &operator<<(std::ostream &stream, const Uuid &uuid) {
  std::ios_base::fmtflags flags = stream.flags();
  char fill = stream.fill();
  std::streamsize width = stream.width();
  stream.setf(std::ios_base::hex, std::ios_base::basefield);
  stream.fill('0');
  // A width lasts for one item only, so it is set again before each number and does not pad the
  // dashes.
  stream << std::setw(8) << uuid.Data1 << '-' << std::setw(4) << uuid.Data2
         << '-' << std::setw(4) << uuid.Data3 << '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2)
      stream << '-';
    // Without the conversion to unsigned, a byte would be written as a character.
    stream << std::setw(2) << unsigned(uuid.Data4[i]);
  }
  stream.flags(flags);
  stream.fill(fill);
  stream.width(width);
  return stream;
}

static void writeHex(vorn::OutStream &stream, uint64_t value, int digits) {
  stream.base = vorn::OutStream::Hexadecimal;
  stream.hideBasePrefix = 1;
  stream.width = digits;
  stream.fill = '0';
  stream << static_cast<unsigned long long>(value);
}

vorn::OutStream &operator<<(vorn::OutStream &stream, const Uuid &uuid) {
  writeHex(stream, uuid.Data1, 8);
  stream << '-';
  writeHex(stream, uuid.Data2, 4);
  stream << '-';
  writeHex(stream, uuid.Data3, 4);
  stream << '-';
  for (int i = 0; i < 8; ++i) {
    // Splits the eight bytes into groups of two and six, that is 4 and 12 digits.
    if (i == 2)
      stream << '-';
    writeHex(stream, uuid.Data4[i], 2);
  }
  return stream;
}

} // namespace Smp

namespace vorn {
namespace smp2 {

static int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  // Folds lower case to upper, so 'c' and 'C' both give 12.
  char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (upper >= 'A' && upper <= 'F')
    return upper - 'A' + 10;
  return -1;
}

static bool readHex(std::string_view text, size_t at, size_t digits,
                    uint64_t &value) {
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    int digit = hexDigit(text[at + i]);
    if (digit < 0)
      return false;
    // "1f" gives 1, then 1 * 16 + 15 = 31. The caller must ensure that the digits lie within the
    // text.
    value = value * 16 + unsigned(digit);
  }
  return true;
}

std::optional<Smp::Uuid> parseUuid(std::string_view text) {
  // Must come first: readHex does not check bounds, and the last read ends exactly at 34 + 2 = 36.
  if (text.size() != 36) {
    std::cerr << "bad length, length = " << text.size() << " '" << text
              << "'" << std::endl;
    return std::nullopt;
  }
  Smp::Uuid uuid{};
  uint64_t value;
  if (!readHex(text, 0, 8, value)) {
    std::cerr << "bad first value" << std::endl;
    return std::nullopt;
  }
  uuid.Data1 = uint32_t(value);
  // Index 9 skips the eight digits and the separator at 8.
  if (!readHex(text, 9, 4, value)) {
    std::cerr << "bad second value" << std::endl;
    return std::nullopt;
  }
  uuid.Data2 = uint16_t(value);
  if (!readHex(text, 14, 4, value)) {
    std::cerr << "bad third value" << std::endl;
    return std::nullopt;
  }
  uuid.Data3 = uint16_t(value);
  // The step from 21 to 24 passes over the separator at 23.
  static const size_t byteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!readHex(text, byteAt[i], 2, value)) {
      std::cerr << "bad fourth value(1)" << std::endl;
      return std::nullopt;
    }
    uuid.Data4[i] = uint8_t(value);
  }
  return uuid;
}

size_t UuidHash::operator()(const Smp::Uuid &uuid) const {
  // FNV-1a over the sixteen bytes.
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&uuid);
  uint64_t hash = 14695981039346656037ull;
  // Equal Uuids must hash alike, so the struct may have no padding, whose bytes would be hashed
  // too.
  for (size_t i = 0; i < sizeof(Smp::Uuid); ++i) {
    hash ^= bytes[i];
    // Overflow wraps modulo 2^64, as the algorithm requires.
    hash *= 1099511628211ull;
  }
  return size_t(hash);
}

} // namespace smp2
} // namespace vorn
