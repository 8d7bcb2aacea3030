//===- DispatchTest.cpp - Dispatch, queries and thread mapping ------------===//

#include "GdbTestSupport.h"

using namespace vorn;
using vorn::test::Connection;

// Checks how packets are answered and how thread ids relate to processor indices. Each test opens
// its own Connection, adds fake processors where it needs them, sends packets and compares the
// reply text, in places also the server's own fields. Thread ids count from 1 and processor
// indices from 0.
TEST(GdbThreads, MaskSelectsThreadsInIndexOrder) {
  struct Case {
    uint64_t Mask;
    std::vector<int> Present;
    std::string ThreadInfo;
    int Default;
  } Cases[] = {
      {~uint64_t(0), {0, 1, 2}, "m1,2,3", 0},
      {0b101, {0, 1, 2}, "m1,2", 0},
      {0b100, {0, 1, 2}, "m1", 2},
      {0, {0, 1, 2}, "m", 0},
      {~uint64_t(0), {}, "m", 0},
      {~uint64_t(0), {3, 5}, "m1,2", 3},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.ThreadInfo);
    Connection C;
    for (int I : K.Present)
      C.addFake(I);
    // Ids are dealt out densely over the processors both present and selected: mask 0b101 over 0,
    // 1 and 2 lists ids 1 and 2, which stand for processors 0 and 2.
    C.Server->setCpuMask(K.Mask);
    EXPECT_EQ(C.request("qfThreadInfo"), K.ThreadInfo);
    EXPECT_EQ(C.request("qsThreadInfo"), "l");
    // The lowest selected index is expected, or 0 when nothing is selected.
    EXPECT_EQ(C.Server->defaultCpuId(), K.Default);
  }
}

TEST(GdbThreads, MapsBothWays) {
  Connection C;
  for (int I = 0; I < 3; ++I)
    C.addFake(I);
  C.Server->setCpuMask(0b101);
  EXPECT_EQ(C.Server->threadIdToCpuId(1), 0);
  EXPECT_EQ(C.Server->threadIdToCpuId(2), 2);
  EXPECT_EQ(C.Server->threadIdToCpuId(3), -1);
  EXPECT_EQ(C.Server->cpuIdToThreadId(1), -1);
  EXPECT_EQ(C.request("qC"), "QC0001");
}

TEST(GdbThreads, SetThreadAndAlive) {
  Connection C;
  C.addFake(0);
  test::FakeCpu &Second = C.addFake(1);
  // The rows share one connection and run in order, so Current and Cont carry over: Hg2 moves
  // Current alone, and the refused Hg5 leaves both as Hc-1 left them.
  struct Case {
    const char *Packet, *Reply;
    int Current, Cont;
  } Cases[] = {
      {"Hg2", "OK", 1, 0},     {"Hc2", "OK", 1, 1},    {"Hg0", "OK", -1, 1},
      {"Hc-1", "OK", -1, -1},  {"Hg5", "E00", -1, -1}, {"Hx1", "E00", -1, -1},
      {"Hgzz", "E00", -1, -1}, {"Hg1", "OK", 0, -1},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Packet);
    EXPECT_EQ(C.request(K.Packet), K.Reply);
    EXPECT_EQ(C.Server->currentCpuField(), K.Current);
    EXPECT_EQ(C.Server->contCpuField(), K.Cont);
  }
  EXPECT_EQ(C.request("T2"), "OK");
  // Thread 2 still exists here; the reply changes because the adapter's isAlive now returns false.
  Second.Alive = false;
  EXPECT_EQ(C.request("T2"), "E00");
  EXPECT_EQ(C.request("T9"), "E00");
}

TEST(GdbDispatch, QueriesAndUnsupportedPackets) {
  Connection C;
  C.addFake(0);
  struct Case {
    const char *Payload, *Reply;
  } Cases[] = {
      {"qSupported:multiprocess+;swbreak+;hwbreak+", "PacketSize=2048"},
      {"qSupported", "PacketSize=2048"},
      {"qCRC:0,10", "QC0001"},
      {"qOffsets", ""},
      {"qSymbol::", ""},
      {"qThreadExtraInfo,1", ""},
      {"vCont?", ""},
      {"k", ""},
      {"D", "OK"},
      {"?", "S05"},
      {"!", ""},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    EXPECT_EQ(C.request(K.Payload), K.Reply);
  }
}

TEST(GdbDispatch, ProcessorPacketsWithoutProcessorFail) {
  Connection C;
  for (const char *P : {"g", "p1", "m0,4", "Z0,0,4", "s", "c"}) {
    SCOPED_TRACE(P);
    EXPECT_EQ(C.request(P), "E00");
  }
}

TEST(GdbDispatch, ReplacingAnIndexReplacesTheAdapter) {
  Connection C;
  // The reference is used at once and not kept, since the next call for index 0 replaces this
  // adapter.
  C.addFake(0).Regs[0] = 1;
  C.addFake(0).Regs[0] = 2;
  EXPECT_EQ(C.Server->getThreadCount(), 1);
  EXPECT_EQ(C.request("p0"), "00000002");
}

TEST(GdbDispatch, EmptyPacketGetsTheEmptyReply) {
  Connection C;
  C.addFake(0);
  // The frame is sent raw and the server driven by hand, so that the acknowledgement "+" shows in
  // the received text too.
  C.send("$#00");
  std::string Packet;
  ASSERT_EQ(C.Server->waitMessage(Packet), 0);
  C.Server->executeCommand(Packet);
  EXPECT_EQ(C.receive(), "+$#00");
  EXPECT_EQ(C.request("?"), "S05");
}

TEST(GdbDispatch, KillIsAnsweredEmptyAndRemembered) {
  Connection C;
  C.addFake(0);
  EXPECT_EQ(C.request("D"), "OK");
  EXPECT_FALSE(C.Server->killRequested());
  EXPECT_EQ(C.request("k"), "");
  EXPECT_TRUE(C.Server->killRequested());
}
