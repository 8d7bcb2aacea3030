//===- ProfilerModelTest.cpp - Counters of a period in a CSV report -------===//
//
// A counting processor at 1 MHz is the profiler's time source; the test
// sets its statistics between periods and reads the rows back, once here
// and once with Python's csv module.
//
//===----------------------------------------------------------------------===//

#include "../CountingCpuSupport.h"
#include "../EventTestSupport.h"
#include "../ModelCommandSupport.h"
#include "../ObjsysTestSupport.h"
#include "../TempDir.h"

#include "vorn/Clock.h"
#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/BuiltinModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::modeltest;

namespace {

using Row = std::vector<std::string>;

// Runs the profiler on a time source that the test advances, and checks the CSV rows and log lines
// produced at the end of each period. A test opens the report, sets the time source, which starts
// the sampling, changes counters, lets time pass and closes the report before reading it. parseCsv
// cuts the text at line feeds and commas without regard to quotes, and column then pairs a row
// with the header so that cells are looked up by name.
std::vector<Row> parseCsv(const std::string &text) {
  std::vector<Row> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Row row;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ','))
      row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

/// A memory space stand-in whose statistics the test sets.
struct StatSpace {
  // Has to stay the first member, as pointers to the object are cast to StatSpace and back.
  vorn_Object Super;
  // Indexed directly by vorn_MemoryStat in getStat, without a range check, so a statistic's value
  // must be below 8.
  uint64_t Stats[8];
};

uint64_t getStat(void *ms, vorn_MemoryStat stat) {
  return static_cast<StatSpace *>(ms)->Stats[stat];
}

// Only the last of the eight entries shown is set; nothing but the statistics may be asked of this
// space.
MemorySpaceIface StatIface = {nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, getStat};

vorn_Object *createSpace(const char *, int32_t, const vorn_CreateArg *) {
  // The zero fill makes statistics that a test does not set read as 0. The memory comes from
  // calloc, so disposeSpace has to release it with free.
  return static_cast<vorn_Object *>(calloc(1, sizeof(StatSpace)));
}

void disposeSpace(void *obj) { free(obj); }

class ProfilerTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    profilermodel::registerProfiler();
    clockmodel::registerClock();
    cputest::registerCountingCpu();
    vorn_Class *space = vorn_registerClass("StatSpace", createSpace,
                                           disposeSpace);
    ASSERT_NE(nullptr, space);
    vorn_addInterface(space, "MemorySpaceIface", "vorn::MemorySpaceIface",
                      &StatIface, 0, "");
    CpuObj = vorn_createObject("CountingCpu", "cpu0", nullptr);
    ASSERT_NE(nullptr, CpuObj);
    Path = Dir / "profile.csv";
  }
  // Gives null when the profiler refuses the frequency, which is the number of periods per
  // simulated second. The second entry of the array, with its null key, ends the arguments.
  vorn_Object *profiler(double freq, const char *name = "prof0") {
    vorn_CreateArg args[] = {{"freq", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_Double;
    args[0].Val.d = freq;
    return vorn_createObject("ExecutionProfiler", name, args);
  }
  cputest::CountingCpu *cpu() { return cputest::counting(CpuObj); }
  std::map<std::string, std::string> column(const Row &header,
                                            const Row &row) {
    std::map<std::string, std::string> m;
    // Stops at the shorter of the two rows. Looking up a column that got no cell yields an empty
    // string, which differs from every expected value.
    for (size_t i = 0; i < header.size() && i < row.size(); ++i)
      m[header[i]] = row[i];
    return m;
  }

  eventtest::LogCapture Log;
  test::TempDir Dir;
  vorn_Object *CpuObj = nullptr;
  std::string Path;
};

TEST_F(ProfilerTest, EachRowHoldsTheDifferencesOfItsPeriod) {
  vorn_Object *p = profiler(10.0);
  ASSERT_NE(nullptr, p);
  vorn_Object *space = vorn_createObject("StatSpace", "mem0", nullptr);
  ASSERT_EQ(0, vorn_connect(p, "memorySpace", space, "MemorySpaceIface"));
  auto *stats = reinterpret_cast<StatSpace *>(space)->Stats;
  ASSERT_EQ(0, invoke(p, "open-csv", {pathArg("file", Path.c_str())}));
  cpu()->Hdr.Stats.TrapsRaised = 100; // before sampling: a baseline
  cpu()->Hdr.Stats.ExecutedTranslatedBlocks = 40; // no baseline: since zero
  // Sampling starts here and takes the present trap count of 100 as its baseline, so the counters
  // above must be set before this call and those below after it.
  vorn_setTimeSource(p, CpuObj);

  // Five more traps, of which two are the interrupts counted on the next line; the TRAPS column
  // leaves those out and shows 3.
  cpu()->Hdr.Stats.TrapsRaised = 105;
  cpu()->Hdr.Stats.InterruptsTaken = 2;
  cpu()->Hdr.Stats.CasaCount = 9;
  stats[voMS_IoReads] = 11;
  stats[voMS_LockTime] = 70;
  // At 1 MHz and 10 periods per second a period is 100000 steps. With 30000 of them idle, 70000
  // remain for instructions and the idle time is 0.03 s.
  cpu()->run(100000, 30000); // one period of 0.1 s
  cpu()->Hdr.Stats.BypassReads = 3;
  cpu()->run(100000, 0);
  cpu()->run(50000); // half a period: no row
  invoke(p, "close-csv", {});

  std::vector<Row> rows = parseCsv(readText(Path));
  // The header and two full periods. Neither the half period nor closing the file adds a row.
  ASSERT_EQ(3u, rows.size());
  ASSERT_EQ(45u, rows[0].size());
  ASSERT_EQ(45u, rows[1].size());
  auto first = column(rows[0], rows[1]);
  auto second = column(rows[0], rows[2]);
  struct Want {
    const char *Column;
    const char *First, *Second;
  } want[] = {
      {"TIME", "0.10", "0.20"},
      {"SRT", "0.10", "0.10"},
      {"IDLE", "0.03", "0.0"}, // the stream writes zero as 0.0
      {"STEPS(TOTAL)", "100000", "100000"},
      {"STEPS(INSTRUCTIONS)", "70000", "100000"},
      {"STEPS(IDLE)", "30000", "0"},
      {"TRAPS", "3", "0"},
      {"INTERRUPTS", "2", "0"},
      {"CASA COUNT", "9", "0"},
      {"BYPASS RD", "0", "3"},
      {"IO RD", "11", "0"},
      {"IO LOCK TIME", "70", "0"},
      {"BLOCKS", "40", "0"},
      {"SCHED", "0", "0"},
  };
  for (const Want &w : want) {
    SCOPED_TRACE(w.Column);
    EXPECT_EQ(w.First, first[w.Column]);
    EXPECT_EQ(w.Second, second[w.Column]);
  }
}

TEST_F(ProfilerTest, PythonsCsvModuleReadsTheReport) {
  // The shell returns a status other than 0 when either the interpreter or the module is missing,
  // and the test is then skipped instead of failing.
  if (std::system("python3 -c 'import csv' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3 with its csv module is not installed";
  vorn_Object *p = profiler(1000.0);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, invoke(p, "open-csv", {pathArg("file", Path.c_str())}));
  vorn_setTimeSource(p, CpuObj);
  // 1000 periods per second at 1 MHz make 1000 steps a period, so each run completes one row.
  for (int i = 0; i < 4; ++i)
    cpu()->run(1000);
  invoke(p, "close-csv", {});
  // DictReader takes the header as keys, which leaves four data rows. Their times, 0.001 to 0.004
  // s, all print as zero with two decimals. A failed assertion ends Python with a status other
  // than 0, which the last check detects.
  std::string check = Dir.write(
      "check.py",
      "import csv, sys\n"
      "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
      "assert len(rows) == 4, rows\n"
      "assert all(len(r) == 45 for r in rows)\n"
      "assert [int(r['STEPS(TOTAL)']) for r in rows] == [1000] * 4\n"
      "assert [float(r['TIME']) for r in rows] == [0.0, 0.0, 0.0, 0.0]\n");
  EXPECT_EQ(0, std::system(("python3 " + check + " " + Path).c_str()));
}

TEST_F(ProfilerTest, InfoLinesFollowTheirFlags) {
  vorn_Object *p = profiler(1.0);
  ASSERT_NE(nullptr, p);
  vorn_writeValueUnsigned(p, "config.printExecStats", 1, 0);
  vorn_writeValueUnsigned(p, "config.printFetchStats", 1, 0);
  vorn_setTimeSource(p, CpuObj);
  cpu()->Hdr.Stats.AtcFetchIRMisses = 4;
  // One full period at 1 Hz. Its 10 idle steps are taken from the 1000000 to give 999990
  // instruction steps.
  cpu()->run(1000000, 10);
  EXPECT_EQ(1u, Log.count(voLL_Info,
                          "exec stats for cpu0: steps: 1000000, "
                          "instruction-steps: 999990, idle-steps: 10, "
                          "traps-taken: 0, interrupts-taken: 0"));
  EXPECT_EQ(1u, Log.count(voLL_Info, "fetch stats for cpu0: "
                                     "atc-fetch-ir-misses: 4, "
                                     "eop-fallthrough 0"));
  // Removes the lines of the first period, so that the empty log below proves that the second one
  // printed nothing.
  Log.clear();
  vorn_writeValueUnsigned(p, "config.printExecStats", 0, 0);
  vorn_writeValueUnsigned(p, "config.printFetchStats", 0, 0);
  cpu()->run(1000000);
  EXPECT_TRUE(Log.empty());
}

TEST_F(ProfilerTest, AClockTimeSourceGivesOnlyTheShortLineAndNoRows) {
  vorn_Object *clk = vorn_createObject("Clock", "clk", nullptr);
  vorn_Object *p = profiler(2.0);
  ASSERT_TRUE(clk && p);
  vorn_writeValueUnsigned(p, "config.printExecTime", 1, 0);
  ASSERT_EQ(0, invoke(p, "open-csv", {pathArg("file", Path.c_str())}));
  vorn_setTimeSource(p, clk);
  auto *clock =
      static_cast<vorn_ClockIface *>(vorn_getInterface(clk, "ClockIface", 0));
  // The clock runs at its default of 1 GHz, so two periods a second are 500000000 steps each and
  // this advance covers exactly two.
  clock->advanceCycles(clk, 1000000000);
  invoke(p, "close-csv", {});
  std::vector<Row> rows = parseCsv(readText(Path));
  EXPECT_EQ(1u, rows.size()); // the header only
  size_t lines = 0;
  // Counts the messages that begin with the prefix and contain the simulated time. The wall clock
  // time and the speedup depend on the host, so their values are not compared.
  for (const eventtest::LogEntry &e : Log.entries())
    lines += e.Message.rfind("exec time for clk: wct: ", 0) == 0 &&
             e.Message.find("srt: 0.50s, speedup: ") != std::string::npos;
  EXPECT_EQ(2u, lines);
}

TEST_F(ProfilerTest, BadInputIsAClearError) {
  vorn_Object *p = profiler(1.0);
  ASSERT_NE(nullptr, p);
  std::string error;
  std::string bad = Dir / "no/such/dir.csv";
  EXPECT_NE(0, invoke(p, "open-csv", {pathArg("file", bad.c_str())}, &error));
  EXPECT_EQ("Could not open CSV file for writing.", error);
  // After the failed attempt the profiler accepts no other file until close-csv has run.
  EXPECT_NE(0, invoke(p, "open-csv", {pathArg("file", Path.c_str())}, &error));
  EXPECT_EQ("CSV file is already open, close it first.", error);
  EXPECT_EQ(0, invoke(p, "close-csv", {}));
  // Closing with nothing open is not an error.
  EXPECT_EQ(0, invoke(p, "close-csv", {}));
  EXPECT_EQ(0, invoke(p, "open-csv", {pathArg("file", Path.c_str())}));
  invoke(p, "close-csv", {});
  // The header is written even if no period ends between opening and closing, and it starts at the
  // first byte of the file.
  EXPECT_EQ(0u, readText(Path).find("TIME,SCHED,SCHED WAIT,"));
  for (double freq : {0.0, -1.0}) {
    SCOPED_TRACE(freq);
    Log.clear();
    EXPECT_EQ(nullptr, profiler(freq, "refused"));
    EXPECT_FALSE(Log.empty());
  }
}

} // namespace
