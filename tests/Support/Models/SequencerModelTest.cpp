//===- SequencerModelTest.cpp - Command files run at simulated times ------===//
//
// A Clock at 1 GHz is the sequencer's time source. The command files
// change a device property, so how often and in which order they ran can
// be read back from it.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"
#include "../ModelCommandSupport.h"
#include "../ObjsysTestSupport.h"
#include "../TempDir.h"

#include "vorn/Clock.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Time.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace vorn;
using namespace vorn::modeltest;

namespace {

class SequencerTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    clockmodel::registerClock();
    sequencermodel::registerSequencer();
    vorn_Class *dev = deviceClass();
    vorn_addProperty(dev, "count", VORN_OFFSETOF(objsys_test::Device, U32),
                     voTY_U32, 1, nullptr, nullptr, "runs");
    vorn_addProperty(dev, "last", VORN_OFFSETOF(objsys_test::Device, U64),
                     voTY_U64, 1, nullptr, nullptr, "last file");
    Clk = vorn_createObject("Clock", "clk", nullptr);
    Dev = vorn_createObject("Device", "dev0", nullptr);
    Seq = vorn_createObject("ScriptSequencer", "seq0", nullptr);
    ASSERT_TRUE(Clk && Dev && Seq);
    vorn_setTimeSource(Seq, Clk);
  }
  /// A command file that counts its runs and leaves \p mark in "last".
  std::string script(const std::string &name, int mark) {
    return Dir.write(name, "dev0.count = dev0.count + 1\ndev0.last = " +
                               std::to_string(mark) + "\n");
  }
  int add(const std::string &file, double time, double cycle = 0.0,
          std::string *error = nullptr) {
    std::vector<vorn_CmdArg> args = {pathArg("file", file.c_str()),
                                     realArg("time", time)};
    if (cycle != 0.0)
      args.push_back(realArg("cycle", cycle));
    return invoke(Seq, "add-sequence", args, error);
  }
  uint32_t count() { return vorn_getValueU32(Dev, "count", 0); }
  uint64_t last() { return vorn_getValueU64(Dev, "last", 0); }
  void advance(double secs) {
    auto *clock =
        static_cast<vorn_ClockIface *>(vorn_getInterface(Clk, "ClockIface", 0));
    clock->advanceCycles(Clk, uint64_t(secs * 1e9 + 0.5));
  }

  eventtest::LogCapture Log;
  test::TempDir Dir;
  vorn_Object *Clk = nullptr, *Dev = nullptr, *Seq = nullptr;
};

TEST_F(SequencerTest, EarliestEntryRunsFirstAndOneShotsRunOnce) {
  advance(0.5); // entries count from the moment they are added
  ASSERT_EQ(0, add(script("five.vorn", 5), 5.0));
  ASSERT_EQ(0, add(script("two.vorn", 2), 2.0));
  // The same run time again at the same instant: ignored.
  ASSERT_EQ(0, add(script("other.vorn", 9), 2.0));
  advance(1.9);
  EXPECT_EQ(0u, count());
  advance(0.2); // 2.6 s: the second file
  EXPECT_EQ(1u, count());
  EXPECT_EQ(2u, last());
  advance(3.0); // 5.6 s: the first file
  EXPECT_EQ(2u, count());
  EXPECT_EQ(5u, last());
  advance(10.0); // nothing left to run
  EXPECT_EQ(2u, count());
}

TEST_F(SequencerTest, CyclicEntryRunsAtTimeThenEveryCycle) {
  ASSERT_EQ(0, add(script("tick.vorn", 1), 0.001, 0.002));
  struct Step {
    double Advance;
    uint32_t Runs;
  } steps[] = {{0.0009, 0}, {0.0002, 1}, {0.0018, 1},
               {0.0002, 2}, {0.0040, 4}};
  for (const Step &s : steps) {
    advance(s.Advance);
    EXPECT_EQ(s.Runs, count()) << "after " << vorn_getSecs(
                                      reinterpret_cast<vorn_TimeSource *>(Clk));
  }
}

TEST_F(SequencerTest, FailingFilesAreReportedAndTheScheduleGoesOn) {
  std::string bad = Dir.write("bad.vorn", "no-such-command-here\n");
  std::string missing = Dir / "missing.vorn";
  ASSERT_EQ(0, add(bad, 1.0));
  ASSERT_EQ(0, add(missing, 2.0));
  ASSERT_EQ(0, add(script("good.vorn", 3), 3.0));
  advance(3.5);
  EXPECT_EQ(1u, Log.count(voLL_Error, "Failed executing '" + bad + "'"));
  EXPECT_EQ(1u, Log.count(voLL_Error, "Failed executing '" + missing + "'"));
  EXPECT_EQ(1u, count());

  // A cycle of 0 or below would repeat at one moment forever: refused.
  std::string error;
  EXPECT_NE(0, add(script("z.vorn", 4), 1.0, -1.0, &error));
  EXPECT_EQ("cycle -1 refused: a cyclic sequence needs a positive cycle",
            error);
  advance(2.0);
  EXPECT_EQ(1u, count());
}

TEST_F(SequencerTest, WithoutATimeSourceAddingIsRefused) {
  vorn_Object *lone = vorn_createObject("ScriptSequencer", "seq1", nullptr);
  ASSERT_NE(nullptr, lone);
  std::string error;
  std::string file = script("x.vorn", 1);
  EXPECT_NE(0, invoke(lone, "add-sequence",
                      {pathArg("file", file.c_str()), realArg("time", 1.0)},
                      &error));
  EXPECT_EQ("seq1 has no time source: set one before adding sequences",
            error);
}

} // namespace
