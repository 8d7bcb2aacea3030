//===- EventListingTest.cpp - event-list and notification-list ------------===//

#include "../EventTestSupport.h"
#include "../ObjsysTestSupport.h"
#include "../TextLines.h"

#include "vorn/Event.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using vorn::eventtest::Owner;
using vorn::eventtest::TimeSource;

namespace {

using testtext::linesOf;

// Compares the printed output of event-list and notification-list with events and notifications
// published by the tests. runCommand finds a command by name, invokes it without an interpreter or
// arguments and returns what it wrote to standard output. The fixture clears the published events
// around each test, so event listings can be compared whole. Notification tables last for the
// whole process, so that test picks out its own lines by a unique prefix.
const char EventHeading[] = "List of Registered Events and Sources\n"
                            "-------------------------------------\n";
// Unlike EventHeading this has no final newline; the test compares it as a prefix and checks the
// end of the output separately.
const char NotificationHeading[] =
    "List of Registered Notifications and Emitters\n"
    "---------------------------------------------";

// A missing command is reported as a test failure and yields an empty string, so callers get text
// to compare in either case.
std::string runCommand(const char *name, int expectedResult = 0) {
  cl::Command *cmd = cl::Command::findCommand(name);
  EXPECT_NE(cmd, nullptr) << name;
  // EXPECT_NE does not stop the function, so this return is what prevents a call through null.
  if (!cmd)
    return "";
  // Text already buffered in outs() would otherwise be written during the capture and appear as
  // command output.
  outs().flush();
  testing::internal::CaptureStdout();
  EXPECT_EQ(cmd->invoke(nullptr, {}, {}), expectedResult);
  outs().flush();
  return testing::internal::GetCapturedStdout();
}

void nothing(vorn_Event *) {}

class EventListingTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Events left by another test would show up in listings that are compared in full.
    vorn_eventDepublishAll();
  }
  void TearDown() override {
    // Done before the base fixture's own teardown, while the registry it manages is still in
    // place.
    vorn_eventDepublishAll();
    RegistryTest::TearDown();
  }
};

TEST_F(EventListingTest, CommandsAreRegisteredWithoutOptions) {
  struct Case {
    const char *Name;
    const char *Help;
  } cases[] = {
      {"event-list", "List all events, sources and event ids"},
      {"notification-list", "List all notifications"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    cl::Command *cmd = cl::Command::findCommand(c.Name);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getDescription(), c.Help);
    EXPECT_TRUE(cmd->getOptions().empty());
    EXPECT_TRUE(cmd->getAliases().empty());
    EXPECT_TRUE(cmd->getPosOptTypes().empty());
  }
}

TEST_F(EventListingTest, EventListWithoutEventsPrintsTheHeadingOnly) {
  EXPECT_EQ(runCommand("event-list"), EventHeading);
}

TEST_F(EventListingTest, EventListShowsOwnerIdAndState) {
  TimeSource ts(1000000000u, voSE_Cpu, "ts0");
  Owner dev("dev0");

  // The names are published out of alphabetical order, while the expected listing is sorted by
  // name, so the order cannot come from publishing.
  int64_t idle = vorn_eventPublish("idle", &dev.Obj, nothing);
  int64_t posted = vorn_eventPublish("posted", &dev.Obj, nothing);
  int64_t fired = vorn_eventPublish("fired", &dev.Obj, nothing);
  int64_t cyclic = vorn_eventPublish("cyclic", &dev.Obj, nothing);
  int64_t realTime = vorn_eventPublish("realtime", &dev.Obj, nothing);
  int64_t adHoc = vorn_eventPublish("adhoc", &dev.Obj, nothing);
  int64_t ownerless = vorn_eventPublish("ownerless", nullptr, nothing);

  // Posting counts from the current step: 10 plus 100 gives the 110 steps shown for "posted". The
  // event posted with 0 is due at step 10 at once.
  ts.TS.Steps = 10;
  vorn_eventPostSteps(ts.get(), posted, 100, voSE_Cpu);
  vorn_eventPostSteps(ts.get(), fired, 0, voSE_Cpu);
  // Running the queue at step 10 fires "fired", whose count becomes 1, and leaves "posted" pending
  // until step 110.
  vorn_eventTrigger(ts.get(), ts.TS.Steps);
  // The period is shown as cyclic(50 steps), although the event is not posted and so has no
  // scheduled part.
  vorn_eventSetPeriodCycles(cyclic, 50);
  ASSERT_EQ(vorn_eventSetRealTime(realTime), 0);
  // No operation sets the ad-hoc flag; models that want it set it.
  vorn_eventPtrNS(adHoc)->Flags |= voEF_AdHoc;

  // Ids are handed out at run time, so the expected text is built from the values that
  // vorn_eventPublish returned.
  auto id = [](int64_t n) { return std::to_string(n); };
  EXPECT_EQ(runCommand("event-list"),
            std::string(EventHeading) + "adhoc : dev0 : " + id(adHoc) +
                " : triggered(0 times) ad-hoc\n"
                "cyclic : dev0 : " +
                id(cyclic) +
                " : triggered(0 times) cyclic(50 steps)\n"
                "fired : dev0 : " +
                id(fired) +
                " : triggered(1 times)\n"
                "idle : dev0 : " +
                id(idle) +
                " : triggered(0 times)\n"
                "ownerless :  : " +
                id(ownerless) +
                " : triggered(0 times)\n"
                "posted : dev0 : " +
                id(posted) +
                " : scheduled(110 steps, 110 cycles) triggered(0 times)\n"
                "realtime : dev0 : " +
                id(realTime) + " : triggered(0 times) real-time\n");
  // The event is still pending on ts, a local object that ends with this test, so it is taken off
  // first.
  vorn_eventDeschedule(posted);
}

TEST_F(EventListingTest, EventsOfOneNameComeInOwnerAddressOrder) {
  Owner first("a"), second("b");
  // Which owner lies lower in memory is not fixed, so the test finds out and names them by
  // address.
  Owner *low = &first < &second ? &first : &second;
  Owner *high = low == &first ? &second : &first;
  // The higher owner publishes first; a listing in publishing order would therefore swap the two
  // lines checked below.
  int64_t highId = vorn_eventPublish("tick", &high->Obj, nothing);
  int64_t lowId = vorn_eventPublish("tick", &low->Obj, nothing);

  std::vector<std::string> lines = linesOf(runCommand("event-list"));
  // Two heading lines and two events make four; the assertion also guards the indexing that
  // follows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "tick : " + low->Name + " : " + std::to_string(lowId) +
                          " : triggered(0 times)");
  EXPECT_EQ(lines[3], "tick : " + high->Name + " : " + std::to_string(highId) +
                          " : triggered(0 times)");
}

TEST_F(EventListingTest, DisposedObjectsLeaveNoEventsBehind) {
  ASSERT_NE(deviceClass(), nullptr);
  vorn_Object *dev = vorn_createObject("Device", "dev0", nullptr);
  vorn_Object *keep = vorn_createObject("Device", "keep", nullptr);
  ASSERT_TRUE(dev && keep);
  vorn_eventPublish("gone", dev, nothing);
  int64_t kept = vorn_eventPublish("stays", keep, nothing);

  // Disposing the owner must withdraw its event without an explicit depublish, while the event of
  // the other object stays.
  vorn_disposeObject(dev);
  EXPECT_EQ(runCommand("event-list"),
            std::string(EventHeading) + "stays : keep : " +
                std::to_string(kept) + " : triggered(0 times)\n");
}

TEST_F(EventListingTest, NotificationListGivesEachNameOneLineOfEmitters) {
  ASSERT_NE(deviceClass(), nullptr);
  vorn_Object *cpuA = vorn_createObject("Device", "cpuA", nullptr);
  vorn_Object *cpuB = vorn_createObject("Device", "cpuB", nullptr);
  vorn_Object *gone = vorn_createObject("Device", "gone", nullptr);
  ASSERT_TRUE(cpuA && cpuB && gone);
  // std::less gives a total order even for pointers to unrelated objects, which the built-in
  // operator does not promise.
  vorn_Object *low = std::less<vorn_Object *>()(cpuA, cpuB) ? cpuA : cpuB;
  vorn_Object *high = low == cpuA ? cpuB : cpuA;

  // The tables only ever grow, so every run gets names of its own.
  static int run = 0;
  // The first run uses "vorn.listingTest0." and a repeat in the same process uses
  // "vorn.listingTest1.", so old entries never match the prefix.
  const std::string prefix = "vorn.listingTest" + std::to_string(run++) + ".";
  auto name = [&prefix](const char *leaf) { return prefix + leaf; };
  // The higher address is published first and once more after the lower, yet the expected line
  // names low, then high, one time each.
  vorn_publishNotification(name("reset").c_str(), high);
  vorn_publishNotification(name("reset").c_str(), low);
  vorn_publishNotification(name("reset").c_str(), high); // no new entry
  vorn_publishNotification(name("global").c_str(), nullptr);
  vorn_publishNotification(name("stale").c_str(), gone);
  // The tables keep the source after it is disposed; it has no name then.
  vorn_disposeObject(gone);

  std::string out = runCommand("notification-list");
  // The array size includes the terminating null, so one is taken off to compare just the visible
  // characters.
  ASSERT_EQ(
      out.compare(0, sizeof(NotificationHeading) - 1, NotificationHeading), 0)
      << out;
  // Guards out.back(), which is undefined on an empty string.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  // The tables are process-wide: other lines may be there too.
  std::vector<std::string> lines = linesOf(out);
  std::vector<std::string> ours;
  // rfind with position 0 can match only at the start, so this keeps the lines that begin with
  // this run's prefix.
  for (const std::string &line : lines)
    if (line.rfind(prefix, 0) == 0)
      ours.push_back(line);
  EXPECT_EQ(ours, (std::vector<std::string>{
                      name("global") + " : <global>",
                      name("reset") + " : " + low->Name + ", " + high->Name,
                      name("stale") + " : <global>",
                  }));
  // The heading's dashes end a line of their own, names follow in order.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], std::string(45, '-'));
  // Entries begin at index 2, after the two heading lines, so the first pair compared is 2 and 3.
  // The strict comparison also fails if a name appears on two neighbouring lines.
  for (size_t i = 3; i < lines.size(); ++i)
    EXPECT_LT(lines[i - 1].substr(0, lines[i - 1].find(" : ")),
              lines[i].substr(0, lines[i].find(" : ")));
}

} // namespace
