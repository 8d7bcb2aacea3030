//===- ScriptedModelTestSupport.h - Shared device test fixture -*- C++ -*-===//
//
// What the fixtures of the bus device tests share: a time source that is
// also the interrupt controller and records every raised line with its
// time, the registration of the test's own classes, and a fixture that
// collects the log and makes objects that log everything.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_SCRIPTEDMODELTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_SCRIPTEDMODELTESTSUPPORT_H

#include "../../Support/PlainClass.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace test {

struct RecordingClock {
  vorn_TimeSource Super;
  std::vector<std::pair<unsigned, uint64_t>> Raised; ///< line, ns
};

inline void recordingClockRaise(void *Obj, uint8_t Line) {
  RecordingClock *c = static_cast<RecordingClock *>(Obj);
  c->Raised.push_back({Line, vorn_getNanos(&c->Super)});
}
inline void recordingClockLower(void *, uint8_t) {}
inline vorn_IrqCtrlIface &recordingClockIrq() {
  static vorn_IrqCtrlIface i = {recordingClockRaise, recordingClockLower};
  return i;
}

/// Registers a RecordingClock class of Hz cycles a second; null on failure.
template <uint64_t Hz> vorn_Class *registerRecordingClock(const char *Name) {
  vorn_Class *clock = vorn_registerClass(
      Name,
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        RecordingClock *c = new RecordingClock();
        vorn_initTimeSource(&c->Super, Hz, voSE_Cpu);
        return &c->Super.Super;
      },
      [](void *Obj) {
        RecordingClock *c = static_cast<RecordingClock *>(Obj);
        vorn_deinitTimeSource(&c->Super);
        delete c;
      });
  if (clock)
    vorn_addInterface(clock, "IrqCtrlIface", "IrqCtrlIface",
                      &recordingClockIrq(), 0, "");
  return clock;
}

struct LevelledLine {
  vorn_LogLevel Level;
  std::string Text;
};

/// Collects the log into Log while a test runs.
class LoggedModelTest : public ::testing::Test {
public:
  void collectLog() {
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(collect, &Log);
  }
  static void collect(void *Data, vorn_Object *, unsigned, vorn_LogLevel Level,
                      const char *Message) {
    static_cast<std::vector<LevelledLine> *>(Data)->push_back(
        {Level, Message ? Message : ""});
  }
  /// The number of lines that are exactly Text.
  int logged(const std::string &Text) const {
    int n = 0;
    for (const LevelledLine &l : Log)
      n += l.Text == Text;
    return n;
  }
  vorn_Object *create(const char *Cls, const char *Name) {
    vorn_Object *obj = vorn_createObject(Cls, Name, nullptr);
    EXPECT_NE(nullptr, obj) << Cls;
    if (obj)
      obj->LoggingFlags = ~uint64_t(0);
    return obj;
  }

  std::vector<LevelledLine> Log;
};

} // namespace test
} // namespace vorn

#endif
