//===- Conversions.h - Between run-time types, values and text --*- C++ -*-===//

#ifndef VORN_SMP2RUNTIME_SUPPORT_CONVERSIONS_H
#define VORN_SMP2RUNTIME_SUPPORT_CONVERSIONS_H

#include "Smp/SimpleTypes.h"
#include "vorn/Propval.h"

#include <string>

namespace vorn {
class Type;
namespace smp2 {
namespace helper {

/// The simple kind that stands for a run-time type: booleans, then
/// enumerations (UInt32), reals and integers by width, then by name.
Smp::SimpleTypeKind convertVornTypeToSimpleType(const ::vorn::Type *type);

/// A String8 value's text is referred to, not copied.
vorn_Propval convertAnySimpleToPropval(const Smp::AnySimple &value);

/// Reals with six digits after the point, integers in decimal, texts as
/// they are, anything else "-1".
std::string convertPropvalToString(const vorn_Propval &value);

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
