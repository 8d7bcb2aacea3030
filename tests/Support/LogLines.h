//===- LogLines.h - The log lines of a fixture, with their category -------===//
//
// Install with vorn_logSetAdvancedFunc(collectLogLine, &lines) and read the
// lines afterwards; the caller removes the callback.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_LOGLINES_H
#define VORN_TESTS_LOGLINES_H

#include "vorn/Logging.h"

#include <string>
#include <vector>

namespace vorn {
namespace test {

/// One log line as the engine handed it to the callback.
struct LogLine {
  vorn_Object *Object;
  unsigned Category;
  vorn_LogLevel Level;
  std::string Text;
};

/// The advanced logging callback: appends to the std::vector<LogLine>
/// \p Data points to.
inline void collectLogLine(void *Data, vorn_Object *Obj, unsigned Category,
                           vorn_LogLevel Level, const char *Message) {
  static_cast<std::vector<LogLine> *>(Data)->push_back(
      {Obj, Category, Level, Message ? Message : ""});
}

/// The number of lines of \p Log that contain \p Text.
inline int countLogLines(const std::vector<LogLine> &Log,
                         const std::string &Text) {
  int count = 0;
  for (const LogLine &line : Log)
    count += line.Text.find(Text) != std::string::npos;
  return count;
}

} // namespace test
} // namespace vorn

#endif
