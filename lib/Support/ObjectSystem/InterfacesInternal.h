//===- InterfacesInternal.h - Helpers shared by lookups and connections ---===//
//
// The lookups of interfaces and vorn_connect read names of the form
// Name[index] alike, and must never let a malformed index escape as an
// exception through a plain function.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_INTERFACESINTERNAL_H
#define VORN_LIB_SUPPORT_INTERFACESINTERNAL_H

#include <string>

namespace vorn {
namespace objsys {

/// Splits \p text into the name before the first "[" and the index in
/// brackets, \p defaultIndex without brackets. False for a null text or an
/// index that is not a number of int range; the index may be negative.
bool splitIndexedName(const char *text, int defaultIndex, std::string &base,
                      int &index);

} // namespace objsys
} // namespace vorn

#endif
