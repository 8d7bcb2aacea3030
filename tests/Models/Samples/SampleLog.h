//===- SampleLog.h - Log lines of the sample devices, collected -----------===//

#ifndef VORN_TESTS_MODELS_SAMPLES_SAMPLELOG_H
#define VORN_TESTS_MODELS_SAMPLES_SAMPLELOG_H

#include "vorn/Logging.h"
#include "vorn/Plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace test {

/// One collected line: its level and text.
struct LogLine {
  vorn_LogLevel Level;
  std::string Text;
  bool operator==(const LogLine &Other) const {
    return Level == Other.Level && Text == Other.Text;
  }
};

inline std::vector<LogLine> &sampleLog() {
  static std::vector<LogLine> Lines;
  return Lines;
}

inline void collectSampleLog(void *, vorn_Object *, unsigned,
                             vorn_LogLevel Level, const char *Message) {
  if (Level <= voLL_Info)
    sampleLog().push_back({Level, Message});
}

inline void startSampleLog() {
  sampleLog().clear();
  vorn_logSetLevel(15);
  vorn_logSetAdvancedFunc(collectSampleLog, nullptr);
}

inline void loadSamplePlugin(const char *Name) {
  vorn_pluginPathAppend(VORN_SAMPLES_PLUGIN_DIR);
  ASSERT_EQ(vorn_loadPlugin(Name), 0) << Name;
}

inline std::ostream &operator<<(std::ostream &Os, const LogLine &Line) {
  return Os << unsigned(Line.Level) << ":" << Line.Text;
}

} // namespace test
} // namespace vorn

#endif
