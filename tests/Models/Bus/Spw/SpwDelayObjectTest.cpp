//===- SpwDelayObjectTest.cpp - Packets held back per direction -----------===//
//
// "a" sits on Link2 and "b" on Link1 of the delay object "d": what a sends
// (through SpwPortIface1) reaches b, timed on b's Clock of 1 GHz (cycles
// are nanoseconds); what b sends (through SpwPortIface2) reaches a.
//
//===----------------------------------------------------------------------===//

#include "SpwTestSupport.h"

#include "../../../Support/ListLength.h"
#include "../../../Support/TempDir.h"

#include "vorn/List.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"
#include "vorn/Time.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::spwtest;

namespace {

// Attributes ending in 1 (delay1, timeStamps1, buffer1 and so on) belong to the direction from a
// to b, those ending in 2 to the way back.
class SpwDelayObjectTest : public SpwTest {
protected:
  void SetUp() override {
    SpwTest::SetUp();
    Clk = make("Clock", "clk");
    A = makeNode("a");
    B = makeNode("b");
    // The delay object is given no time source of its own. Packets are timed on that of the
    // receiving node, so both nodes need one.
    vorn_setTimeSource(&A->Super, Clk);
    vorn_setTimeSource(&B->Super, Clk);
    Delay = make("SpwDelayObject", "d");
    setRef("Link1", ref(B));
    setRef("Link2", ref(A));
  }
  // A reference with two null pointers clears the link, which the pass-through test uses.
  void setRef(const char *Name, vorn_SpwPortIfaceRef R) {
    vorn_Propval v = {};
    v.Typ = voTY_IfaceRef;
    v.IfaceRef = {R.Obj, R.Iface};
    vorn_setValue(Delay, Name, v, 0);
  }
  // The delay is in seconds; at 1 GHz, 1e-6 comes to 1000 cycles of advance().
  void setDelay(const char *Name, double Seconds) {
    vorn_Propval v = {};
    v.Typ = voTY_Double;
    v.d = Seconds;
    vorn_setValue(Delay, Name, v, 0);
  }
  void advance(uint64_t Nanos) {
    auto *clock = static_cast<vorn_ClockIface *>(
        vorn_getInterface(Clk, "ClockIface", 0));
    clock->advanceCycles(Clk, Nanos);
  }
  // The packet is a local that ends with this call, so whatever is delivered later must be held by
  // the delay object itself.
  void fromA(const Bytes &Data, uint32_t Type = voSPT_Data, uint8_t Flags = 0) {
    Packet pkt(Data, Type, Flags);
    port(Delay, "SpwPortIface1")->receive(Delay, A, pkt.get());
  }
  // Returns the object's live list, not a copy, so a test can also alter the queue through it.
  vorn_List *list(const char *Name) {
    return static_cast<vorn_List *>(vorn_getPropref(Delay, Name).Ptr);
  }
  size_t length(const char *Name) { return test::listLength(list(Name)); }
  vorn_Object *Clk = nullptr, *Delay = nullptr;
  TestNode *A = nullptr, *B = nullptr;
};

TEST_F(SpwDelayObjectTest, ZeroDelayStillWaitsForTheEvent) {
  fromA({1, 2});
  EXPECT_TRUE(B->Packets.empty());
  // Even with a delay of 0 the packet is delivered by an event and not within receive(), so b sees
  // it only once the clock moves.
  advance(1);
  ASSERT_EQ(1u, B->Packets.size());
  EXPECT_EQ((Bytes{1, 2}), B->Packets[0].Data);
  EXPECT_TRUE(A->Packets.empty());
}

TEST_F(SpwDelayObjectTest, SameTimePacketsLeaveTogetherInArrivalOrder) {
  setDelay("delay1", 1.5);
  fromA({1}, voSPT_Data, 0);
  fromA({2}, voSPT_EarlyEndPacket, 1);
  fromA({3}, voSPT_TimeCode, 2);
  EXPECT_EQ(3u, length("timeStamps1"));
  EXPECT_EQ(3u, length("types1"));
  // Stamps hold the due time in nanoseconds: sent at 0 with a delay of 1.5 s gives 1500000000. The
  // clock is stopped one nanosecond short of that first.
  EXPECT_EQ(1500000000,
            vorn_listNodeGetVal(vorn_listGetHead(list("timeStamps1"))).i64);
  advance(1499999999);
  EXPECT_TRUE(B->Packets.empty());
  advance(1);
  ASSERT_EQ(3u, B->Packets.size());
  const uint32_t types[] = {voSPT_Data, voSPT_EarlyEndPacket, voSPT_TimeCode};
  // Packet i was sent with data i + 1, type types[i] and flags i, so one loop shows that each
  // packet kept its own values.
  for (uint8_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(int(i));
    EXPECT_EQ(Bytes{uint8_t(i + 1)}, B->Packets[i].Data);
    EXPECT_EQ(types[i], B->Packets[i].Type);
    EXPECT_EQ(i, B->Packets[i].Flags);
    EXPECT_EQ(static_cast<void *>(A), B->Packets[i].Sender);
  }
  EXPECT_EQ(0u, length("buffer1"));
  EXPECT_EQ(0u, length("senders1"));
}

TEST_F(SpwDelayObjectTest, DirectionsKeepTheirOwnDelaysAndQueues) {
  setDelay("delay1", 1e-6);
  setDelay("delay2", 3e-6);
  fromA({0xA});
  Packet fromB({0xB}, voSPT_TimeCode);
  port(Delay, "SpwPortIface2")->receive(Delay, B, fromB.get());
  EXPECT_EQ(1u, length("timeStamps1"));
  EXPECT_EQ(1u, length("timeStamps2"));
  advance(1000);
  ASSERT_EQ(1u, B->Packets.size());
  EXPECT_TRUE(A->Packets.empty());
  // Together with the first 1000 this makes 3000 ns, the due time in the direction to a.
  advance(2000);
  ASSERT_EQ(1u, A->Packets.size());
  EXPECT_EQ(Bytes{0xB}, A->Packets[0].Data);
  EXPECT_EQ(uint32_t(voSPT_TimeCode), A->Packets[0].Type);
}

TEST_F(SpwDelayObjectTest, LoweringTheDelayKeepsTheQueueInOrder) {
  setDelay("delay1", 1e-6);
  fromA({1}); // due 1000
  setDelay("delay1", 1e-7);
  fromA({2}); // due 100, behind the first
  // The second packet is due now, but only the head of the queue counts and that is due at 1000.
  // Once the head goes, the second is long overdue and leaves in the same event, so order wins
  // over the shorter delay.
  advance(100);
  EXPECT_TRUE(B->Packets.empty());
  advance(900);
  ASSERT_EQ(2u, B->Packets.size());
  EXPECT_EQ(Bytes{1}, B->Packets[0].Data);
  EXPECT_EQ(Bytes{2}, B->Packets[1].Data);
}

TEST_F(SpwDelayObjectTest, TheSenderMayFreeItsPayloadWhileQueued) {
  setDelay("delay1", 1e-6);
  {
    Packet pkt({9, 8, 7});
    port(Delay, "SpwPortIface1")->receive(Delay, A, pkt.get());
    // Overwrites the sender's first byte while the packet is queued. Receiving 9 and not 0 shows
    // that the payload was copied on arrival.
    vorn_buffWritableData(&pkt.get()->Data)[0] = 0;
  }
  advance(1000);
  ASSERT_EQ(1u, B->Packets.size());
  EXPECT_EQ((Bytes{9, 8, 7}), B->Packets[0].Data);
}

TEST_F(SpwDelayObjectTest, ASnapshotRestoresTheQueuesWithTheirTypes) {
  test::TempDir dir;
  std::string path = dir / "snap.json";
  setDelay("delay1", 1e-6);
  fromA({0x11, 0x22}, voSPT_EarlyEndPacket, 2);
  fromA({0x33}, voSPT_TimeCode, 0);
  ASSERT_EQ(0, vorn_serialiseJSON(path.c_str()));
  // Delivers both packets after the snapshot was written, so the queues are empty and their later
  // content can only come from the restore.
  advance(1000);
  ASSERT_EQ(2u, B->Packets.size());
  ASSERT_EQ(0u, length("timeStamps1"));
  B->Packets.clear();

  testing::internal::CaptureStdout();
  ASSERT_EQ(0, vorn_inlineDeserialiseJSON(path.c_str()));
  testing::internal::GetCapturedStdout();
  // The five lists run in parallel, entry n of each describing the same packet, so their lengths
  // must agree.
  for (const char *name :
       {"timeStamps1", "buffer1", "flags1", "senders1", "types1"})
    EXPECT_EQ(2u, length(name)) << name;
  EXPECT_EQ(0u, length("timeStamps2"));
  // Delivery continues from the restored head once a packet arms the event.
  fromA({0x44});
  // The new packet's event falls 1000 ns after it was sent. By then the restored stamps of 1000
  // have been reached as well, so all three leave in queue order.
  advance(1000);
  ASSERT_EQ(3u, B->Packets.size());
  EXPECT_EQ((Bytes{0x11, 0x22}), B->Packets[0].Data);
  EXPECT_EQ(uint32_t(voSPT_EarlyEndPacket), B->Packets[0].Type);
  EXPECT_EQ(2, B->Packets[0].Flags);
  EXPECT_EQ(static_cast<void *>(A), B->Packets[0].Sender);
  EXPECT_EQ(Bytes{0x33}, B->Packets[1].Data);
  EXPECT_EQ(uint32_t(voSPT_TimeCode), B->Packets[1].Type);
  EXPECT_EQ(Bytes{0x44}, B->Packets[2].Data);
}

TEST_F(SpwDelayObjectTest, HeadNotYetDueIsPostedAgainWithAWarning) {
  setDelay("delay1", 1e-6);
  fromA({1}); // the event is posted for 1000
  vorn_listRemoveHead(list("timeStamps1"));
  vorn_Propval later = {};
  later.Typ = voTY_I64;
  later.i64 = 2000;
  // Replaces only the head's stamp, 1000 by 2000, and leaves the posted event alone. The list
  // keeps its length and so stays in step with the other four.
  vorn_listPrepend(list("timeStamps1"), later);
  // The event at 1000 finds a head due at 2000: it warns, keeps the packet and posts itself again,
  // so the next 1000 ns bring delivery.
  advance(1000);
  EXPECT_EQ(1u, Log.count(voLL_Warning, "Receive was called before its time"));
  EXPECT_TRUE(B->Packets.empty());
  advance(1000);
  EXPECT_EQ(1u, B->Packets.size());
}

TEST_F(SpwDelayObjectTest, WithoutATimeSourcePacketsGoOnAtOnceWarnedOnce) {
  TestNode *lone = makeNode("lone");
  // This node was never given a time source, so the delay of one second cannot be timed and both
  // packets arrive without any advance().
  setRef("Link1", ref(lone));
  setDelay("delay1", 1.0);
  fromA({1});
  fromA({2});
  EXPECT_EQ(2u, lone->Packets.size());
  size_t warnings = 0;
  for (const eventtest::LogEntry &e : Log.entries())
    warnings += e.Level == voLL_Warning;
  EXPECT_EQ(1u, warnings);
}

TEST_F(SpwDelayObjectTest, OtherOperationsPassStraightThrough) {
  TestNode *peer = makeNode("peer");
  vorn_SpwPortIface *one = port(Delay, "SpwPortIface1");
  vorn_SpwPortIface *two = port(Delay, "SpwPortIface2");
  B->State = voSLS_Started;
  A->State = voSLS_Run;
  // Port 1 answers with the state of b behind Link1, port 2 with that of a behind Link2; the two
  // states differ so that a mix-up would show.
  EXPECT_EQ(voSLS_Started, one->getOtherSideLinkState(Delay));
  EXPECT_EQ(voSLS_Run, two->getOtherSideLinkState(Delay));
  one->signalLinkStateChange(Delay, voSLS_Connecting);
  EXPECT_EQ(std::vector<int>{voSLS_Connecting}, B->Told);
  EXPECT_EQ(70u, two->timeToSendPacketNs(Delay, 7));
  // The reference is handed on to b, which then names peer itself as its other side and not the
  // delay object.
  one->connect(Delay, ref(peer));
  EXPECT_EQ(&peer->Super, B->Peer.Obj);
  two->disconnect(Delay);
  EXPECT_EQ(nullptr, A->Peer.Obj);

  // Without a link nothing is called and the port reads as ErrorReset.
  setRef("Link1", {nullptr, nullptr});
  EXPECT_EQ(voSLS_ErrorReset, one->getOtherSideLinkState(Delay));
  EXPECT_EQ(0u, one->timeToSendPacketNs(Delay, 7));
  one->signalLinkStateChange(Delay, voSLS_Run);
  // Still the one entry from before: with Link1 cleared the signal no longer reaches b.
  EXPECT_EQ(1u, B->Told.size());
}

TEST_F(SpwDelayObjectTest, DisposalReleasesQueuedPackets) {
  setDelay("delay1", 1.0);
  fromA({1});
  vorn_disposeObject(Delay);
  Delay = nullptr;
  // Goes past the due time of 1 s. An event that outlived the disposal would run here on an object
  // that is gone.
  advance(2000000000);
  EXPECT_TRUE(B->Packets.empty());
}

} // namespace
