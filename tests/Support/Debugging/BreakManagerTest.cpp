//===- BreakManagerTest.cpp - Breakpoint tables and their hit reports -----===//

#include "ElfTestImage.h"
#include "../TempDir.h"

#include "vorn/Logging.h"
#include "vorn/Support/Debugging/BreakManager.h"
#include "vorn/Support/Debugging/DebuggingContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::debugging;
using namespace vorn::test;

namespace {

std::vector<std::string> Messages;

void capture(void *, vorn_Object *, unsigned, vorn_LogLevel,
             const char *message) {
  Messages.push_back(message);
}

/// Log messages captured at info level; the default client and level
/// afterwards.
struct LogCapture {
  LogCapture() {
    Messages.clear();
    vorn_logSetAdvancedFunc(capture, nullptr);
    vorn_logSetLevel(voLL_Info);
  }
  ~LogCapture() {
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    vorn_logSetLevel(voLL_Debug);
  }
};

vorn_MemTransaction fetchAt(uint64_t pa) {
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof mt);
  mt.Va = mt.Pa = pa;
  return mt;
}

TEST(BreakTablesTest, OneBreakpointPerKindAndAddressNumberedByKind) {
  BreakManager bm;
  BreakPoint *first = bm.createHandler(BreakPoint::Fetch, 0x1000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Id, 1u);
  EXPECT_EQ(first->Action, Stop);
  EXPECT_TRUE(first->PrintOnHit);
  EXPECT_EQ(first->Manager, &bm);
  EXPECT_EQ(bm.createHandler(BreakPoint::Fetch, 0x1000), first);
  EXPECT_EQ(bm.FetchIds.size(), 1u);
  EXPECT_EQ(bm.createHandler(BreakPoint::Fetch, 0x1004)->Id, 2u);
  // Watchpoints share one numbering of their own.
  EXPECT_EQ(bm.createHandler(BreakPoint::Read, 0x2000)->Id, 1u);
  EXPECT_EQ(bm.createHandler(BreakPoint::Write, 0x2000)->Id, 2u);
  EXPECT_EQ(bm.createHandler(BreakPoint::Exchange, 0x2004)->Id, 3u);
  EXPECT_EQ(bm.createHandler(BreakPoint::Kind(4), 0x3000), nullptr);

  EXPECT_EQ(bm.getFetchHandlerForAddress(0x1004)->Id, 2u);
  EXPECT_EQ(bm.getFetchHandlerForAddress(0x2000), nullptr);
  EXPECT_EQ(bm.getReadHandlerForAddress(0x2000)->Id, 1u);
  EXPECT_EQ(bm.getWriteHandlerForAddress(0x2000)->Id, 2u);
  EXPECT_EQ(bm.getExchangeHandlerForAddress(0x2004)->Id, 3u);
  EXPECT_EQ(bm.getExchangeHandlerForAddress(0x2000), nullptr);
}

TEST(BreakTablesTest, IdsFindFetchBreakpointsOnly) {
  BreakManager bm;
  BreakPoint *fetch = bm.createHandler(BreakPoint::Fetch, 0x1000);
  bm.createHandler(BreakPoint::Read, 0x2000);
  bm.createHandler(BreakPoint::Read, 0x2004);
  EXPECT_EQ(bm.getBreakForID(1), fetch);
  EXPECT_EQ(bm.getBreakForID(2), nullptr);
  EXPECT_EQ(bm.getBreakForID(0), nullptr);
}

TEST(BreakTablesTest, HitsAnswerTheActionOfTheirKindAtTheExactAddress) {
  LogCapture log;
  BreakManager bm;
  BreakPoint *fetch = bm.createHandler(BreakPoint::Fetch, 0x1000);
  bm.createHandler(BreakPoint::Write, 0x2000)->Action = Resume;
  struct Case {
    uint32_t (BreakManager::*Handle)(void *, vorn_MemTransaction *);
    uint64_t Pa;
    uint32_t Answer;
  };
  const Case cases[] = {
      {&BreakManager::handleFetch, 0x1000, Stop},
      {&BreakManager::handleFetch, 0x0fff, 0},
      {&BreakManager::handleFetch, 0x2000, 0},
      {&BreakManager::handleRead, 0x1000, 0},
      {&BreakManager::handleWrite, 0x2000, Resume},
      {&BreakManager::handleExchange, 0x2000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Pa);
    vorn_MemTransaction mt = fetchAt(c.Pa);
    EXPECT_EQ((bm.*c.Handle)(nullptr, &mt), c.Answer);
  }
  EXPECT_EQ(bm.handleFetch(nullptr, nullptr), 0u);
  // A manager outside a context reports the plain hit, at the breakpoint's
  // own VA when no processor is given.
  fetch->Va = 0x40001000;
  Messages.clear();
  vorn_MemTransaction mt = fetchAt(0x1000);
  bm.handleFetch(nullptr, &mt);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Breakpoint 1 hit at VA = 0x40001000 PA = 0x00001000");
}

TEST(BreakTablesTest, MutedBreakpointKeepsItsActionSilently) {
  LogCapture log;
  BreakManager bm;
  BreakPoint *bp = bm.createHandler(BreakPoint::Fetch, 0x1000);
  bp->PrintOnHit = false;
  vorn_MemTransaction mt = fetchAt(0x1000);
  EXPECT_EQ(bm.handleFetch(nullptr, &mt), uint32_t(Stop));
  bp->Action = Resume;
  EXPECT_EQ(bm.handleFetch(nullptr, &mt), uint32_t(Resume));
  EXPECT_TRUE(Messages.empty());
}

/// A context over an image with symbols only: a local function in a.c, a
/// global function and a global datum.
struct SymbolReportTest : testing::Test {
  TempDir Dir;
  std::unique_ptr<Ctxt> Context;

  void SetUp() override {
    ElfTestImage elf;
    elf.Symbols = {
        {"a.c", 0, 0, 4, 0},
        {"helper", 0x1000, 0x10, 2, 0},
        {"main", 0x1200, 0x40, 2, 1},
        {"counter", 0x2000, 4, 1, 1},
    };
    std::string path = Dir.write("symbols.elf", elf.build());
    testing::internal::CaptureStderr();
    Context = std::make_unique<Ctxt>(path.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
  }

  std::vector<std::string> hitAt(uint64_t va) {
    BreakPoint *bp = Context->Breakpoints.createHandler(BreakPoint::Fetch, va);
    bp->Va = va;
    LogCapture log;
    vorn_MemTransaction mt = fetchAt(va);
    EXPECT_EQ(Context->Breakpoints.handleFetch(nullptr, &mt), uint32_t(Stop));
    return Messages;
  }
};

TEST_F(SymbolReportTest, HitNamesTheFunctionSymbolsThenThePlainReport) {
  struct Case {
    uint64_t Va;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {0x1004,
       {"Breakpoint 1 hit in a.c:helper (VA = 0x00001004 PA = 0x00001004)",
        "Breakpoint 1 hit at VA = 0x00001004 PA = 0x00001004"}},
      {0x1200,
       {"Breakpoint 2 hit in main (VA = 0x00001200 PA = 0x00001200)",
        "Breakpoint 2 hit at VA = 0x00001200 PA = 0x00001200"}},
      // A data symbol is no function: the plain report alone.
      {0x2000, {"Breakpoint 3 hit at VA = 0x00002000 PA = 0x00002000"}},
      {0x5000, {"Breakpoint 4 hit at VA = 0x00005000 PA = 0x00005000"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Va);
    EXPECT_EQ(hitAt(c.Va), c.Lines);
  }
}

} // namespace
