//===- EthDelayObjectTest.cpp - Frames held back for a fixed time ---------===//
//
// A delay object stands in the link's table for the TestPHY "dev", whose
// time source is a Clock of 1 GHz (cycles are nanoseconds). The queue is
// tampered with through its properties to reach the failure paths.
//
//===----------------------------------------------------------------------===//

#include "EthernetTestSupport.h"

#include "../../../Support/ListLength.h"
#include "../../../Support/TempDir.h"

#include "vorn/Event.h"
#include "vorn/List.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"
#include "vorn/Time.h"
#include "vorn/Vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::ethtest;
using Trace = std::vector<std::string>;

namespace {

constexpr uint64_t DevMac = 0x0D0000000001ull;
constexpr uint64_t OtherMac = 0x0A0000000001ull;

class EthDelayObjectTest : public EthernetTest {
protected:
  void SetUp() override {
    EthernetTest::SetUp();
    Clk = make("Clock", "clk");
    Link = make("EthernetLink", "eth0");
    Dev = makePhy("dev", {DevMac});
    vorn_setTimeSource(Dev, Clk);
    connect(Link, Dev);
    Delay = make("EthDelayObject", "dev-delay");
    trace().clear();
  }
  void delayBy(double Seconds) {
    ASSERT_EQ(0, command(Link, "add-delay",
                         {object("delay-object", Delay),
                          text("mac", "0d0000000001"),
                          real("seconds", Seconds)}));
  }
  void advance(uint64_t Nanos) {
    auto *clock = static_cast<vorn_ClockIface *>(
        vorn_getInterface(Clk, "ClockIface", 0));
    clock->advanceCycles(Clk, Nanos);
  }
  uint64_t now() {
    return vorn_getNanos(reinterpret_cast<vorn_TimeSource *>(Clk));
  }
  vorn_List *list(const char *Name) {
    return static_cast<vorn_List *>(vorn_getPropref(Delay, Name).Ptr);
  }
  size_t length(const char *Name) { return test::listLength(list(Name)); }
  /// A frame to dev with distinct Flags, Sfd and preamble bytes.
  void sendToDev(uint8_t Tag) {
    Bytes data = frameBytes(DevMac, OtherMac);
    data[20] = Tag;
    Frame frame(data);
    frame.get()->Flags = 0x81020300u | Tag;
    frame.get()->Sfd = uint8_t(0xD0 | Tag);
    for (size_t i = 0; i < sizeof(frame.get()->Preamble); ++i)
      frame.get()->Preamble[i] = uint8_t(i * 16 + Tag);
    linkIface(Link)->send(Link, frame.get());
  }
  size_t delivered() { return testPhy(Dev)->Received.size(); }

  vorn_Object *Clk = nullptr, *Link = nullptr, *Dev = nullptr,
              *Delay = nullptr;
};

TEST_F(EthDelayObjectTest, ZeroDelayStillWaitsForTheEvent) {
  delayBy(0.0);
  sendToDev(1);
  EXPECT_EQ(0u, delivered());
  EXPECT_EQ(1u, length("timeStamps"));
  advance(1);
  EXPECT_EQ(1u, delivered());
  EXPECT_EQ(0u, length("timeStamps"));
}

TEST_F(EthDelayObjectTest, FramesArriveInOrderWithEverythingTheyCarried) {
  delayBy(1e-6);
  for (uint8_t tag = 1; tag <= 3; ++tag)
    sendToDev(tag);
  EXPECT_EQ(3u, length("timeStamps"));
  EXPECT_EQ(3u, length("buffer"));
  EXPECT_EQ(3u, length("preambles"));
  advance(999);
  EXPECT_EQ(0u, delivered());
  advance(1);
  ASSERT_EQ(3u, delivered());
  for (uint8_t tag = 1; tag <= 3; ++tag) {
    SCOPED_TRACE(int(tag));
    Bytes expected = frameBytes(DevMac, OtherMac);
    expected[20] = tag;
    EXPECT_EQ(expected, testPhy(Dev)->Received[tag - 1u]);
    std::string extras = hex(0x81020300u | tag) + "/" + hex(0xD0 | tag) + "/";
    for (size_t i = 0; i < 15; ++i)
      extras += hex(uint8_t(i * 16 + tag));
    EXPECT_EQ(extras, testPhy(Dev)->Extras[tag - 1u]);
  }
  EXPECT_EQ(0u, length("buffer"));
}

TEST_F(EthDelayObjectTest, QueueHoldsDueTimesAndTheFrameInformation) {
  delayBy(2.5e-6);
  advance(100);
  sendToDev(7);
  vorn_ListNode *stamp = vorn_listGetHead(list("timeStamps"));
  ASSERT_NE(nullptr, stamp);
  EXPECT_EQ(2600, vorn_listNodeGetVal(stamp).i64);
  vorn_Propval info = vorn_listNodeGetVal(vorn_listGetHead(list("preambles")));
  ASSERT_EQ(voTY_Vector, info.Typ);
  ASSERT_EQ(20u, vorn_vecGetSize(&info.Vector));
  const uint8_t *bytes =
      static_cast<const uint8_t *>(vorn_vecGetData(&info.Vector));
  EXPECT_EQ((Bytes{0x81, 0x02, 0x03, 0x07, 0xD7, 0x07, 0x17}),
            Bytes(bytes, bytes + 7));
  vorn_Propval buffer = vorn_listNodeGetVal(vorn_listGetHead(list("buffer")));
  ASSERT_EQ(voTY_Buffer, buffer.Typ);
  EXPECT_EQ(64u, vorn_buffLen(&buffer.Buffer));
}

TEST_F(EthDelayObjectTest, ALaterFrameWaitsForItsOwnTimeWithoutASecondPost) {
  delayBy(1e-6);
  sendToDev(1); // due 1000
  advance(500);
  sendToDev(2); // due 1500
  advance(500);
  EXPECT_EQ(1u, delivered());
  advance(499);
  EXPECT_EQ(1u, delivered());
  advance(1);
  EXPECT_EQ(2u, delivered());
  // Neither a second post of the waiting event nor an early run.
  for (const eventtest::LogEntry &e : Log.entries())
    EXPECT_GT(e.Level, voLL_Warning) << e.Message;
}

TEST_F(EthDelayObjectTest, AChangedDelayAppliesToLaterFramesOnly) {
  delayBy(1e-6);
  sendToDev(1); // due 1000
  vorn_Propval shorter = {};
  shorter.Typ = voTY_Double;
  shorter.d = 1e-7;
  vorn_setValue(Delay, "delay", shorter, 0);
  sendToDev(2); // due 100, but behind the first
  advance(100);
  EXPECT_EQ(0u, delivered());
  advance(900);
  EXPECT_EQ(2u, delivered());
}

TEST_F(EthDelayObjectTest, OtherOperationsPassStraightThrough) {
  delayBy(1.0);
  auto *iface =
      static_cast<PHYIface *>(vorn_getInterface(Delay, "PHYIface", 0));
  vorn_Object *peer = makePhy("peer", {OtherMac});
  connect(Link, peer);
  trace().clear();
  Frame out(frameBytes(OtherMac, DevMac));
  iface->send(Delay, out.get());
  iface->up(Delay);
  iface->down(Delay);
  testPhy(Dev)->Supported = 0x0F;
  EXPECT_EQ(0x0Fu, iface->autoNegotiate(Delay, 0xFF));
  iface->autoNegotiateDone(Delay, 0x0F);
  EXPECT_EQ((Trace{"dev.send", "peer.receive(64)", "dev.up", "dev.down",
                   "dev.autoNegotiate(ff)", "dev.autoNegotiateDone(f)"}),
            trace());
}

TEST_F(EthDelayObjectTest, HeadNotYetDueIsPostedAgainWithAWarning) {
  delayBy(1e-6);
  sendToDev(1); // the event is posted for 1000
  vorn_listRemoveHead(list("timeStamps"));
  vorn_Propval later = {};
  later.Typ = voTY_I64;
  later.i64 = 2000;
  vorn_listPrepend(list("timeStamps"), later);
  advance(1000);
  EXPECT_EQ(1u, Log.count(voLL_Warning, "Receive was called before its time"));
  EXPECT_EQ(0u, delivered());
  advance(1000);
  EXPECT_EQ(1u, delivered());
}

TEST_F(EthDelayObjectTest, ShortFrameInformationDropsTheFrameAndStopsTheEvent) {
  delayBy(1e-6);
  sendToDev(1);
  sendToDev(2);
  vorn_Propval info = vorn_listRemoveHead(list("preambles"));
  vorn_vecDispose(&info.Vector);
  vorn_Propval shortInfo = {};
  shortInfo.Typ = voTY_Vector;
  shortInfo.Vector = vorn_vecCreate(voTY_U8);
  vorn_listPrepend(list("preambles"), shortInfo);
  advance(1000);
  EXPECT_EQ(1u, Log.count(voLL_Error, "Wrong data in delayed ethernet frame!"));
  EXPECT_EQ(0u, delivered());
  // The second frame waits for the next receive to arm the event.
  EXPECT_EQ(1u, length("timeStamps"));
  advance(10000);
  EXPECT_EQ(0u, delivered());
  sendToDev(3);
  advance(1000);
  EXPECT_EQ(2u, delivered());
}

TEST_F(EthDelayObjectTest, EmptyQueueWhenTheEventFiresIsAnError) {
  delayBy(1e-6);
  sendToDev(1);
  vorn_listDispose(list("timeStamps"));
  advance(1000);
  EXPECT_EQ(1u, Log.count(voLL_Error, "Queue of delayed events is empty!"));
  EXPECT_EQ(0u, delivered());
}

TEST_F(EthDelayObjectTest, WithoutAnyTimeSourceFramesGoOnAtOnce) {
  vorn_Object *lone = makePhy("lone", {OtherMac});
  connect(Link, lone);
  vorn_Object *delay = make("EthDelayObject", "lone-delay");
  ASSERT_EQ(0, command(Link, "add-delay",
                       {object("delay-object", delay),
                        text("mac", "0a0000000001"), real("seconds", 1.0)}));
  Frame frame(frameBytes(OtherMac, DevMac));
  linkIface(Link)->send(Link, frame.get());
  EXPECT_EQ(1u, testPhy(lone)->Received.size());
  size_t errors = 0;
  for (const eventtest::LogEntry &e : Log.entries())
    errors += e.Level == voLL_Error;
  EXPECT_EQ(1u, errors);
}

TEST_F(EthDelayObjectTest, ASnapshotKeepsTheFramesInFlight) {
  test::TempDir dir;
  std::string path = dir / "snap.json";
  delayBy(1e-6);
  sendToDev(1);
  sendToDev(2);
  ASSERT_EQ(0, vorn_serialiseJSON(path.c_str()));
  advance(1000);
  ASSERT_EQ(2u, delivered());
  ASSERT_EQ(0u, length("timeStamps"));

  testing::internal::CaptureStdout();
  ASSERT_EQ(0, vorn_inlineDeserialiseJSON(path.c_str()));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(2u, length("timeStamps"));
  ASSERT_EQ(2u, length("buffer"));
  ASSERT_EQ(2u, length("preambles"));
  EXPECT_EQ(1000, vorn_listNodeGetVal(vorn_listGetHead(list("timeStamps"))).i64);
  vorn_Propval buffer = vorn_listNodeGetVal(vorn_listGetTail(list("buffer")));
  ASSERT_EQ(voTY_Buffer, buffer.Typ);
  ASSERT_EQ(64u, vorn_buffLen(&buffer.Buffer));
  EXPECT_EQ(2, vorn_buffReadableData(&buffer.Buffer)[20]);
  vorn_Propval info = vorn_listNodeGetVal(vorn_listGetTail(list("preambles")));
  ASSERT_EQ(voTY_Vector, info.Typ);
  ASSERT_EQ(20u, vorn_vecGetSize(&info.Vector));
  EXPECT_EQ(0xD2, static_cast<const uint8_t *>(vorn_vecGetData(&info.Vector))[4]);
}

TEST_F(EthDelayObjectTest, DisposalReleasesQueuedFrames) {
  delayBy(1.0);
  sendToDev(1);
  sendToDev(2);
  vorn_disposeObject(Delay);
  Delay = nullptr;
  // The event went with the object: nothing fires.
  advance(2000000000);
  EXPECT_EQ(0u, delivered());
}

} // namespace
