//===- MacText.h - MAC addresses written as text ---------------*- C++ -*-===//
//
// Commands take MAC addresses as twelve hexadecimal digits ("0a1b2c3d4e5f")
// or as six two-digit groups with any one-character separator between them
// ("0a:1b:2c:3d:4e:5f", "0a-1b-2c-3d-4e-5f"). The separators are not
// examined. The first group becomes bits 47..40 of the address. Bus objects
// read digits as the C library reads base-16 numbers; a device's own address
// is read strictly.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_MACTEXT_H
#define VORN_MODELS_BUS_ETHERNET_MACTEXT_H

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace bus {
namespace ethernet {

/// Reads \p Len characters of \p Text as one base-16 number as strtoull
/// does (blanks, a plus sign and "0x" before the digits are accepted); false
/// unless every character is consumed, or when the text holds a minus sign.
bool readHexNumber(const char *Text, size_t Len, uint64_t &Value);

/// Whether the text has one of the two lengths an address text may have
/// (12 or 17 characters).
bool hasMacTextLength(const char *Text);

/// The address of a text of 12 or 17 characters, or -1 when a character
/// that should be a digit is not one (or the text has another length).
int64_t calculateMAC(const char *Text);

/// Reads a device address text strictly: twelve hexadecimal digits, or six
/// two-digit groups with any separators (17 characters). Null with the
/// address in \p Mac, else the failure text.
const char *parseMacAddress(const char *Text, uint64_t &Mac);

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
