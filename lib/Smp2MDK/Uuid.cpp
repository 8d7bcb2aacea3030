//===- Uuid.cpp - Uuid made from its text form ----------------------------===//

#include "Smp/Mdk/Uuid.h"

namespace Smp {
namespace Mdk {

// Builds a Uuid from its 36-character text, groups of 8, 4, 4, 4 and 12 digits. hexValue and
// hexNumber report a bad digit as -1, and the constructor parses into locals and stores them last,
// so a text it refuses leaves the value all zero.
static int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The value of the \p digits hexadecimal digits at \p text, or -1.
static int64_t hexNumber(const char *text, int digits) {
  // Eight digits reach 0xFFFFFFFF, which 64 bits keep apart from -1.
  int64_t number = 0;
  for (int i = 0; i < digits; ++i) {
    int digit = hexValue(text[i]);
    if (digit < 0)
      return -1;
    number = number * 16 + digit;
  }
  return number;
}

Uuid::Uuid() : Smp::Uuid{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}} {}

Uuid::Uuid(const char *text) : Uuid() {
  if (!text || std::strlen(text) != 36)
    return;
  int64_t first = hexNumber(text, 8);
  int64_t second = hexNumber(text + 9, 4);
  int64_t third = hexNumber(text + 14, 4);
  if (first < 0 || second < 0 || third < 0)
    return;
  // Start of each digit pair in the last two groups, stepping over positions 18 and 23.
  static const int byteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) {
    int64_t byte = hexNumber(text + byteAt[i], 2);
    if (byte < 0)
      return;
    bytes[i] = static_cast<uint8_t>(byte);
  }
  Data1 = static_cast<uint32_t>(first);
  Data2 = static_cast<uint16_t>(second);
  Data3 = static_cast<uint16_t>(third);
  std::memcpy(Data4, bytes, 8);
}

} // namespace Mdk
} // namespace Smp
