//===- Uuids.h - Uuids of the built-in simple types ---------------*- C++ -*-===//
//
// The first eight bytes are zero; the last eight spell the type's name in
// ASCII, right-aligned and padded with blanks on the left.
//
//===----------------------------------------------------------------------===//

#ifndef SMP2_SMP_PUBLICATION_UUIDS_H
#define SMP2_SMP_PUBLICATION_UUIDS_H

#include "Smp/SimpleTypes.h"

namespace Smp {
namespace Publication {

inline constexpr Uuid Uuid_Void = {0, 0, 0, {' ', ' ', ' ', ' ', 'V', 'o', 'i', 'd'}};
inline constexpr Uuid Uuid_Char8 = {0, 0, 0, {' ', ' ', ' ', 'C', 'h', 'a', 'r', '8'}};
inline constexpr Uuid Uuid_Bool = {0, 0, 0, {' ', ' ', ' ', ' ', 'B', 'o', 'o', 'l'}};
inline constexpr Uuid Uuid_Int8 = {0, 0, 0, {' ', ' ', ' ', ' ', 'I', 'n', 't', '8'}};
inline constexpr Uuid Uuid_UInt8 = {0, 0, 0, {' ', ' ', ' ', 'U', 'I', 'n', 't', '8'}};
inline constexpr Uuid Uuid_Int16 = {0, 0, 0, {' ', ' ', ' ', 'I', 'n', 't', '1', '6'}};
inline constexpr Uuid Uuid_UInt16 = {0, 0, 0, {' ', ' ', 'U', 'I', 'n', 't', '1', '6'}};
inline constexpr Uuid Uuid_Int32 = {0, 0, 0, {' ', ' ', ' ', 'I', 'n', 't', '3', '2'}};
inline constexpr Uuid Uuid_UInt32 = {0, 0, 0, {' ', ' ', 'U', 'I', 'n', 't', '3', '2'}};
inline constexpr Uuid Uuid_Int64 = {0, 0, 0, {' ', ' ', ' ', 'I', 'n', 't', '6', '4'}};
inline constexpr Uuid Uuid_UInt64 = {0, 0, 0, {' ', ' ', 'U', 'I', 'n', 't', '6', '4'}};
inline constexpr Uuid Uuid_Float32 = {0, 0, 0, {' ', 'F', 'l', 'o', 'a', 't', '3', '2'}};
inline constexpr Uuid Uuid_Float64 = {0, 0, 0, {' ', 'F', 'l', 'o', 'a', 't', '6', '4'}};
inline constexpr Uuid Uuid_Duration = {0, 0, 0, {'D', 'u', 'r', 'a', 't', 'i', 'o', 'n'}};
inline constexpr Uuid Uuid_DateTime = {0, 0, 0, {'D', 'a', 't', 'e', 'T', 'i', 'm', 'e'}};
inline constexpr Uuid Uuid_String8 = {0, 0, 0, {' ', 'S', 't', 'r', 'i', 'n', 'g', '8'}};

} // namespace Publication
} // namespace Smp

#endif
