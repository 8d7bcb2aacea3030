//===- SmpSimTest.cpp - The SmpSim class and its commands -----------------===//

#include "SmpSim.h"
#include "SmpTestSupport.h"
#include "Support/EventTestSupport.h"
#include "Support/ModelCommandSupport.h"

#include "vorn/Commands.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace smp_sim_test {
namespace {

using vorn::cmdtest::intArg;
using vorn::modeltest::invoke;
using vorn::modeltest::pathArg;
using vorn::modeltest::readText;
using vorn::modeltest::stringArg;

// The directory comes from a macro that must expand to a string; library("SmpLibraryA") ends in
// "/libSmpLibraryA.so".
std::string library(const char *name) {
  return std::string(VORN_SMP_TEST_LIBRARIES) + "/lib" + name + ".so";
}

class SmpSimTest : public testing::Test {
protected:
  // Loads the runtime plugin first, since the SmpSim class is looked up and instantiated by name
  // afterwards. A failed ASSERT leaves sim null and the test body is not run.
  void SetUp() override {
    ASSERT_LE(0, vorn_loadPlugin(VORN_SMP_RUNTIME));
    ASSERT_NE(nullptr, vorn_classForName("SmpSim"));
    // Marks the clock's object as a time source before it is passed on. NewNeedsATimeSource shows
    // that an object that is not one is refused.
    clock.TS.Super.IsTimeSource = 1;
    // No count is passed to vorn_createObject; the zeroed second element follows the one real
    // argument as the end of the list.
    vorn_CreateArg args[2] = {};
    args[0].Key = "timesource";
    args[0].Val.Typ = voTY_Obj;
    args[0].Val.Obj = &clock.TS.Super;
    sim = vorn_createObject("SmpSim", "ecss", args);
    ASSERT_NE(nullptr, sim);
  }
  void TearDown() override {
    // sim is null when SetUp stopped early or when a test has already disposed of the object.
    if (sim)
      vorn_disposeObject(sim);
  }

  /// Standard output of class command \p name; its status in \p status.
  std::string output(const char *name, std::vector<vorn_CmdArg> args = {},
                     int *status = nullptr, std::string *error = nullptr) {
    testing::internal::CaptureStdout();
    // The status is kept until the capture has been read, so that stdout is restored whatever the
    // command returned.
    int rc = invoke(sim, name, std::move(args), error);
    if (status)
      *status = rc;
    return testing::internal::GetCapturedStdout();
  }

  // The object under test is given a pointer to this clock. TearDown disposes of the object before
  // the fixture's members are destroyed, so the clock lives long enough.
  vorn::eventtest::TimeSource clock{1000000000u, voSE_Cpu, "smpClock"};
  // Owned by the fixture. A test that disposes of it must set it to null.
  vorn_Object *sim = nullptr;
};

TEST_F(SmpSimTest, AFreshObjectListsTheBuiltInTypes) {
  EXPECT_EQ(readText(std::string(VORN_SMP_GOLDEN) + "/list_types.out"),
            output("list-types"));
}

TEST_F(SmpSimTest, AFreshTreeIsTheSimulatorAlone) {
  EXPECT_EQ("Simulator\n", output("print-tree"));
}

TEST_F(SmpSimTest, LoadedLibrariesAreListedInOrderOfLoading) {
  EXPECT_EQ("SMP Plugins Loaded:\n", output("list-plugins"));
  std::string a = library("SmpLibraryA");
  // Starts at a failing value, so that success has to be reported by the command itself.
  int status = -1;
  output("load", {pathArg("path", a.c_str())}, &status);
  EXPECT_EQ(0, status);
  output("load", {pathArg("path", a.c_str())}, &status);
  EXPECT_EQ(0, status);
  // The header is followed by one tab-indented path per load, so loading the same library twice
  // lists it twice.
  EXPECT_EQ("SMP Plugins Loaded:\n\t" + a + "\n\t" + a + "\n",
            output("list-plugins"));
}

TEST_F(SmpSimTest, FailedLoadsAreCommandErrorsAndAddNothing) {
  struct Case {
    std::string path;
    const char *error; // a part of the command error
  } cases[] = {
      {library("SmpMissing"), "cannot open shared object file"},
      {library("SmpNoFinalise"), "undefined symbol: Finalise"},
      {library("SmpInitFails"), "smp plugin init failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Starts at the success value, the opposite of the test above, because here the command must
    // report a failure.
    int status = 0;
    std::string error;
    output("load", {pathArg("path", c.path.c_str())}, &status, &error);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
  }
  // Only the header is left, as in a new object.
  EXPECT_EQ("SMP Plugins Loaded:\n", output("list-plugins"));
}

TEST_F(SmpSimTest, LogNamesTheSimulatorAsSender) {
  vorn::eventtest::LogCapture log;
  // Level 2 must arrive in the host log as a warning and level 4 as a debug message, each with the
  // sender's name in front.
  output("log", {stringArg("message", "ready"), intArg("level", 2)});
  output("log", {stringArg("message", "deep"), intArg("level", 4)});
  EXPECT_EQ(1u, log.count(voLL_Warning, "Simulator: ready"));
  EXPECT_EQ(1u, log.count(voLL_Debug, "Simulator: deep"));
}

TEST_F(SmpSimTest, DeletingTheObjectFinalisesItsLibraries) {
  vorn::eventtest::LogCapture log;
  output("load", {pathArg("path", library("SmpLibraryB").c_str())});
  // Disposes of the object while the log is still being captured, since the library reports its
  // finalisation at this point.
  vorn_disposeObject(sim);
  // Keeps TearDown from disposing of the same object a second time.
  sim = nullptr;
  EXPECT_EQ(1u, log.count(voLL_Warning, "Simulator: SmpLibraryB finalised"));
}

TEST_F(SmpSimTest, NewNeedsATimeSource) {
  // The command must fail and must also leave no half-made object registered under the name.
  EXPECT_NE(0, vorn_execCommand("SmpSim.new name=untimed"));
  EXPECT_EQ(nullptr, vorn_objectForName("untimed"));
  vorn_CreateArg args[2] = {};
  args[0].Key = "timesource";
  args[0].Val.Typ = voTY_Obj;
  args[0].Val.Obj = sim; // an object, but not a time source
  EXPECT_EQ(nullptr, vorn_createObject("SmpSim", "wrong", args));
}

using namespace vorn::smptest;

// The tree is root, models and empty at depth 1, plain and composite at 2, inner at 3 and leaf at
// 4. Each level adds two spaces, so leaf is printed after eight.
TEST(SmpPrintTree, ContainersAndComponentsAreIndentedByDepth) {
  // The parent argument only sets the link upwards. The links downwards are made by the push_back
  // and AddComponent calls below, and both are needed for a complete tree.
  Model root("root", nullptr);
  Container models("models", &root), empty("empty", &root);
  Model plain("plain", &models), composite("composite", &models);
  Container inner("inner", &composite);
  Model leaf("leaf", &inner);
  root.containers.push_back(&models);
  // Added after models, so it is printed after the whole subtree of models.
  root.containers.push_back(&empty);
  models.AddComponent(&plain);
  models.AddComponent(&composite);
  composite.containers.push_back(&inner);
  inner.AddComponent(&leaf);
  vorn::SStream os;
  vorn::smp::printComposite(os, 0, &root);
  // Every component here is a composite, so each is printed as one.
  EXPECT_EQ("root\n"
            "  models\n"
            "    plain\n"
            "    composite\n"
            "      inner\n"
            "        leaf\n"
            "  empty\n",
            os.str());
}

} // namespace
} // namespace smp_sim_test
