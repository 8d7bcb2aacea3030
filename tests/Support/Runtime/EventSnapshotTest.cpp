//===- EventSnapshotTest.cpp - Pending events through JSON snapshots ------===//
//
// Clocks with events of small device models are saved to a snapshot file
// and restored, whole (every object made again, every event id new) or in
// place. Damaged inputs are made by editing the saved file, so each case
// differs from a good snapshot in one place only.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"
#include "../TempDir.h"

#include "vorn/Clock.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/EventQueue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace vorn;
using namespace vorn::eventtest;
using json = nlohmann::json;

namespace {

/// A device with two events of its own, published at creation under the
/// same names for every device, as real models do.
struct SnapDevice {
  vorn_Object Super;
  int64_t Tick;
  int64_t Alarm;
  int Ticks;
  int Alarms;
};

void onTick(vorn_Event *ev) { ++reinterpret_cast<SnapDevice *>(ev->Obj)->Ticks; }
void onAlarm(vorn_Event *ev) {
  ++reinterpret_cast<SnapDevice *>(ev->Obj)->Alarms;
}

vorn_Object *createDevice(const char *, int32_t, const vorn_CreateArg *) {
  auto *dev = static_cast<SnapDevice *>(calloc(1, sizeof(SnapDevice)));
  dev->Tick = vorn_eventPublish("snap.tick", dev, onTick);
  dev->Alarm = vorn_eventPublish("snap.alarm", dev, onAlarm);
  return &dev->Super;
}

void disposeDevice(void *obj) { free(obj); }

class EventSnapshotTest : public ::testing::Test {
protected:
  EventSnapshotTest() {
    vorn::clockmodel::registerClock();
    if (!vorn_classForName("SnapDevice"))
      vorn_registerClass("SnapDevice", createDevice, disposeDevice);
    vorn_objsysClearObjects();
    File = Dir / "state.json";
  }
  ~EventSnapshotTest() override { vorn_objsysClearObjects(); }

  static vorn_TimeSource *clock(const char *name) {
    return reinterpret_cast<vorn_TimeSource *>(vorn_objectForName(name));
  }
  static SnapDevice *device(const char *name) {
    return reinterpret_cast<SnapDevice *>(vorn_objectForName(name));
  }
  static vorn_Event *event(int64_t id) { return vorn_eventPtrNS(id); }

  /// The usual set-up: clock "clk" at step 100 with three events of two
  /// devices pending (devB's tick first), and an idle clock.
  void makeSystem() {
    ASSERT_NE(nullptr, vorn_createObject("Clock", "clk", nullptr));
    ASSERT_NE(nullptr, vorn_createObject("Clock", "idle", nullptr));
    ASSERT_NE(nullptr, vorn_createObject("SnapDevice", "devA", nullptr));
    ASSERT_NE(nullptr, vorn_createObject("SnapDevice", "devB", nullptr));
    vorn_TimeSource *ts = clock("clk");
    ts->Steps = 100;
    vorn_eventPostCycles(ts, device("devA")->Tick, 300, voSE_Cpu);
    vorn_eventPostCycles(ts, device("devB")->Tick, 50, voSE_Cpu);
    vorn_eventSetPeriodCycles(device("devA")->Alarm, 250);
    vorn_eventPostCycles(ts, device("devA")->Alarm, 1000, voSE_Cpu);
  }

  json readFile() {
    std::ifstream in(File);
    return json::parse(in);
  }
  void writeFile(const json &doc) {
    std::ofstream out(File, std::ios::trunc);
    out << doc.dump();
  }
  /// Saves, lets \p edit change the clock's saved events, writes it back.
  void saveAndEdit(const std::function<void(json &extra)> &edit) {
    ASSERT_EQ(0, vorn_serialiseJSON(File.c_str()));
    json doc = readFile();
    edit(doc["objects"]["clk"]["extra"]);
    writeFile(doc);
  }

  /// Expects the three events of makeSystem() pending on "clk".
  void expectSystemEvents() {
    vorn_TimeSource *ts = clock("clk");
    ASSERT_NE(nullptr, ts);
    EXPECT_EQ(3u, ts->Queue->Heap.size());
    struct Expected {
      const char *Owner;
      bool Alarm;
      int64_t Steps;
      int64_t Period;
    } table[] = {{"devA", false, 400, 0},
                 {"devB", false, 150, 0},
                 {"devA", true, 1100, 250}};
    for (const Expected &e : table) {
      SCOPED_TRACE(std::string(e.Owner) + (e.Alarm ? " alarm" : " tick"));
      SnapDevice *dev = device(e.Owner);
      ASSERT_NE(nullptr, dev);
      vorn_Event *ev = event(e.Alarm ? dev->Alarm : dev->Tick);
      EXPECT_EQ(ts, ev->TimeSource);
      EXPECT_EQ(e.Steps, ev->Steps);
      EXPECT_EQ(e.Steps, ev->Cycles);
      EXPECT_EQ(e.Period, ev->Period);
      EXPECT_EQ(e.Period != 0, (ev->Flags & voEF_Cyclic) != 0);
    }
    EXPECT_EQ(0, vorn_eventIsScheduled(device("devB")->Alarm));
    EXPECT_EQ(150, ts->NextEvent);
  }

  LogCapture Log;
  test::TempDir Dir;
  std::string File;
};

TEST_F(EventSnapshotTest, ClockEventsSurviveAFullRestoreByNameAndOwner) {
  makeSystem();
  const int64_t oldTick = device("devB")->Tick;
  ASSERT_EQ(0, vorn_serialiseJSON(File.c_str()));

  // Heap order, earliest first; 64-bit values are saved as {high, low}.
  json extra = readFile()["objects"]["clk"]["extra"];
  ASSERT_EQ(3u, extra["queueFuncs"]["data"].size());
  EXPECT_EQ("snap.tick", extra["queueFuncs"]["data"][0]);
  EXPECT_EQ("devB", extra["queueObjs"]["data"][0]);
  EXPECT_EQ(0, extra["queueSteps"]["data"][0]);
  EXPECT_EQ(150, extra["queueSteps"]["data"][1]);
  for (const char *key : {"queueSteps", "queueTimes", "queuePeriods"})
    EXPECT_EQ("uint64_t", extra[key]["type"]) << key;

  // An idle time source still saves its five (empty) arrays.
  json idle = readFile()["objects"]["idle"]["extra"];
  for (const char *key :
       {"queueSteps", "queueTimes", "queuePeriods", "queueFuncs", "queueObjs"})
    EXPECT_TRUE(idle.contains(key) && idle[key]["data"].is_null()) << key;

  ASSERT_EQ(0, vorn_deserialiseJSON(File.c_str()));
  EXPECT_TRUE(Log.empty()) << Log.entries().at(0).Message;
  // Every object is new, and so is every id.
  EXPECT_NE(oldTick, device("devB")->Tick);
  EXPECT_EQ(100, clock("clk")->Steps);
  expectSystemEvents();

  // Running the restored clock runs the events, and the alarm keeps its
  // period.
  vorn_Object *clk = vorn_objectForName("clk");
  auto *ci = static_cast<vorn_ClockIface *>(
      vorn_getInterface(clk, "ClockIface", 0));
  ASSERT_NE(nullptr, ci);
  ci->step(clk, 1000);
  EXPECT_EQ(1, device("devA")->Ticks);
  EXPECT_EQ(1, device("devB")->Ticks);
  EXPECT_EQ(1, device("devA")->Alarms);
  EXPECT_EQ(1350, event(device("devA")->Alarm)->Steps);
}

TEST_F(EventSnapshotTest, RestoringDropsWhatIsPendingFirst) {
  makeSystem();
  ASSERT_EQ(0, vorn_serialiseJSON(File.c_str()));
  vorn_TimeSource *ts = clock("clk");
  vorn_eventPostCycles(ts, device("devB")->Alarm, 10, voSE_Cpu);
  vorn_eventPostCycles(ts, device("devA")->Tick, 5000, voSE_Cpu);
  vorn_eventDeschedule(device("devB")->Tick);

  ASSERT_EQ(0, vorn_inlineDeserialiseJSON(File.c_str()));
  expectSystemEvents();
  EXPECT_EQ(1, vorn_verifyHeapOrder(ts));
}

TEST_F(EventSnapshotTest, PeriodsComeFromTheSnapshotWhenItHasThem) {
  struct Case {
    const char *Name;
    bool DropPeriods;
    int64_t ExpectedPeriod;
  } cases[] = {
      // The saved 0 clears the cyclic setting made after the save.
      {"saved periods", false, 0},
      // Without periods the current setting stays.
      {"no periods", true, 77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_objsysClearObjects();
    makeSystem();
    saveAndEdit([&](json &extra) {
      if (c.DropPeriods)
        extra.erase("queuePeriods");
    });
    int64_t tick = device("devA")->Tick;
    vorn_eventSetPeriodCycles(tick, 77);
    ASSERT_EQ(0, vorn_inlineDeserialiseJSON(File.c_str()));
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(400, event(tick)->Steps);
    EXPECT_EQ(c.ExpectedPeriod, event(tick)->Period);
    EXPECT_EQ(c.ExpectedPeriod != 0, (event(tick)->Flags & voEF_Cyclic) != 0);
    EXPECT_EQ(250, event(device("devA")->Alarm)->Period);
  }
}

TEST_F(EventSnapshotTest, DamagedQueueDataIsRefusedWithNothingChanged) {
  auto dropLast = [](json &node) { node["data"].erase(node["data"].size() - 1); };
  struct Case {
    const char *Name;
    std::function<void(json &)> Edit;
    const char *Message;
  } cases[] = {
      {"short times",
       [&](json &x) {
         dropLast(x["queueTimes"]);
         dropLast(x["queueTimes"]);
       },
       "clk: deserialise queue times != funcs != objs"},
      {"extra func", [](json &x) { x["queueFuncs"]["data"].push_back("x"); },
       "clk: deserialise queue times != funcs != objs"},
      {"short objs", [&](json &x) { dropLast(x["queueObjs"]); },
       "clk: deserialise queue times != funcs != objs"},
      {"no objs", [](json &x) { x.erase("queueObjs"); },
       "clk: deserialise queue times != funcs != objs"},
      {"short periods",
       [&](json &x) {
         dropLast(x["queuePeriods"]);
         dropLast(x["queuePeriods"]);
       },
       "clk: deserialise queue periods != times"},
      {"name no longer published",
       [](json &x) { x["queueFuncs"]["data"][1] = "snap.gone"; },
       "deserialise func 'snap.gone' not registered for 'dev"},
      // The name exists, but not for this owner.
      {"other owner", [](json &x) { x["queueObjs"]["data"][2] = "idle"; },
       "clk: deserialise func 'snap.alarm' not registered for 'idle'"},
      {"times of another type",
       [](json &x) { x["queueTimes"]["type"] = "int64_t"; },
       "clk: deserialise queue: 'queueTimes' does not hold uint64_t values"},
      {"due before the clock's time",
       [](json &x) { x["queueSteps"]["data"][1] = 99; },
       "is due at step 99, before the time source's step 100"},
  };
  for (const Case &c : cases) {
    for (bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (inPlace ? ", in place" : ", full"));
      vorn_objsysClearObjects();
      makeSystem();
      saveAndEdit(c.Edit);
      Log.clear();
      testing::internal::CaptureStderr();
      int result = inPlace ? vorn_inlineDeserialiseJSON(File.c_str())
                           : vorn_deserialiseJSON(File.c_str());
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(1, result);
      EXPECT_NE(err.find(c.Message), std::string::npos) << err;
      // Refused before anything changed: the same objects, the same
      // pending events.
      expectSystemEvents();
    }
  }
}

TEST_F(EventSnapshotTest, QueuedEventsBlockSavingAndRestoring) {
  struct Case {
    bool Saving;
    bool Stack;
    const char *Message;
  } cases[] = {
      {true, true, "Serializing queue with non-empty stack"},
      {true, false, "Serializing queue with non-empty immediate queue"},
      {false, true, "Deserializing queue with non-empty stack"},
      {false, false, "Deserializing queue with non-empty immediate queue"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    vorn_objsysClearObjects();
    makeSystem();
    vorn_TimeSource *ts = clock("clk");
    if (!c.Saving) {
      ASSERT_EQ(0, vorn_serialiseJSON(File.c_str()));
    }
    int64_t queued = device("devB")->Alarm;
    if (c.Stack)
      vorn_eventPostStack(ts, queued, voSE_Cpu);
    else
      vorn_eventPostImmediate(ts, queued, voSE_Cpu);
    Log.clear();

    if (c.Saving) {
      // A file without the queue would not restore: the save fails, saying
      // why, and writes nothing.
      std::filesystem::remove(File);
      testing::internal::CaptureStderr();
      EXPECT_EQ(1, vorn_serialiseJSON(File.c_str()));
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("snapshot serialize: clk: its event queue holds "
                         "events that run before the next timed one"),
                std::string::npos)
          << err;
      EXPECT_FALSE(std::filesystem::exists(File));
      EXPECT_EQ(1u, Log.count(voLL_Error, c.Message));
    } else {
      // Moved after the save: a restore that went ahead would move it back.
      vorn_eventPostCycles(ts, device("devA")->Tick, 7, voSE_Cpu);
      testing::internal::CaptureStderr();
      EXPECT_EQ(1, vorn_inlineDeserialiseJSON(File.c_str()));
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(std::string("clk: ") + c.Message), std::string::npos)
          << err;
      EXPECT_EQ(107, event(device("devA")->Tick)->Steps);
      EXPECT_EQ(3u, ts->Queue->Heap.size());
    }
  }
}

} // namespace
