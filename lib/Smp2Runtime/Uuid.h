//===- Uuid.h - Text form, parsing and hashing of Uuids ---------*- C++ -*-===//
//
// The text form is 36 characters: the 32-bit number as 8 hexadecimal
// digits, the two 16-bit numbers as 4 each, then the first two bytes and
// the last six bytes, groups joined by "-", most significant digit first.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_UUID_H
#define VORN_SMP2RUNTIME_UUID_H

#include "Smp/SimpleTypes.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

namespace vorn {
class OutStream;
}

namespace Smp {
/// Writes the text form; the stream's flags, fill and width stay as they
/// were (upper case, when set, shows in the letters).
SMP2_API std::ostream &operator<<(std::ostream &stream, const Uuid &uuid);
/// Writes the text form in lower case.
SMP2_API vorn::OutStream &operator<<(vorn::OutStream &stream,
                                     const Uuid &uuid);
} // namespace Smp

namespace vorn {
namespace smp2 {

/// The Uuid of a valid text; else empty, after one line on the standard
/// error stream naming the first group that is wrong.
SMP2_API std::optional<Smp::Uuid> parseUuid(std::string_view text);

/// Hashes all sixteen bytes.
struct UuidHash {
  size_t operator()(const Smp::Uuid &uuid) const;
};

} // namespace smp2
} // namespace vorn

#endif
