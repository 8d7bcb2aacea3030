//===- SerialPattern.h - The expressions of the serial matcher --*- C++ -*-===//
//
// The serial matcher searches completed lines with ECMAScript regular
// expressions; commands that hand it a pattern check the pattern the same
// way before anything is changed.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_SERIALPATTERN_H
#define VORN_LIB_SUPPORT_SERIALPATTERN_H

#include <regex>
#include <string>

namespace vorn {
namespace matchermodel {

/// Compiles \p pattern into \p out (when given); the error text when it
/// does not compile, in which case \p out is left as it was.
std::string compilePattern(const std::string &pattern,
                           std::regex *out = nullptr);

} // namespace matchermodel
} // namespace vorn

#endif
