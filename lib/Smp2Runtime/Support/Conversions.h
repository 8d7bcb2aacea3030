//===- Conversions.h - Between run-time types, values and text --*- C++ -*-===//

#ifndef VORN_SMP2RUNTIME_SUPPORT_CONVERSIONS_H
#define VORN_SMP2RUNTIME_SUPPORT_CONVERSIONS_H

#include "Smp/IModel.h"
#include "Smp/SimpleTypes.h"
#include "vorn/Propval.h"

#include <string>

namespace vorn {
class Type;
namespace smp2 {
namespace helper {

/// The simple kind that stands for a run-time type: booleans, then
/// enumerations (UInt32), reals and integers by width, then by name.
SMP2_API Smp::SimpleTypeKind
convertVornTypeToSimpleType(const ::vorn::Type *type);

/// A String8 value's text is referred to, not copied.
SMP2_API vorn_Propval convertAnySimpleToPropval(const Smp::AnySimple &value);

/// Reals with six digits after the point, integers in decimal, texts as
/// they are, anything else "-1".
SMP2_API std::string convertPropvalToString(const vorn_Propval &value);

/// "ST_None" to "ST_String8"; "Wrong state" for any other value.
SMP2_API std::string getStringFromSimpleTypeKindEnum(Smp::SimpleTypeKind kind);
/// "MSK_Created" to "MSK_Connected"; "Wrong state" for any other value.
SMP2_API std::string getStringFromModelStateKindEnum(Smp::ModelStateKind state);

/// The value as text; 8-bit integers of a type whose name holds "Char"
/// print as their character.
SMP2_API std::string getStringFromAnySimple(Smp::AnySimple value,
                                            std::string typeName);

/// Parses \p text into a value of the value's own kind; false, with the
/// value unchanged, for a kind without value or a text that does not parse.
/// Integers are cut to the kind's width.
SMP2_API bool putNewValueToAnySimple(Smp::AnySimple &value, std::string text);

/// Parses \p text into a value whose kind follows from an XML Schema type
/// name; kind None when the name or the text does not fit.
SMP2_API Smp::AnySimple fillAnySimpleFromStrings(std::string typeName,
                                                 std::string text);

/// Copies the kind and the value at the kind's width; a String8 text is
/// shared, not owned by \p to.
SMP2_API void copyAnySimple(const Smp::AnySimple &from, Smp::AnySimple &to);

/// Seconds of an ISO 8601 duration found in \p duration; -1, after a
/// message, when there is none.
SMP2_API double getSeconds(const std::string &duration);

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
