//===- MacText.h - MAC addresses written as text ---------------*- C++ -*-===//
//
// Commands take MAC addresses as twelve hexadecimal digits ("0a1b2c3d4e5f")
// or as six two-digit groups with any one-character separator between them
// ("0a:1b:2c:3d:4e:5f", "0a-1b-2c-3d-4e-5f"). The separators are not
// examined. The first group becomes bits 47..40 of the address.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_MACTEXT_H
#define VORN_MODELS_BUS_ETHERNET_MACTEXT_H

#include <cstdint>

namespace vorn {
namespace bus {
namespace ethernet {

/// Whether the text has one of the two lengths an address text may have
/// (12 or 17 characters).
bool hasMacTextLength(const char *Text);

/// The address of a text of 12 or 17 characters, or -1 when a character
/// that should be a digit is not one (or the text has another length).
int64_t calculateMAC(const char *Text);

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
