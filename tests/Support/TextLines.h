//===- TextLines.h - The lines of a captured text ---------------*- C++ -*-===//
//
// Tests compare printed output line by line.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_TEXTLINES_H
#define VORN_TESTS_SUPPORT_TEXTLINES_H

#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace testtext {

/// The lines of a text, without their newlines.
inline std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

} // namespace testtext
} // namespace vorn

#endif
