//===- SimulatorTest.cpp - State machine, services and library loading ----===//

#include "Simulator.h"
#include "SmpTestSupport.h"

#include "Support/EventTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace smp_simulator_test {
namespace {

using namespace vorn::smp;
using vorn::smptest::CountingEntryPoint;
using State = Smp::SimulatorStateKind;

using Operation = std::function<void(Simulator &)>;

// Maps the operation names used in the StateMachine table to calls, so that a case can be written
// as text and the same text can go into its trace. The static map is built on the first call and
// shared afterwards. Callers look names up with at(), so a misspelled name throws instead of
// silently skipping a step.
const std::map<std::string, Operation> &operations() {
  static const std::map<std::string, Operation> table = {
      {"Publish", [](Simulator &s) { s.Publish(); }},
      {"Configure", [](Simulator &s) { s.Configure(); }},
      {"Connect", [](Simulator &s) { s.Connect(); }},
      {"Initialise", [](Simulator &s) { s.Initialise(); }},
      {"Run", [](Simulator &s) { s.Run(); }},
      {"Hold", [](Simulator &s) { s.Hold(true); }},
      {"Store", [](Simulator &s) { s.Store("f"); }},
      {"Restore", [](Simulator &s) { s.Restore("f"); }},
      {"Reconnect", [](Simulator &s) { s.Reconnect(nullptr); }},
      {"Exit", [](Simulator &s) { s.Exit(); }},
      {"Abort", [](Simulator &s) { s.Abort(); }},
  };
  return table;
}

// Expected stderr of an operation that is allowed only in the Building state. The text quotes the
// condition that failed, not the state the simulator was in: Publish after Connect prints this
// line while the state stays Standby.
const char *const Building =
    "smp: refused: simState == Smp::SimulatorStateKind::SSK_Building\n";
const char *const Standby =
    "smp: refused: simState == Smp::SimulatorStateKind::SSK_Standby\n";
// Hold and Abort are refused with this text unless the simulator is Executing.
const char *const Executing =
    "smp: refused: simState == Smp::SimulatorStateKind::SSK_Executing\n";

class SmpSimulatorTest : public testing::Test {
protected:
  // Every simulator here is built on this clock. As a fixture member it outlives the simulators,
  // which are locals of the test bodies.
  vorn::eventtest::TimeSource clock;
};

// Each case brings a new simulator into a start state, applies one operation and checks both the
// resulting state and the exact diagnostic. A refused operation must leave the state as it was.
TEST_F(SmpSimulatorTest, StateMachine) {
  struct Case {
    // Operations that lead to the start state, applied in order. An empty list starts in Building;
    // {"Connect", "Run"} starts in Executing.
    std::vector<const char *> before;
    const char *operation;
    State after;
    // The whole of the expected stderr, not a part of it; "" means the operation is accepted
    // without a message.
    const char *diagnostic;
  } cases[] = {
      {{}, "Publish", State::SSK_Building, ""},
      {{}, "Configure", State::SSK_Building, ""},
      {{}, "Connect", State::SSK_Standby, ""},
      {{}, "Initialise", State::SSK_Building, Standby},
      {{}, "Run", State::SSK_Building, Standby},
      {{}, "Hold", State::SSK_Building, Executing},
      {{}, "Store", State::SSK_Building, Standby},
      {{}, "Exit", State::SSK_Building, Standby},
      {{}, "Abort", State::SSK_Building, Executing},
      {{"Connect"}, "Initialise", State::SSK_Standby, ""},
      {{"Connect"}, "Run", State::SSK_Executing, ""},
      {{"Connect"}, "Store", State::SSK_Standby, ""},
      {{"Connect"}, "Restore", State::SSK_Standby, ""},
      {{"Connect"}, "Reconnect", State::SSK_Standby, ""},
      {{"Connect"}, "Exit", State::SSK_Exiting, ""},
      {{"Connect"}, "Publish", State::SSK_Standby, Building},
      {{"Connect"}, "Connect", State::SSK_Standby, Building},
      {{"Connect"}, "Hold", State::SSK_Standby, Executing},
      {{"Connect"}, "Abort", State::SSK_Standby, Executing},
      {{"Connect", "Run"}, "Hold", State::SSK_Standby, ""},
      {{"Connect", "Run"}, "Abort", State::SSK_Aborting, ""},
      {{"Connect", "Run"}, "Run", State::SSK_Executing, Standby},
      {{"Connect", "Run"}, "Store", State::SSK_Executing, Standby},
      {{"Connect", "Run"}, "Configure", State::SSK_Executing, Building},
      {{"Connect", "Run", "Hold"}, "Run", State::SSK_Executing, ""},
      {{"Connect", "Exit"}, "Run", State::SSK_Exiting, Standby},
      {{"Connect", "Exit"}, "Abort", State::SSK_Exiting, Executing},
      {{"Connect", "Run", "Abort"}, "Hold", State::SSK_Aborting, Executing},
      {{"Connect", "Run", "Abort"}, "Exit", State::SSK_Aborting, Standby},
  };
  for (const Case &c : cases) {
    std::string trace;
    for (const char *op : c.before)
      trace += std::string(op) + ", ";
    // Names the failing case by its path, for example "Connect, Run, Hold" for the case that holds
    // a running simulator.
    SCOPED_TRACE(trace + c.operation);
    // A new simulator for each case keeps the state reached by one case from leaking into the
    // next.
    Simulator simulator(clock.get());
    EXPECT_EQ(State::SSK_Building, simulator.GetState());
    for (const char *op : c.before)
      operations().at(op)(simulator);
    // Capturing starts after the preparing steps, so only the output of the operation under test
    // is compared.
    testing::internal::CaptureStderr();
    operations().at(c.operation)(simulator);
    EXPECT_EQ(c.diagnostic, testing::internal::GetCapturedStderr());
    EXPECT_EQ(c.after, simulator.GetState());
  }
}

// Entry points are added in Building, Standby, Executing, Standby after a hold, and from inside
// Initialise. Only those added in Building or Standby before the call may run, and they run in the
// order they were added.
TEST_F(SmpSimulatorTest, InitialisationRunsTheEntryPointsAddedBeforeExecuting) {
  Simulator simulator(clock.get());
  std::vector<std::string> order;
  // The returned entry point outlives this call, so its action copies the name pointer, which
  // refers to a string literal, and refers directly to the test's own vector.
  auto recorder = [&](const char *name) {
    return CountingEntryPoint(name, [&order, name] { order.push_back(name); });
  };
  CountingEntryPoint building = recorder("building"),
                     standby = recorder("standby"),
                     executing = recorder("executing"),
                     again = recorder("again");
  // Starts with a value other than the expected Initialising, so the check below also fails if the
  // probe never runs.
  State seenInside = State::SSK_Building;
  CountingEntryPoint late("late");
  // Runs in the middle of Initialise, where it records the state and tries to add one more entry
  // point. That one must not run in the same initialisation.
  CountingEntryPoint probe("probe", [&] {
    seenInside = simulator.GetState();
    simulator.AddInitEntryPoint(&late);
  });
  simulator.AddInitEntryPoint(&building);
  simulator.AddInitEntryPoint(&probe);
  simulator.Connect();
  simulator.AddInitEntryPoint(&standby);
  simulator.Run();
  simulator.AddInitEntryPoint(&executing);
  // Initialise is accepted only in Standby, so the running simulator has to be held first.
  simulator.Hold(false);
  simulator.AddInitEntryPoint(&again);
  simulator.Initialise();
  EXPECT_EQ((std::vector<std::string>{"building", "standby", "again"}), order);
  EXPECT_EQ(State::SSK_Initialising, seenInside);
  EXPECT_EQ(0, late.runs);
  EXPECT_EQ(0, executing.runs);
  EXPECT_EQ(State::SSK_Standby, simulator.GetState());
  // Entry points stay registered after they have run, so a second initialisation runs them again
  // and the count of the first one rises from 1 to 2.
  simulator.Initialise();
  EXPECT_EQ(2, building.runs);
}

TEST_F(SmpSimulatorTest, ServicesAndWhatIsNotProvided) {
  Simulator simulator(clock.get());
  EXPECT_STREQ("Simulator", simulator.GetName());
  EXPECT_EQ(nullptr, simulator.GetParent());
  EXPECT_EQ(0u, simulator.GetContainers()->size());
  EXPECT_EQ(nullptr, simulator.GetContainer("any"));
  EXPECT_STREQ("logger", simulator.GetLogger()->GetName());
  EXPECT_STREQ("Scheduler", simulator.GetScheduler()->GetName());
  EXPECT_STREQ("Resolver", simulator.GetResolver()->GetName());
  EXPECT_EQ(nullptr, simulator.GetTimeKeeper());
  EXPECT_EQ(nullptr, simulator.GetEventManager());
  EXPECT_EQ(nullptr, simulator.GetLinkRegistry());
  EXPECT_EQ(nullptr, simulator.CreateInstance(Smp::Uuid(), "m", "", nullptr));
  EXPECT_EQ(0u, simulator.GetFactories()->size());
  EXPECT_NE(nullptr, simulator.GetTypeRegistry());

  // The services are not in the list until added; names may repeat.
  EXPECT_EQ(nullptr, simulator.GetService("logger"));
  // Keeps the pointers so that the lookups below can check for the identical objects, not just for
  // equal names.
  Smp::Services::ILogger *logger = simulator.GetLogger();
  Smp::Services::IScheduler *scheduler = simulator.GetScheduler();
  simulator.AddService(logger);
  simulator.AddService(scheduler);
  // The second entry under the same name must not disturb the lookup, which still finds the
  // logger.
  simulator.AddService(logger);
  EXPECT_EQ(logger, simulator.GetService("logger"));
  EXPECT_EQ(scheduler, simulator.GetService("Scheduler"));
  // The resolver is available from GetResolver but was not added, so it cannot be found by name.
  EXPECT_EQ(nullptr, simulator.GetService("Resolver"));
}

// Turns a bare name into a path in the test library directory: "SmpMissing" gives a path ending in
// "/libSmpMissing.so". The file need not exist.
std::string library(const char *name) {
  return std::string(VORN_SMP_TEST_LIBRARIES) + "/lib" + name + ".so";
}

/// The message of the runtime error that loading \p path throws, or "".
std::string loadError(Simulator &simulator, const std::string &path) {
  try {
    simulator.LoadLibrary(path.c_str());
  } catch (const std::runtime_error &e) {
    // The text is copied into the returned string before the exception object goes away.
    // Exceptions of other types pass through to the test.
    return e.what();
  }
  // For a load that unexpectedly succeeds, the caller searches this empty text for its message
  // part and fails.
  return "";
}

TEST_F(SmpSimulatorTest, LoadingFailuresAddNothing) {
  vorn::eventtest::LogCapture log;
  std::string notLibrary =
      std::string(std::getenv("VORN_TEST_TMP") ? std::getenv("VORN_TEST_TMP")
                                               : "/tmp") +
      "/smp_not_a_library.so";
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before it is loaded.
  std::ofstream(notLibrary) << "plain text\n";
  Simulator simulator(clock.get());
  struct Case {
    std::string path;
    std::string message; // a part of the loader's message
  } cases[] = {
      {library("SmpMissing"), "cannot open shared object file"},
      {notLibrary, "smp_not_a_library.so"},
      {library("SmpNoFinalise"), "Finalise"},
      {library("SmpInitFails"), "smp plugin init failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::string message = loadError(simulator, c.path);
    EXPECT_NE(std::string::npos, message.find(c.message)) << message;
  }
  // All four loads failed, so none of them may leave an entry behind.
  EXPECT_TRUE(simulator.getPluginManager().plugins.empty());
  // Without Finalise the library is not initialised; a failed one is not
  // finalised.
  EXPECT_EQ(0u,
            log.count(voLL_Warning, "Simulator: SmpNoFinalise initialised"));
  // This library got as far as logging from its initialisation before the load was reported as
  // failed.
  EXPECT_EQ(1u, log.count(voLL_Warning, "Simulator: SmpInitFails initialised"));
  std::remove(notLibrary.c_str());
  log.clear();
  { Simulator other(clock.get()); }
  EXPECT_EQ(0u, log.count(voLL_Warning, "Simulator: SmpInitFails finalised"));
}

TEST_F(SmpSimulatorTest, LibrariesAreFinalisedLastLoadedFirst) {
  vorn::eventtest::LogCapture log;
  {
    Simulator simulator(clock.get());
    simulator.LoadLibrary(library("SmpLibraryA").c_str());
    simulator.LoadLibrary(library("SmpLibraryB").c_str());
    // Loading the same path again makes an entry of its own, which is why three entries are
    // expected for two different libraries.
    simulator.LoadLibrary(library("SmpLibraryA").c_str());
    // Stops the test on a wrong count, because the next check indexes the second entry.
    ASSERT_EQ(3u, simulator.getPluginManager().plugins.size());
    EXPECT_EQ(library("SmpLibraryB"),
              simulator.getPluginManager().plugins[1]->path);
    // Drops the messages from loading, so that what remains after the scope ends comes from
    // destroying the simulator.
    log.clear();
  }
  // Takes over every captured entry, so an additional message would fail the comparison as well as
  // a missing one.
  std::vector<std::string> messages;
  for (const auto &entry : log.entries())
    messages.push_back(entry.Message);
  EXPECT_EQ((std::vector<std::string>{"Simulator: SmpLibraryA finalised",
                                      "Simulator: SmpLibraryB finalised",
                                      "Simulator: SmpLibraryA finalised"}),
            messages);
}

} // namespace
} // namespace smp_simulator_test
