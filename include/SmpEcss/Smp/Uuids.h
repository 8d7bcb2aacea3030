//===- Uuids.h - Uuids of the built-in types --------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_UUIDS_H
#define SMPECSS_SMP_UUIDS_H

#include "Smp/Export.h"
#include "Smp/Uuid.h"

namespace Smp {
namespace Uuids {

// Declares the constant Uuids under which built-in types are identified, in the form that
// ITypeRegistry::GetType accepts. The extern matters: a namespace-scope const would otherwise have
// internal linkage, giving each source file its own copy. Values are not visible here, so they
// cannot serve in constant expressions.
extern SMP_EXPORT const Uuid Uuid_Void;
extern SMP_EXPORT const Uuid Uuid_Char8;
extern SMP_EXPORT const Uuid Uuid_Bool;
extern SMP_EXPORT const Uuid Uuid_Int8;
extern SMP_EXPORT const Uuid Uuid_UInt8;
extern SMP_EXPORT const Uuid Uuid_Int16;
extern SMP_EXPORT const Uuid Uuid_UInt16;
extern SMP_EXPORT const Uuid Uuid_Int32;
extern SMP_EXPORT const Uuid Uuid_UInt32;
extern SMP_EXPORT const Uuid Uuid_Int64;
extern SMP_EXPORT const Uuid Uuid_UInt64;
extern SMP_EXPORT const Uuid Uuid_Float32;
extern SMP_EXPORT const Uuid Uuid_Float64;
extern SMP_EXPORT const Uuid Uuid_Duration;
extern SMP_EXPORT const Uuid Uuid_DateTime;
extern SMP_EXPORT const Uuid Uuid_String8;
// Identifies PrimitiveTypeKind as a type in its own right; the other GetType overload takes a
// value of that type instead.
extern SMP_EXPORT const Uuid Uuid_PrimitiveTypeKind;
extern SMP_EXPORT const Uuid Uuid_EventId;
extern SMP_EXPORT const Uuid Uuid_LogMessageKind;
extern SMP_EXPORT const Uuid Uuid_TimeKind;
extern SMP_EXPORT const Uuid Uuid_ViewKind;
extern SMP_EXPORT const Uuid Uuid_ParameterDirectionKind;
extern SMP_EXPORT const Uuid Uuid_ComponentStateKind;
extern SMP_EXPORT const Uuid Uuid_AccessKind;
extern SMP_EXPORT const Uuid Uuid_SimulatorStateKind;

} // namespace Uuids
} // namespace Smp

#endif
