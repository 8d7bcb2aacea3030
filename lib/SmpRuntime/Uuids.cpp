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

const Uuid Uuid_Void("00000000-0000-0000-2020-2020566f6964");
const Uuid Uuid_Char8("00000000-0000-0000-2020-204368617238");
const Uuid Uuid_Bool("00000000-0000-0000-2020-2020426f6f6c");
const Uuid Uuid_Int8("00000000-0000-0000-2020-2020496e7438");
const Uuid Uuid_UInt8("00000000-0000-0000-2020-2055496e7438");
const Uuid Uuid_Int16("00000000-0000-0000-2020-20496e743136");
const Uuid Uuid_UInt16("00000000-0000-0000-2020-55496e743136");
const Uuid Uuid_Int32("00000000-0000-0000-2020-20496e743332");
const Uuid Uuid_UInt32("00000000-0000-0000-2020-55496e743332");
const Uuid Uuid_Int64("00000000-0000-0000-2020-20496e743634");
const Uuid Uuid_UInt64("00000000-0000-0000-2020-55496e743634");
const Uuid Uuid_Float32("00000000-0000-0000-2046-6c6f61743332");
const Uuid Uuid_Float64("00000000-0000-0000-2046-6c6f61743634");
const Uuid Uuid_Duration("00000000-0000-0000-4475-726174696f6e");
const Uuid Uuid_DateTime("00000000-0000-0000-4461-746554696d65");
const Uuid Uuid_String8("00000000-0000-0000-2053-7472696e6738");
const Uuid Uuid_PrimitiveTypeKind("d55b0e31-e618-11dc-ab64-bf8df6d7b83a");
const Uuid Uuid_EventId("d54589a4-e618-11dc-ab64-bf8df6d7b83a");
const Uuid Uuid_LogMessageKind("d543404f-e618-11dc-ab64-bf8df6d7b83a");
const Uuid Uuid_TimeKind("d54589a6-e618-11dc-ab64-bf8df6d7b83a");
const Uuid Uuid_ViewKind("d579e033-e618-11dc-ab64-bf8df6d7b83a");
const Uuid Uuid_ParameterDirectionKind("1b3641ad-f0f0-11dc-b3ae-77a8f1ab4ab6");
const Uuid Uuid_ComponentStateKind("d55d57c7-e618-11dc-ab64-bf8df6d7b83a");
const Uuid Uuid_AccessKind("e7d5e125-eb8a-11dc-8642-c38618fe0a20");
const Uuid Uuid_SimulatorStateKind("d56483dc-e618-11dc-ab64-bf8df6d7b83a");

} // namespace Uuids
} // namespace Smp
