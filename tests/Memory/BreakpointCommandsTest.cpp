//===- BreakpointCommandsTest.cpp - Breakpoint and watchpoint commands ----===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include <cstdio>
#include <string>

using namespace vorn;
using namespace vorn::memtest;

namespace breakpoint_commands_test {
namespace {

class BreakpointCommandsTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space("ms0");
    Ram = memory("Ram", "ram0", 0x10000);
    ASSERT_EQ(map(Ms, 0x40000000, 0x10000, Ram), 0);
    clearTables();
  }

  /// The tables are shared by every space the process ever had; tests
  /// start from empty ones.
  void clearTables() {
    CommandResult list = run("breakpoint-list", {});
    unsigned number;
    for (size_t at = 0; std::sscanf(list.Out.c_str() + at, "%u", &number) == 1;
         at = list.Out.find('\n', at) + 1) {
      run("breakpoint-delete", {intArg("id", number)});
      if (list.Out.find('\n', at) == std::string::npos)
        break;
    }
    list = run("watchpoint-list", {});
    for (size_t at = 0; std::sscanf(list.Out.c_str() + at, "%u", &number) == 1;
         at = list.Out.find('\n', at) + 1) {
      run("watchpoint-delete", {intArg("id", number)});
      if (list.Out.find('\n', at) == std::string::npos)
        break;
    }
  }

  CommandResult run(const char *name, const std::vector<vorn_CmdArg> &args) {
    return runGlobalCommand(&Interp, name, args);
  }

  /// The number of the newest entry in a listing.
  static int lastNumber(const std::string &listing) {
    size_t line = listing.rfind('\n', listing.size() - 2);
    line = line == std::string::npos ? 0 : line + 1;
    return std::atoi(listing.c_str() + line);
  }

  uint8_t attrs(uint64_t address) {
    return spaceIface(Ms)->getMemAttrs(Ms, address);
  }

  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
};

TEST_F(BreakpointCommandsTest, SetListAndDeleteABreakpoint) {
  EXPECT_EQ(run("breakpoint-list", {}).Out, "No breakpoints currently set\n");
  CommandResult set = run("breakpoint-set", {objArg("obj", &Ms->Super),
                                             intArg("addr", 0x40000010)});
  EXPECT_EQ(set.Status, 0);
  CommandResult list = run("breakpoint-list", {});
  int number = lastNumber(list.Out);
  EXPECT_EQ(list.Out, std::to_string(number) + " 0x0000000040000010\n");
  EXPECT_TRUE(logged("break " + std::to_string(number) +
                     " set @ 0x40000010"));
  EXPECT_EQ(attrs(0x40000010), voMA_Break);
  EXPECT_EQ(attrs(0x40000011), 0);

  // Deleting by space and address; by number afterwards finds nothing.
  EXPECT_EQ(run("breakpoint-delete", {objArg("obj", &Ms->Super),
                                      intArg("addr", 0x40000010)})
                .Status,
            0);
  EXPECT_EQ(attrs(0x40000010), 0);
  EXPECT_EQ(run("breakpoint-list", {}).Out, "No breakpoints currently set\n");
  CommandResult again = run("breakpoint-delete", {intArg("id", number)});
  EXPECT_EQ(again.Err, "No such breakpoint\n");
  EXPECT_NE(again.Status, 0);
}

TEST_F(BreakpointCommandsTest, SettingTheSameBreakpointTwiceKeepsOneEntry) {
  run("breakpoint-set", {objArg("obj", &Ms->Super), intArg("addr", 0x40000020)});
  Log.clear();
  run("breakpoint-set", {objArg("obj", &Ms->Super), intArg("addr", 0x40000020)});
  EXPECT_TRUE(Log.empty());
  std::string out = run("breakpoint-list", {}).Out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(BreakpointCommandsTest, NumbersAreNeverReused) {
  auto set = [&](uint64_t addr) {
    run("breakpoint-set", {objArg("obj", &Ms->Super), intArg("addr", addr)});
    return lastNumber(run("breakpoint-list", {}).Out);
  };
  int first = set(0x40000000);
  int second = set(0x40000004);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(run("breakpoint-delete", {intArg("id", first)}).Status, 0);
  EXPECT_EQ(set(0x40000008), first + 2);
  EXPECT_EQ(run("breakpoint-list", {}).Out,
            std::to_string(first + 1) + " 0x0000000040000004\n" +
                std::to_string(first + 2) + " 0x0000000040000008\n");
}

TEST_F(BreakpointCommandsTest, OnlyMemorySpacesTakeBreakAndWatchpoints) {
  CommandResult b =
      run("breakpoint-set", {objArg("obj", Ram), intArg("addr", 0)});
  EXPECT_EQ(b.Status, 1);
  EXPECT_TRUE(logged("breakpoints can only be set on memory spaces"));
  CommandResult w =
      run("watchpoint-set", {objArg("obj", Ram), intArg("addr", 0)});
  EXPECT_EQ(w.Status, 1);
  EXPECT_TRUE(logged("watchpoints can only be set on memory spaces"));
  EXPECT_EQ(run("breakpoint-list", {}).Out, "No breakpoints currently set\n");
  EXPECT_EQ(run("watchpoint-list", {}).Out, "No watchpoints currently set\n");
}

TEST_F(BreakpointCommandsTest, WatchpointKindsAndTheirListing) {
  struct Case {
    const char *Kind; ///< null: not given
    uint8_t Attr;
    const char *Shown;
  } cases[] = {
      {nullptr, voMA_WatchWrite, " -W"}, {"r", voMA_WatchRead, " R-"},
      {"w", voMA_WatchWrite, " -W"},     {"rw", voMA_WatchRead | voMA_WatchWrite, " RW"},
      {"wr", voMA_WatchRead | voMA_WatchWrite, " RW"},
      {"x", voMA_WatchWrite, " -W"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Kind ? c.Kind : "(none)");
    std::vector<vorn_CmdArg> args = {objArg("obj", &Ms->Super),
                                     intArg("addr", 0x40000400)};
    if (c.Kind)
      args.push_back(textArg("kind", c.Kind));
    ASSERT_EQ(run("watchpoint-set", args).Status, 0);
    std::string out = run("watchpoint-list", {}).Out;
    int number = lastNumber(out);
    EXPECT_EQ(out, std::to_string(number) +
                       " 0x0000000040000400 - 0x0000000040000403" + c.Shown +
                       "\n");
    for (uint64_t a = 0x40000400; a < 0x40000404; ++a)
      EXPECT_EQ(attrs(a), c.Attr) << a;
    EXPECT_EQ(attrs(0x40000404), 0);
    ASSERT_EQ(run("watchpoint-delete", {intArg("id", number)}).Status, 0);
    EXPECT_EQ(attrs(0x40000400), 0);
    EXPECT_EQ(run("watchpoint-list", {}).Out, "No watchpoints currently set\n");
  }
}

TEST_F(BreakpointCommandsTest, AOneByteWatchpointIsLoggedWithOneAddress) {
  run("watchpoint-set",
      {objArg("obj", &Ms->Super), intArg("addr", 0x400), intArg("len", 1)});
  int number = lastNumber(run("watchpoint-list", {}).Out);
  EXPECT_TRUE(logged("watch " + std::to_string(number) +
                     " set @ 0x00000400 - 0x00000400"));
}

TEST_F(BreakpointCommandsTest, DeletingAnUnknownWatchpointFails) {
  CommandResult r = run("watchpoint-delete", {intArg("id", 12345)});
  EXPECT_NE(r.Status, 0);
  EXPECT_TRUE(logged("No such watchpoint"));
}

TEST_F(BreakpointCommandsTest, DeletingOneOfTwoOverlappingWatchpointsClearsBoth) {
  run("watchpoint-set", {objArg("obj", &Ms->Super), intArg("addr", 0x40000100),
                         intArg("len", 8)});
  run("watchpoint-set", {objArg("obj", &Ms->Super), intArg("addr", 0x40000104),
                         intArg("len", 4)});
  std::string out = run("watchpoint-list", {}).Out;
  int second = lastNumber(out);
  run("watchpoint-delete", {intArg("id", second - 1)});
  // The attribute bits are per byte, not per entry.
  EXPECT_EQ(attrs(0x40000104), 0);
  EXPECT_EQ(attrs(0x40000100), 0);
}

TEST_F(BreakpointCommandsTest, EntriesOfADisposedSpaceGo) {
  vorn_MemSpace *other = space("ms1");
  ASSERT_EQ(map(other, 0, 0x1000, memory("Ram", "ram1", 0x1000)), 0);
  run("breakpoint-set", {objArg("obj", &other->Super), intArg("addr", 0x10)});
  run("watchpoint-set", {objArg("obj", &other->Super), intArg("addr", 0x10)});
  vorn_disposeObject(&other->Super);
  EXPECT_EQ(run("breakpoint-list", {}).Out, "No breakpoints currently set\n");
  EXPECT_EQ(run("watchpoint-list", {}).Out, "No watchpoints currently set\n");
}

TEST_F(BreakpointCommandsTest, ANonPositiveWatchLengthIsRefused) {
  CommandResult r = run("watchpoint-set", {objArg("obj", &Ms->Super),
                                           intArg("addr", 0x40000000),
                                           intArg("len", 0)});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(run("watchpoint-list", {}).Out, "No watchpoints currently set\n");
}

TEST_F(BreakpointCommandsTest, RangesBeyondThePhysicalAddressesAreRefused) {
  // Mapped RAM at the address cut to 32 bits, where nothing may be marked.
  vorn_Object *low = memory("Ram", "low", 0x1000);
  ASSERT_EQ(map(Ms, 0x34567000, 0x1000, low), 0);
  struct Case {
    const char *Command;
    uint64_t Addr;
    int64_t Len; ///< watchpoints only
    const char *Error;
  };
  const Case cases[] = {
      {"breakpoint-set", 0x1234567890, 0,
       "the range at 0x1234567890 of length 0x1 reaches beyond the 36-bit "
       "physical address space"},
      {"breakpoint-set", uint64_t(1) << 36, 0,
       "the range at 0x1000000000 of length 0x1 reaches beyond the 36-bit "
       "physical address space"},
      {"watchpoint-set", 0x1234567890, 4,
       "the range at 0x1234567890 of length 0x4 reaches beyond the 36-bit "
       "physical address space"},
      {"watchpoint-set", 0xffffffffcull, 8,
       "the range at 0xffffffffc of length 0x8 reaches beyond the 36-bit "
       "physical address space"},
      {"watchpoint-set", 0x34567890, 0x7fffffffffffffff,
       "the range at 0x34567890 of length 0x7fffffffffffffff reaches beyond "
       "the 36-bit physical address space"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Command) + " " + c.Error);
    std::vector<vorn_CmdArg> args = {objArg("obj", &Ms->Super),
                                     intArg("addr", int64_t(c.Addr))};
    if (c.Len)
      args.push_back(intArg("len", c.Len));
    EXPECT_EQ(run(c.Command, args).Status, 1);
    EXPECT_TRUE(logged(c.Error));
    EXPECT_EQ(attrs(0x34567890), 0);
  }
  EXPECT_EQ(run("breakpoint-list", {}).Out, "No breakpoints currently set\n");
  EXPECT_EQ(run("watchpoint-list", {}).Out, "No watchpoints currently set\n");
  // The last byte of the space is a valid place for both.
  EXPECT_EQ(run("breakpoint-set", {objArg("obj", &Ms->Super),
                                   intArg("addr", 0xfffffffff)})
                .Status,
            0);
  EXPECT_EQ(run("watchpoint-set", {objArg("obj", &Ms->Super),
                                   intArg("addr", 0xffffffffc),
                                   intArg("len", 4)})
                .Status,
            0);
}

} // namespace
} // namespace breakpoint_commands_test
