//===- EventTestSupport.h - Hand-made time sources and a log capture ------===//
//
// The event tests drive queues on time-source headers made by hand, owned
// by plain object headers, and read what the runtime logs through the
// advanced logging callback.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_EVENTTESTSUPPORT_H
#define VORN_TESTS_EVENTTESTSUPPORT_H

#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace vorn {
namespace eventtest {

constexpr uint64_t AllDebug = 0x5555555555555555ull;

struct LogEntry {
  vorn_Object *Obj;
  vorn_LogLevel Level;
  std::string Message;
};

/// Collects every message while it lives.
class LogCapture {
public:
  LogCapture() { vorn_logSetAdvancedFunc(&LogCapture::take, this); }
  ~LogCapture() { vorn_logSetAdvancedFunc(nullptr, nullptr); }

  std::vector<LogEntry> entries() {
    std::lock_guard<std::mutex> guard(Mutex);
    return Entries;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(Mutex);
    Entries.clear();
  }
  /// How many messages at this level read exactly \p text.
  size_t count(vorn_LogLevel level, const std::string &text) {
    size_t n = 0;
    for (const LogEntry &e : entries())
      n += e.Level == level && e.Message == text;
    return n;
  }
  bool empty() { return entries().empty(); }

private:
  static void take(void *self, vorn_Object *obj, unsigned, vorn_LogLevel level,
                   const char *message) {
    auto *capture = static_cast<LogCapture *>(self);
    std::lock_guard<std::mutex> guard(capture->Mutex);
    capture->Entries.push_back({obj, level, message});
  }
  std::mutex Mutex;
  std::vector<LogEntry> Entries;
};

/// A named object header that lets every message through.
struct Owner {
  vorn_Object Obj{};
  std::string Name;
  explicit Owner(const char *name = "dev0") : Name(name) {
    Obj.Name = &Name[0];
    Obj.LoggingFlags = AllDebug;
  }
  ~Owner() { vorn_eventEraseAssociatedEvents(&Obj); }
};

/// A time source with its own queue; it is its own owner object.
struct TimeSource {
  vorn_TimeSource TS{};
  std::string Name;
  explicit TimeSource(uint64_t freq = 1000000000u,
                      vorn_SyncEvent level = voSE_Cpu, const char *name = "ts0")
      : Name(name) {
    vorn_initTimeSource(&TS, freq, level);
    TS.Super.Name = &Name[0];
    TS.Super.LoggingFlags = AllDebug;
    TS.Super.IsTimeSource = 1;
  }
  ~TimeSource() { vorn_deinitTimeSource(&TS); }
  vorn_TimeSource *get() { return &TS; }
};

} // namespace eventtest
} // namespace vorn

#endif
