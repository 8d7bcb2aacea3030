//===- ContainerTestSupport.h - Helpers of the container tests --*- C++ -*-===//
//
// The container tests need to see two things the plain functions do not
// show: the reference count of a buffer block, and the messages that the
// containers log.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_CONTAINERTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_CONTAINERTESTSUPPORT_H

#include "vorn/Logging.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vorn_test {

/// The documented layout of a shared buffer block: count, storage, size.
struct BuffBlockView {
  uint32_t RefCount;
  uint8_t *Storage;
  uint32_t Size;
};

inline const BuffBlockView &blockOf(const vorn_Buff &B) {
  return *reinterpret_cast<const BuffBlockView *>(B.data0);
}

inline uint32_t refCount(const vorn_Buff &B) { return blockOf(B).RefCount; }

/// Collects the level and text of every message logged while it lives, and
/// puts the standard-output client back afterwards.
class LogCapture {
public:
  LogCapture() { vorn_logSetAdvancedFunc(&LogCapture::receive, this); }
  ~LogCapture() { vorn_logSetDefaultFile(stdout); }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  const std::vector<std::pair<vorn_LogLevel, std::string>> &messages() const {
    return Messages;
  }

private:
  static void receive(void *Data, vorn_Object *, unsigned, vorn_LogLevel Level,
                      const char *Message) {
    static_cast<LogCapture *>(Data)->Messages.emplace_back(Level, Message);
  }

  std::vector<std::pair<vorn_LogLevel, std::string>> Messages;
};

/// Death tests look at standard error; fatal log messages go to the
/// installed client, so the statement sends the log there first.
#define VORN_EXPECT_FATAL(statement, regex)                                    \
  EXPECT_DEATH(                                                                \
      {                                                                        \
        vorn_logSetDefaultFile(stderr);                                        \
        statement;                                                             \
      },                                                                       \
      regex)

} // namespace vorn_test

#endif
