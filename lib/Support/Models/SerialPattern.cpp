//===- SerialPattern.cpp - The expressions of the serial matcher ----------===//

#include "SerialPattern.h"

namespace vorn {
namespace matchermodel {

std::string compilePattern(const std::string &pattern, std::regex *out) {
  try {
    std::regex compiled(pattern, std::regex::ECMAScript);
    if (out)
      *out = std::move(compiled);
  } catch (const std::regex_error &e) {
    return e.what();
  }
  return std::string();
}

} // namespace matchermodel
} // namespace vorn
