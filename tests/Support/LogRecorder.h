//===- LogRecorder.h - The log messages of a test, kept in order ----------===//
//
// Install with vorn_logSetAdvancedFunc(record, &messages) and read the
// messages afterwards; the caller removes the callback.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_LOGRECORDER_H
#define VORN_TESTS_LOGRECORDER_H

#include "vorn/Logging.h"

#include <string>
#include <vector>

namespace vorn {
namespace test {

struct Message {
  vorn_LogLevel Level;
  std::string Text;
};

/// The advanced logging callback: appends to the vector \p data points to.
inline void record(void *data, vorn_Object *, unsigned, vorn_LogLevel level,
                   const char *message) {
  static_cast<std::vector<Message> *>(data)->push_back(
      {level, message ? message : ""});
}

/// How many of the messages contain \p text.
inline int countContaining(const std::vector<Message> &messages,
                           const std::string &text) {
  int n = 0;
  for (const Message &m : messages)
    n += m.Text.find(text) != std::string::npos;
  return n;
}

} // namespace test
} // namespace vorn

#endif
