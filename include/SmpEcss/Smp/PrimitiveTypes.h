//===- PrimitiveTypes.h - Simple types and kinds ----------------*- C++ -*-===//
//
// The C++ types that model code uses for simple values, and the kinds that
// name them at run time. The kind numbering is shared by every SMP layer of
// the system: None 0 to String8 15.
//
//===----------------------------------------------------------------------===//

#ifndef SMPECSS_SMP_PRIMITIVETYPES_H
#define SMPECSS_SMP_PRIMITIVETYPES_H

#include <cstdint>

namespace Smp {

typedef char Char8;
typedef bool Bool;
typedef int8_t Int8;
typedef uint8_t UInt8;
typedef int16_t Int16;
typedef uint16_t UInt16;
typedef int32_t Int32;
typedef uint32_t UInt32;
typedef int64_t Int64;
typedef uint64_t UInt64;
typedef float Float32;
typedef double Float64;
/// Relative time in nanoseconds.
typedef int64_t Duration;
/// Absolute time in nanoseconds.
typedef int64_t DateTime;
/// A NUL-terminated text that the receiver does not own.
typedef const char *String8;

enum class PrimitiveTypeKind : Int32 {
  PTK_None = 0,
  PTK_Char8 = 1,
  PTK_Bool = 2,
  PTK_Int8 = 3,
  PTK_UInt8 = 4,
  PTK_Int16 = 5,
  PTK_UInt16 = 6,
  PTK_Int32 = 7,
  PTK_UInt32 = 8,
  PTK_Int64 = 9,
  PTK_UInt64 = 10,
  PTK_Float32 = 11,
  PTK_Float64 = 12,
  PTK_Duration = 13,
  PTK_DateTime = 14,
  PTK_String8 = 15
};

enum class ViewKind : Int32 {
  VK_None = 0,
  VK_Debug = 1,
  VK_Expert = 2,
  VK_All = 3
};

enum class AccessKind : Int32 {
  AK_ReadWrite = 0,
  AK_ReadOnly = 1,
  AK_WriteOnly = 2
};

enum class ComponentStateKind : Int32 {
  CSK_Created = 0,
  CSK_Publishing = 1,
  CSK_Configured = 2,
  CSK_Connected = 3,
  CSK_Disconnected = 4
};

enum class SimulatorStateKind : Int32 {
  SSK_Building = 0,
  SSK_Connecting = 1,
  SSK_Initialising = 2,
  SSK_Standby = 3,
  SSK_Executing = 4,
  SSK_Storing = 5,
  SSK_Restoring = 6,
  SSK_Reconnecting = 7,
  SSK_Exiting = 8,
  SSK_Aborting = 9
};

enum class TimeKind : Int32 {
  TK_SimulationTime = 0,
  TK_MissionTime = 1,
  TK_EpochTime = 2,
  TK_ZuluTime = 3
};

enum class ParameterDirectionKind : Int32 {
  PDK_In = 0,
  PDK_Out = 1,
  PDK_InOut = 2,
  PDK_Return = 3
};

typedef Int32 LogMessageKind;

namespace Services {
/// The id of a scheduled event.
typedef Int64 EventId;
} // namespace Services

} // namespace Smp

#endif
