//===- SamplerModelTest.cpp - Properties sampled into a CSV report --------===//
//
// A Clock at 1 GHz is the sampler's time source, so the SRT column counts
// nanoseconds; a small device holds the sampled values.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"
#include "../ModelCommandSupport.h"
#include "../ObjsysTestSupport.h"
#include "../TempDir.h"

#include "vorn/Clock.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/BuiltinModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

using namespace vorn;
using namespace vorn::modeltest;

namespace {

// Drives a sampler object through its commands and compares the CSV text it leaves on disk with
// the expected rows. The fixture makes a clock and a device whose fields are published as
// properties; a test adds properties to the sampler, opens a file, sets the clock as time source
// and moves time by hand. No row falls due while time stands still, so fields set before a step
// are the values that the rows of that step must show. The file is closed before it is read back.
class SamplerTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    clockmodel::registerClock();
    samplermodel::registerSampler();
    vorn_Class *dev = deviceClass();
    vorn_addProperty(dev, "value", VORN_OFFSETOF(objsys_test::Device, U32),
                     voTY_U32, 1, nullptr, nullptr, "a value");
    // Four elements, so regs[0] to regs[3] can be sampled and regs[9] lies past the end.
    vorn_addProperty(dev, "regs", VORN_OFFSETOF(objsys_test::Device, Regs),
                     voTY_U32, 4, nullptr, nullptr, "registers");
    Clk = vorn_createObject("Clock", "clk", nullptr);
    Dev = vorn_createObject("Device", "dev0", nullptr);
    ASSERT_TRUE(Clk && Dev);
    Path = Dir / "samples.csv";
  }
  vorn_Object *sampler(double freq, const char *name = "sampler0") {
    // vorn_createObject gets no count, so the entry with the null name marks the end of the list
    // and must stay last.
    vorn_CreateArg args[] = {{"freq", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_Double;
    args[0].Val.d = freq;
    return vorn_createObject("Sampler", name, args);
  }
  objsys_test::Device *device() {
    // Writes through this pointer skip the property calls, yet the sampler sees them, because the
    // offsets given in SetUp lead to the same fields.
    return reinterpret_cast<objsys_test::Device *>(Dev);
  }
  void advance(double secs) {
    auto *clock =
        static_cast<vorn_ClockIface *>(vorn_getInterface(Clk, "ClockIface", 0));
    // The 0.5 rounds to the nearest nanosecond. The cast alone would cut a product just below a
    // whole number down by one, and a row due at exactly that instant would be missed.
    clock->advanceCycles(Clk, uint64_t(secs * 1e9 + 0.5));
  }

  eventtest::LogCapture Log;
  test::TempDir Dir;
  vorn_Object *Clk = nullptr, *Dev = nullptr;
  std::string Path;
};

TEST_F(SamplerTest, OneRowPerPeriodWithTheValuesOfThatMoment) {
  vorn_Object *s = sampler(10.0);
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(0, invoke(s, "add", {propArg("prop", Dev, "value")}));
  ASSERT_EQ(0, invoke(s, "add", {propArg("prop", Dev, "regs[2]")}));
  // The header is built from the properties known at this point, so both of its columns have to be
  // added first.
  ASSERT_EQ(0, invoke(s, "open-csv", {pathArg("file", Path.c_str())}));
  vorn_setTimeSource(s, Clk);
  device()->U32 = 7;
  device()->Regs[2] = 0xAB;
  advance(0.1);
  device()->U32 = 8;
  // Time goes from 0.1 to 0.25 s, so only the row at 0.2 s falls due; the later step of 0.05 s
  // reaches the one at 0.3 s.
  advance(0.15);
  // Added after the header: a value in later rows, no header column.
  ASSERT_EQ(0, invoke(s, "add", {propArg("prop", Dev, "value")}));
  advance(0.05);
  ASSERT_EQ(0, invoke(s, "close-csv", {}));
  advance(0.5); // closed: no more rows, the event goes on
  EXPECT_EQ("SRT,dev0.value,dev0.regs[2]\n"
            "100000000,7,171\n"
            "200000000,8,171\n"
            "300000000,8,171,8\n",
            readText(Path));
}

TEST_F(SamplerTest, DefaultIsOneRowPerSecondAndNoPropertyGivesOnlyTime) {
  vorn_Object *s = vorn_createObject("Sampler", "sampler0", nullptr);
  ASSERT_NE(nullptr, s);
  vorn_setTimeSource(s, Clk);
  advance(1.0); // before the file is open: nothing written, event goes on
  ASSERT_EQ(0, invoke(s, "open-csv", {pathArg("file", Path.c_str())}));
  // Time goes from 1.0 to 3.5 s, which gives rows at 2 and 3 s: opening the file does not restart
  // the period.
  advance(2.5);
  invoke(s, "close-csv", {});
  EXPECT_EQ("SRT\n2000000000\n3000000000\n", readText(Path));
}

TEST_F(SamplerTest, BadInputIsAClearErrorAndSamplingGoesOn) {
  vorn_Object *s = sampler(1.0);
  ASSERT_NE(nullptr, s);
  std::string error;
  EXPECT_NE(0, invoke(s, "add", {propArg("prop", Dev, "nosuch")}, &error));
  EXPECT_EQ("Could not create property accessor for: dev0.nosuch", error);
  EXPECT_NE(0, invoke(s, "add", {propArg("prop", Dev, "regs[9]")}, &error));
  EXPECT_EQ("Could not create property accessor for: dev0.regs[9]", error);

  std::string bad = Dir / "missing/dir/x.csv";
  EXPECT_NE(0, invoke(s, "open-csv", {pathArg("file", bad.c_str())}, &error));
  EXPECT_EQ("Could not open CSV file for writing.", error);
  // The failed open above still counts as an open file, so even a good path is refused until
  // close-csv has run.
  EXPECT_NE(0, invoke(s, "open-csv", {pathArg("file", Path.c_str())}, &error));
  EXPECT_EQ("CSV file is already open, close it first.", error);
  vorn_setTimeSource(s, Clk);
  advance(1.0); // rows into the failed stream are dropped
  EXPECT_EQ(0, invoke(s, "close-csv", {}));
  EXPECT_EQ(0, invoke(s, "close-csv", {})); // nothing open: still 0
  ASSERT_EQ(0, invoke(s, "open-csv", {pathArg("file", Path.c_str())}));
  advance(1.0);
  invoke(s, "close-csv", {});
  EXPECT_EQ("SRT\n2000000000\n", readText(Path));

  // A period of 0 or below, or not a number, is refused at creation.
  for (double freq : {0.0, -2.0, std::nan("")}) {
    SCOPED_TRACE(freq);
    // Emptied in each round, so that the message for one frequency cannot pass for that of the
    // next.
    Log.clear();
    // Every ordered comparison with NaN is false, so a plain test for freq <= 0 would let it
    // through; hence its own round beside 0 and -2.
    EXPECT_EQ(nullptr, sampler(freq, "refused"));
    EXPECT_FALSE(Log.empty());
  }
}

} // namespace
