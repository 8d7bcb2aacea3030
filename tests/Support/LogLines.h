//===- LogLines.h - The log lines of a fixture, with their category -------===//
//
// Install with vorn_logSetAdvancedFunc(collectLogLine, &lines) and read the
// lines afterwards; the caller removes the callback. Objects made with
// createLoggingObject log in every category.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_LOGLINES_H
#define VORN_TESTS_LOGLINES_H

#include "vorn/Logging.h"
#include "vorn/Objsys.h"

#include <gtest/gtest.h>

#include <cstdint>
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

/// A new object of class \p Cls that logs in every category; fails the test
/// when it cannot be made.
inline vorn_Object *createLoggingObject(const char *Cls, const char *Name) {
  vorn_Object *obj = vorn_createObject(Cls, Name, nullptr);
  EXPECT_NE(obj, nullptr) << Cls;
  if (obj)
    obj->LoggingFlags = ~uint64_t(0);
  return obj;
}

} // namespace test
} // namespace vorn

#endif
