//===- Uuid.h - Identifier of types and factories ---------------*- C++ -*-===//
//
// Sixteen bytes: a 32-bit number, three 16-bit numbers and six bytes. The
// order compares the 32-bit number as a number and the rest byte by byte,
// which is the key order of the type registry. The text form is 36
// lower-case hexadecimal characters in groups 8-4-4-4-12.
//
//===----------------------------------------------------------------------===//

#ifndef SMPECSS_SMP_UUID_H
#define SMPECSS_SMP_UUID_H

#include "Smp/Export.h"
#include "Smp/PrimitiveTypes.h"

#include <iosfwd>

namespace Smp {

struct SMP_EXPORT Uuid {
  UInt32 Data1 = 0;
  UInt16 Data2[3] = {0, 0, 0};
  UInt8 Data3[6] = {0, 0, 0, 0, 0, 0};

  constexpr Uuid() = default;
  constexpr Uuid(UInt32 d1, UInt16 d2a, UInt16 d2b, UInt16 d2c, UInt8 b0,
                 UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5)
      : Data1(d1), Data2{d2a, d2b, d2c}, Data3{b0, b1, b2, b3, b4, b5} {}
  /// Reads the text form; a text that is not one gives the zero Uuid.
  explicit Uuid(const char *text);

  bool operator==(const Uuid &other) const;
  bool operator!=(const Uuid &other) const;
  bool operator<(const Uuid &other) const;
};

/// Writes the text form; the stream's flags, fill and width are kept.
SMP_EXPORT std::ostream &operator<<(std::ostream &stream, const Uuid &uuid);

} // namespace Smp

#endif
