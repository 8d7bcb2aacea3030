//===- Uuids.cpp - Uuids of the built-in types ----------------------------===//
//
// A primitive type's Uuid is zero in its first eight bytes and holds the
// type's name in ASCII, right-aligned and padded with blanks, in its last
// eight.
//
//===----------------------------------------------------------------------===//

#include "Smp/Uuids.h"

namespace Smp {
namespace Uuids {

namespace {

constexpr unsigned hexDigit(char c) {
  return c >= 'a' ? unsigned(c - 'a' + 10) : unsigned(c - '0');
}

constexpr uint64_t hexNumber(const char *text, unsigned digits) {
  uint64_t value = 0;
  for (unsigned i = 0; i < digits; ++i)
    value = value << 4 | hexDigit(text[i]);
  return value;
}

// The text form read at compile time: the constants need no initialisation
// at run time, so every copy of them holds their value from the start.
constexpr Uuid fromText(const char (&t)[37]) {
  return Uuid(UInt32(hexNumber(t, 8)), UInt16(hexNumber(t + 9, 4)),
              UInt16(hexNumber(t + 14, 4)), UInt16(hexNumber(t + 19, 4)),
              UInt8(hexNumber(t + 24, 2)), UInt8(hexNumber(t + 26, 2)),
              UInt8(hexNumber(t + 28, 2)), UInt8(hexNumber(t + 30, 2)),
              UInt8(hexNumber(t + 32, 2)), UInt8(hexNumber(t + 34, 2)));
}

} // namespace

constexpr Uuid Uuid_Void = fromText("00000000-0000-0000-2020-2020566f6964");
constexpr Uuid Uuid_Char8 = fromText("00000000-0000-0000-2020-204368617238");
constexpr Uuid Uuid_Bool = fromText("00000000-0000-0000-2020-2020426f6f6c");
constexpr Uuid Uuid_Int8 = fromText("00000000-0000-0000-2020-2020496e7438");
constexpr Uuid Uuid_UInt8 = fromText("00000000-0000-0000-2020-2055496e7438");
constexpr Uuid Uuid_Int16 = fromText("00000000-0000-0000-2020-20496e743136");
constexpr Uuid Uuid_UInt16 = fromText("00000000-0000-0000-2020-55496e743136");
constexpr Uuid Uuid_Int32 = fromText("00000000-0000-0000-2020-20496e743332");
constexpr Uuid Uuid_UInt32 = fromText("00000000-0000-0000-2020-55496e743332");
constexpr Uuid Uuid_Int64 = fromText("00000000-0000-0000-2020-20496e743634");
constexpr Uuid Uuid_UInt64 = fromText("00000000-0000-0000-2020-55496e743634");
constexpr Uuid Uuid_Float32 = fromText("00000000-0000-0000-2046-6c6f61743332");
constexpr Uuid Uuid_Float64 = fromText("00000000-0000-0000-2046-6c6f61743634");
constexpr Uuid Uuid_Duration = fromText("00000000-0000-0000-4475-726174696f6e");
constexpr Uuid Uuid_DateTime = fromText("00000000-0000-0000-4461-746554696d65");
constexpr Uuid Uuid_String8 = fromText("00000000-0000-0000-2053-7472696e6738");
constexpr Uuid Uuid_PrimitiveTypeKind =
    fromText("d55b0e31-e618-11dc-ab64-bf8df6d7b83a");
constexpr Uuid Uuid_EventId = fromText("d54589a4-e618-11dc-ab64-bf8df6d7b83a");
constexpr Uuid Uuid_LogMessageKind =
    fromText("d543404f-e618-11dc-ab64-bf8df6d7b83a");
constexpr Uuid Uuid_TimeKind = fromText("d54589a6-e618-11dc-ab64-bf8df6d7b83a");
constexpr Uuid Uuid_ViewKind = fromText("d579e033-e618-11dc-ab64-bf8df6d7b83a");
constexpr Uuid Uuid_ParameterDirectionKind =
    fromText("1b3641ad-f0f0-11dc-b3ae-77a8f1ab4ab6");
constexpr Uuid Uuid_ComponentStateKind =
    fromText("d55d57c7-e618-11dc-ab64-bf8df6d7b83a");
constexpr Uuid Uuid_AccessKind =
    fromText("e7d5e125-eb8a-11dc-8642-c38618fe0a20");
constexpr Uuid Uuid_SimulatorStateKind =
    fromText("d56483dc-e618-11dc-ab64-bf8df6d7b83a");

} // namespace Uuids
} // namespace Smp
