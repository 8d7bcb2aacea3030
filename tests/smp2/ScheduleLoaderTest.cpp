//===- ScheduleLoaderTest.cpp - Tasks and events from schedule documents --===//

#include "Smp2SimFixture.h"

#include "Smp2Runtime/ScheduleLoader.h"
#include "Smp2Runtime/Task.h"

namespace schedule_loader_test {
namespace {

using vorn::smp2::ScheduleLoader;

// Builds small schedule documents from text, loads them into a simulator holding a probe and a
// monitor, and checks the tasks and events that result. The string helpers produce nested
// elements: activities go into a task, tasks and events into a schedule, which load() writes to a
// file and passes to load-schedule. The probe has selfSchedule set to false, so events come from
// the schedule alone and its periods count the triggers of a task. Transfers use link1, which
// leads from the probe's value to the monitor's input.
const char *const Assembly =
    "<Assembly:Assembly><Model xlink:title=\"board\"/>"
    "<Implementation>5a3e0001-0001-4000-8000-000000000103</Implementation>"
    "<ModelInstance Id=\"probe\" Name=\"probe\">"
    "<Implementation>5a3e0001-0001-4000-8000-000000000104</Implementation>"
    "<Container xlink:title=\"Models\"/>"
    "<FieldValue><Field xlink:title=\"selfSchedule\"/><Value><Value>false"
    "</Value></Value></FieldValue></ModelInstance>"
    "<ModelInstance Id=\"monitor\" Name=\"monitor\">"
    "<Implementation>5a3e0001-0001-4000-8000-000000000105</Implementation>"
    "<Container xlink:title=\"Models\"/>"
    "<Link xsi:type=\"Assembly:FieldLink\" Id=\"link1\" Name=\"l\">"
    "<Source xlink:href=\"#probe\"/><Output xlink:title=\"value\"/>"
    "<Input xlink:title=\"input\"/></Link></ModelInstance>"
    "</Assembly:Assembly>";

// Copies along link1. The assembly is written to a.xml, not to the name in this reference, so the
// part after the # is what finds the link.
const std::string Transfer =
    "<Activity xsi:type=\"Schedule:Transfer\" Name=\"copy\">"
    "<FieldLink xlink:href=\"board.asm.xml#link1\"/></Activity>";
// Builds a trigger activity. The provider is a reference such as #probe or board.asm.xml#probe;
// both forms find the model.
std::string trigger(const std::string &provider, const std::string &entry) {
  return "<Activity xsi:type=\"Schedule:Trigger\" Name=\"t\"><Provider "
         "xlink:href=\"" +
         provider + "\"/><EntryPoint xlink:title=\"" + entry +
         "\"/></Activity>";
}
std::string task(const std::string &name, const std::string &activities) {
  return "<Task Name=\"" + name + "\">" + activities + "</Task>";
}
// The attribute that holds the start time depends on the event type; types other than mission and
// epoch get SimulationTime. The children go in as they are, so a test can leave out CycleTime or
// Repeat, or swap their order.
std::string event(const std::string &type, const std::string &task,
                  const std::string &children,
                  const std::string &time = "PT1S") {
  std::string attribute = type == "Schedule:MissionEvent" ? "MissionTime"
                          : type == "Schedule:EpochEvent" ? "EpochTime"
                                                          : "SimulationTime";
  return "<Event xsi:type=\"" + type + "\" " + attribute + "=\"" + time +
         "\"><Task xlink:title=\"" + task + "\"/>" + children + "</Event>";
}
std::string schedule(const std::string &body) {
  return "<Schedule:Schedule>" + body + "</Schedule:Schedule>";
}

class Smp2ScheduleLoaderTest : public smp2test::Smp2SimFixture {
protected:
  void SetUp() override {
    Smp2SimFixture::SetUp();
    Outcome loaded =
        command("load-assembly", {{"path", document("a.xml", Assembly)}});
    ASSERT_EQ(0, loaded.status) << loaded.error;
  }
  // Every call writes the same s.xml anew, but loads into the same simulator, so tasks from an
  // earlier load are still there.
  Outcome load(const std::string &text) {
    return command("load-schedule", {{"path", document("s.xml", text)}});
  }
  /// The cycle times and repeat counts of the scheduled events, in order.
  std::vector<std::pair<int64_t, int64_t>> events() {
    std::vector<std::pair<int64_t, int64_t>> result;
    for (const auto &entry : sim()->getScheduler()->getEventData())
      result.emplace_back(entry.second->cycleTime, entry.second->repeat);
    return result;
  }
};

// Repeat counts follow the C prefixes: 0x10 is 16, 010 is octal and gives 8, and empty text gives
// 0. Durations become nanoseconds, so PT1M is 60 times 1000000000.
TEST(Smp2ScheduleReaderTest, RepeatAndDurationTexts) {
  struct Case {
    const char *text;
    int64_t value;
  } repeats[] = {{"0x10", 16}, {"010", 8}, {"3", 3}, {"", 0}, {"-2", -2}};
  for (const Case &c : repeats)
    EXPECT_EQ(c.value, ScheduleLoader::readRepeat(c.text)) << c.text;
  Case durations[] = {{"PT0.5S", 500000000},
                      {"PT1M", 60000000000},
                      {"PT0.001S", 1000000},
                      {"P1DT", 86400000000000}};
  for (const Case &c : durations)
    EXPECT_EQ(c.value, ScheduleLoader::readNanoseconds(c.text)) << c.text;
  // Text without the leading P gives minus one second. The call is captured to keep its output off
  // the console.
  smp2test::captureConsole(
      [] { EXPECT_EQ(-1000000000, ScheduleLoader::readNanoseconds("1S")); });
}

// A missing Repeat is stored as -1, which repeats without end, as with the mission event. The
// epoch event runs once, so it needs no cycle time and both of its numbers are 0. The fourth event
// type is passed over without a message, which leaves three entries.
TEST_F(Smp2ScheduleLoaderTest, EventsTakeTheirCycleAndRepeat) {
  std::string t = task("tick", Transfer);
  Outcome outcome = load(
      schedule(t +
               event("Schedule:SimulationEvent", "tick",
                     "<CycleTime>PT0.5S</CycleTime><Repeat>0x10</Repeat>") +
               event("Schedule:MissionEvent", "tick",
                     "<CycleTime>PT2S</CycleTime>") +
               event("Schedule:EpochEvent", "tick", "<Repeat>0</Repeat>") +
               event("Schedule:ZuluEvent", "tick",
                     "<Repeat>1</Repeat>"
                     "<CycleTime>PT1S</CycleTime>")));
  ASSERT_EQ(0, outcome.status) << outcome.error;
  EXPECT_EQ("", outcome.printed);
  std::vector<std::pair<int64_t, int64_t>> expected = {
      {500000000, 16}, {2000000000, -1}, {0, 0}};
  EXPECT_EQ(expected, events());
}

// An event that repeats without moving on in time, or whose times leave
// the range of nanoseconds, would hold a run at one instant for ever: the
// load refuses it, naming it, and schedules nothing for it.
TEST_F(Smp2ScheduleLoaderTest, EventsThatWouldStayAtOneInstantFailTheLoad) {
  // The first rows have a cycle time that is missing, zero or negative together with a negative
  // repeat; -3 is refused just like -1. The others leave the range of a 64-bit count of
  // nanoseconds, whose largest value is 9223372036854775807: 9223372037 seconds are already about
  // 0.15 seconds too many.
  struct Case {
    std::string children, time, error;
  } cases[] = {
      {"", "PT1S", "Event 'e' of task 'tick' repeats without a positive cycle "
                   "time"},
      {"<CycleTime>PT0S</CycleTime>", "PT1S",
       "Event 'e' of task 'tick' repeats without a positive cycle time"},
      {"<CycleTime>PT-0.001S</CycleTime><Repeat>-1</Repeat>", "PT1S",
       "Event 'e' of task 'tick' repeats without a positive cycle time"},
      {"<CycleTime>PT0S</CycleTime><Repeat>-3</Repeat>", "PT1S",
       "Event 'e' of task 'tick' repeats without a positive cycle time"},
      {"<CycleTime>PT1S</CycleTime><Repeat>-1</Repeat>", "PT9223372037S",
       "Event 'e' of task 'tick': SimulationTime PT9223372037S is out of "
       "range"},
      {"<CycleTime>PT1S</CycleTime><Repeat>-1</Repeat>", "P99999999999DT1S",
       "Event 'e' of task 'tick': SimulationTime P99999999999DT1S is out of "
       "range"},
      {"<CycleTime>P99999999999DT1S</CycleTime>", "PT1S",
       "Event 'e' of task 'tick': CycleTime P99999999999DT1S is out of "
       "range"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.children + " at " + c.time);
    // Starts every row with a new simulator. A refused load keeps the task it had read, and the
    // next row would otherwise meet a tick that already exists.
    TearDown();
    SetUp();
    std::string e =
        event("Schedule:SimulationEvent", "tick", c.children, c.time);
    // The position is just behind the tag name and its blank, so the name becomes the first
    // attribute of the event.
    e.insert(std::string("<Event ").size(), "Name=\"e\" ");
    Outcome outcome = load(schedule(task("tick", Transfer) + e));
    EXPECT_EQ(-1, outcome.status);
    EXPECT_EQ(c.error, outcome.error);
    EXPECT_TRUE(events().empty());
  }
  // Without a name, the task names the event.
  Outcome unnamed = load(schedule(event("Schedule:SimulationEvent", "tick",
                                        "<Repeat>-1</Repeat>")));
  EXPECT_EQ("Event of task 'tick' repeats without a positive cycle time",
            unnamed.error);
}

// The first event is complete, with Repeat written before CycleTime, and is kept. The second stops
// the load, so the third is not reached and one event remains.
TEST_F(Smp2ScheduleLoaderTest, ARepeatWithoutCycleTimeFailsTheLoad) {
  Outcome outcome = load(
      schedule(task("tick", Transfer) +
               event("Schedule:SimulationEvent", "tick",
                     "<Repeat>1</Repeat>"
                     "<CycleTime>PT1S</CycleTime>") +
               event("Schedule:SimulationEvent", "tick", "<Repeat>3</Repeat>") +
               event("Schedule:SimulationEvent", "tick", "")));
  EXPECT_EQ(-1, outcome.status);
  EXPECT_EQ("Event of task 'tick' repeats without a positive cycle time",
            outcome.error);
  // What came before the failing event stays.
  EXPECT_NE(nullptr, sim()->getTask("tick"));
  EXPECT_EQ(1u, events().size());
}

TEST_F(Smp2ScheduleLoaderTest, UnreadableAndForeignDocuments) {
  // Both calls write the same empty s.xml, so it does not matter which of them runs first. The
  // error starts with the path of the file, then line and column.
  EXPECT_EQ(document("s.xml", "") + ":1:1: No document element found",
            load("").error);
  // A document with another root element is no error: nothing is loaded from it and nothing is
  // printed.
  Outcome foreign = load("<Other>" + task("tick", Transfer) + "</Other>");
  EXPECT_EQ(0, foreign.status);
  EXPECT_EQ("", foreign.printed);
  EXPECT_EQ(nullptr, sim()->getTask("tick"));
}

// The load succeeds and the task exists in each row, holding the activities built before the one
// that failed. In the first row that is one of three, since the transfer behind the bad trigger is
// dropped as well.
TEST_F(Smp2ScheduleLoaderTest, AnActivityThatCannotBeBuiltEndsItsTask) {
  struct Case {
    const char *what;
    std::string activities;
    size_t kept;
    std::string message;
  } cases[] = {
      {"missing model", Transfer + trigger("#nobody", "sample") + Transfer, 1,
       "Model referred to by: #nobody doesn't exist as a model\n"},
      {"missing entry point", trigger("#probe", "none") + Transfer, 0,
       "Error: epPublisher does not have an EP: none\n"},
      {"no entry point publisher", trigger("#monitor", "sample"), 0,
       "Model monitor is not an entry-point publisher\n"},
      {"no field link",
       "<Activity xsi:type=\"Schedule:Transfer\" Name=\"c\"/>" + Transfer, 0,
       "For transfer activity c FieldLink is not set! \n"},
      {"unknown field link",
       "<Activity xsi:type=\"Schedule:Transfer\" Name=\"c\"><FieldLink "
       "xlink:href=\"#nolink\"/></Activity>",
       0, "Could not find field link: #nolink\n"},
      {"incomplete trigger",
       "<Activity xsi:type=\"Schedule:Trigger\" Name=\"c\"><Provider "
       "xlink:href=\"#probe\"/></Activity>",
       0, "For trigger activity c not all the fields are set! \n"},
      {"other type", "<Activity xsi:type=\"Schedule:Wait\" Name=\"w\"/>", 0,
       "Activity w is not Transfer or Trigger! \n"},
      {"both words",
       "<Activity xsi:type=\"TriggerTransfer\" Name=\"b\"><FieldLink "
       "xlink:href=\"link1\"/></Activity>",
       1, ""},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new name per row, because the rows share one simulator and a task name that is taken keeps
    // its first task.
    std::string name = "task" + std::to_string(n++);
    Outcome outcome = load(schedule(task(name, c.activities)));
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(c.message, outcome.printed);
    vorn::smp2::task::Task *found = sim()->getTask(name);
    ASSERT_NE(nullptr, found);
    // The row with both words in its type has a field link and no provider. It counts as a
    // transfer, and its reference works without a #.
    EXPECT_EQ(c.kept, found->getActivities().size());
  }
}

// The activities run in the order they are written: first the copy, then the sample. The event
// starts at 1 ms and repeats twice after that, so the task runs at 1, 2 and 3 ms, and the last run
// falls exactly on the end of the 3 ms.
TEST_F(Smp2ScheduleLoaderTest, TasksRunAndPrintTheirProgram) {
  Outcome loaded = load(schedule(
      task("cycle", Transfer + trigger("board.asm.xml#probe", "sample")) +
      event("Schedule:SimulationEvent", "cycle",
            "<CycleTime>PT0.001S</CycleTime><Repeat>2</Repeat>", "PT0.001S")));
  ASSERT_EQ(0, loaded.status) << loaded.error;
  Outcome printed = command("print-task", {{"name", "cycle"}});
  EXPECT_EQ("Task cycle:\n"
            "  Transfer copy from probe.value to monitor.input\n"
            "  Trigger probe::sample\n",
            printed.printed);
  EXPECT_EQ("Invalid task name: 'none'",
            command("print-task", {{"name", "none"}}).error);
  // Tracing is switched on after the load and before time advances, so that all three copies leave
  // a line.
  EXPECT_EQ(0, command("trace-field-link", {{"link-id", "link1"}}).status);
  std::string run = smp2test::captureConsole([&] { advance(3000000); });
  // Three runs: the first copies the value before the first sample.
  EXPECT_EQ(3u, sim()
                    ->getModelPublisher(dynamic_cast<Smp::IModel *>(
                        sim()->getComponentByXMLId("probe")))
                    ->getFieldValue("periods", 0, 0, nullptr)
                    .value.int32Value);
  size_t lines = 0;
  // The first search uses the whole line, with both ends of the link; the later ones need just its
  // beginning. Each starts one character behind the last match, or it would find the same line
  // again.
  for (size_t at = run.find(
           "transfer: link1 from probe.value to monitor.input value: ");
       at != std::string::npos; at = run.find("transfer: link1 from", at + 1))
    ++lines;
  EXPECT_EQ(3u, lines) << run;
}

// A missing task skips its event with a message and does not fail the load.
TEST_F(Smp2ScheduleLoaderTest, EventsOfUnknownTasksAreSkipped) {
  Outcome outcome =
      load(schedule(event("Schedule:SimulationEvent", "ghost", "")));
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("Event for unknown task ghost skipped\n", outcome.printed);
  EXPECT_TRUE(events().empty());
}

// The second task holds two activities and the first one, so the count of 1 tells which of them
// was kept.
TEST_F(Smp2ScheduleLoaderTest, ADuplicateTaskKeepsTheFirst) {
  Outcome outcome = load(
      schedule(task("tick", Transfer) + task("tick", Transfer + Transfer)));
  EXPECT_EQ("error: Task tick already exists! \n", outcome.printed);
  EXPECT_EQ(1u, sim()->getTask("tick")->getActivities().size());
}

TEST_F(Smp2ScheduleLoaderTest, ALinkReplacedUnderItsKeyStaysUsable) {
  // Loaded before the link is replaced, so that the task has been built with the first link.
  // Without a Repeat the event goes on every millisecond.
  ASSERT_EQ(0,
            load(schedule(task("tick", Transfer) +
                          event("Schedule:SimulationEvent", "tick",
                                "<CycleTime>PT0.001S</CycleTime>", "PT0.001S")))
                .status);
  vorn::smp2::helper::FieldLink *first = sim()->getFieldLink("link1");
  Smp::IModel *probe =
      dynamic_cast<Smp::IModel *>(sim()->getComponentByXMLId("probe"));
  Smp::IModel *monitor =
      dynamic_cast<Smp::IModel *>(sim()->getComponentByXMLId("monitor"));
  // A new link under the same key, the other way round.
  ASSERT_TRUE(
      sim()->addFieldLink("", "link1", probe, "value", monitor, "input"));
  // The lookup by key now gives another object. The old pointer is compared and not followed.
  EXPECT_NE(first, sim()->getFieldLink("link1"));
  vorn::smp2::PublishedModel *from = sim()->getModelPublisher(probe);
  Smp::AnySimple value(Smp::ST_UInt32);
  value.value.uInt32Value = 77;
  // Nothing else changes this value: the probe does not schedule itself, and the task has no
  // trigger. The 77 in the monitor can therefore come just from the copies made at 1 and 2 ms.
  from->setFieldValue("value", 0, value, 0);
  captureConsoleRun(2000000);
  // The task still copies along the link it was built with.
  EXPECT_EQ(77u, sim()
                     ->getModelPublisher(monitor)
                     ->getFieldValue("input", 0, 0, nullptr)
                     .value.uInt32Value);
}

} // namespace
} // namespace schedule_loader_test
