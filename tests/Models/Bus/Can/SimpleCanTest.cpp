//===- SimpleCanTest.cpp - The class "SimpleCANBus" and its commands ------===//
//
// The bus from the real plug-in, with recording devices registered here:
// each device writes what it was told into one trace ("d1 connected can0",
// "d2 receive 0x123/2"), so that the order of deliveries is checked as a
// whole. A device may act from inside its receive, as a controller model
// may. The notifications and the debug lines are collected beside it.
//
//===----------------------------------------------------------------------===//

#include "vorn/CanIface.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The interface callbacks are plain functions with no context argument for a test, so they record
// into file-level lists that SetUp empties. One list for all devices is what makes the order
// between devices visible.
std::vector<std::string> Trace;

// Super comes first because the object system handles the device as a vorn_Object, and asDevice
// turns that same address back into the whole record.
struct RecordingDevice {
  vorn_Object Super;
  vorn_CanBusIfaceRef Bus = {};
  // Left empty, the device only records. A test sets it to act on the bus while a send is still in
  // progress.
  std::function<void(vorn_CanFrame *)> OnReceive;
};

// The cast is unchecked, so it may be used only on objects made by createDevice.
RecordingDevice *asDevice(void *Obj) {
  return static_cast<RecordingDevice *>(Obj);
}
// A null name becomes visible text, since building a std::string from a null pointer is undefined.
std::string nameOf(const void *Obj) {
  const char *name = vorn_nameForObject(static_cast<const vorn_Object *>(Obj));
  return name ? name : "(null)";
}

// The whole flags word is printed, not the identifier alone. A standard identifier therefore
// appears shifted: 0x123 shows as 0x48c0000, and an extended one carries its marker bit, so 0x5
// shows as 0x20000005.
std::string frameText(const vorn_CanFrame &F) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%x/%u", F.Flags, unsigned(F.Length));
  return text;
}

void devConnected(void *Obj, vorn_CanBusIfaceRef Bus) {
  // The reference is kept so that a test can check that the device was given the bus object
  // together with its interface table.
  asDevice(Obj)->Bus = Bus;
  Trace.push_back(nameOf(Obj) + " connected " + nameOf(Bus.Obj));
}
void devDisconnected(void *Obj) { Trace.push_back(nameOf(Obj) + " disconnected"); }
void devReceive(void *Obj, vorn_CanFrame *Frame) {
  // The line is written before the hook runs, so whatever the hook causes appears after the
  // delivery that caused it.
  Trace.push_back(nameOf(Obj) + " receive " + frameText(*Frame));
  if (asDevice(Obj)->OnReceive)
    asDevice(Obj)->OnReceive(Frame);
}

vorn_CanDevIface DeviceTable = {devConnected, devDisconnected, devReceive};
// A table under the wrong type name: the commands must not call it.
vorn_CanDevIface OtherTable = {devConnected, devDisconnected, devReceive};

vorn_Object *createDevice(const char *, int32_t, const vorn_CreateArg *) {
  // The empty parentheses zero the record before its members are initialised, so Super does not
  // start with stray values. The object system holds the address of Super, and disposeDevice
  // deletes the record through it.
  return &(new RecordingDevice())->Super;
}
void disposeDevice(void *Obj) { delete asDevice(Obj); }

// Info keeps the raw address only for comparing identity. It may point to a frame that is gone by
// the time a test looks, so it must not be followed later.
struct Notified {
  std::string What;
  const void *Info;
  uint64_t Previous, Now; ///< the counters of a statistics report
};
std::vector<Notified> Notifications;

void onSend(void *, vorn_Object *Source, void *Info) {
  Notifications.push_back({nameOf(Source) + " canSend " +
                               frameText(*static_cast<vorn_CanFrame *>(Info)),
                           Info, 0, 0});
}
void onStat(void *, vorn_Object *Source, void *Info) {
  // The report passes two adjacent counters: the total at the previous report, then the total now.
  const uint64_t *counters = static_cast<const uint64_t *>(Info);
  Notifications.push_back(
      {nameOf(Source) + " canStat", Info, counters[0], counters[1]});
}

std::vector<std::string> DebugLines, ErrorLines;

// Lower levels are more severe, so the second branch takes errors and anything worse. Levels
// between error and debug are dropped, which keeps them out of the exact comparisons of both
// lists.
void collect(void *, vorn_Object *, unsigned, vorn_LogLevel Level,
             const char *Message) {
  if (Level == voLL_Debug)
    DebugLines.push_back(Message);
  else if (Level <= voLL_Error)
    ErrorLines.push_back(Message);
}

// Builds the flags word by hand: 0x2A shifted into the standard field gives 0xa80000. The length
// is stored unchecked, so a test can pass one above 8.
vorn_CanFrame standard(uint32_t Id, uint8_t Length, bool Remote = false) {
  vorn_CanFrame f = {};
  f.Flags = Id << VORN_CAN_STANDARD_ID_SHIFT | (Remote ? VORN_CAN_REMOTE : 0);
  f.Length = Length;
  return f;
}
// An extended identifier fills the low bits directly and needs no shift, but the marker bit must
// be set for it to count as extended.
vorn_CanFrame extended(uint32_t Id, uint8_t Length, bool Remote = false) {
  vorn_CanFrame f = {};
  f.Flags = Id | VORN_CAN_EXTENDED | (Remote ? VORN_CAN_REMOTE : 0);
  f.Length = Length;
  return f;
}

class SimpleCanTest : public ::testing::Test {
protected:
  // The plug-in and the device class outlast a single test, so they are set up once, before the
  // first test creates any object from them.
  static void SetUpTestSuite() {
    vorn_pluginPathAppend(VORN_BUS_PLUGIN_DIR);
    ASSERT_EQ(vorn_loadPlugin("BusModels"), 0);
    vorn_Class *cls =
        vorn_registerClass("RecordingCanDevice", createDevice, disposeDevice);
    ASSERT_NE(cls, nullptr);
    vorn_addInterface(cls, "CanDevIface", "CanDevIface", &DeviceTable, 0, "");
    // The functions behind this table are the same as in the right one. Only the type name
    // differs, so a refusal can rest on nothing else.
    vorn_addInterface(cls, "OtherIface", "OtherIface", &OtherTable, 0, "");
  }
  // The command test also calls this directly to start over, so it must work whenever the named
  // objects have been cleared beforehand.
  void SetUp() override {
    Trace.clear();
    Notifications.clear();
    DebugLines.clear();
    ErrorLines.clear();
    // Debug messages have to get through, because several tests compare the exact debug lines of a
    // send.
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(collect, nullptr);
    BusObj = vorn_createObject("SimpleCANBus", "can0", nullptr);
    ASSERT_NE(BusObj, nullptr);
    Bus = static_cast<vorn_CanBusIface *>(
        vorn_getInterface(BusObj, "CanBusIface", 0));
    ASSERT_NE(Bus, nullptr);
    // Both subscriptions are tied to this bus object, so they have to be made anew for every bus.
    ASSERT_EQ(vorn_subscribeNotification("vorn.canSend", BusObj, nullptr,
                                         onSend),
              0);
    ASSERT_EQ(vorn_subscribeNotification("vorn.canStat", BusObj, nullptr,
                                         onStat),
              0);
  }
  // Unsubscribing needs the bus, so it comes before the objects are cleared. The log callback is
  // removed last and still collects messages from the clearing.
  void TearDown() override {
    vorn_unsubscribeNotification("vorn.canSend", BusObj, onSend);
    vorn_unsubscribeNotification("vorn.canStat", BusObj, onStat);
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  // Attaching writes a "connected" line into Trace, so tests that look only at deliveries clear
  // the trace after creating their devices.
  RecordingDevice *device(const char *Name, bool Attach = true) {
    auto *dev = asDevice(vorn_createObject("RecordingCanDevice", Name, nullptr));
    // A fatal assertion cannot be used in a function that returns a value, hence the null check
    // that follows.
    EXPECT_NE(dev, nullptr);
    if (dev && Attach)
      attach(dev);
    return dev;
  }
  void attach(RecordingDevice *Dev) { Bus->connect(BusObj, ref(Dev)); }
  // The reference must name the same object and the same table as the one connected, since
  // disconnect compares both.
  static vorn_CanDevIfaceRef ref(RecordingDevice *Dev) {
    return {&Dev->Super, &DeviceTable};
  }
  uint64_t sentBits() { return vorn_getValueUnsigned(BusObj, "stats.sentBits", 0); }
  uint64_t lastReport() {
    return vorn_getValueUnsigned(BusObj, "stats.lastReportSentBits", 0);
  }
  // Counts entries, not different devices: one connected twice adds two.
  unsigned attached() {
    return unsigned(vorn_getPropDynLength(BusObj, "devices"));
  }

  vorn_Object *BusObj = nullptr;
  vorn_CanBusIface *Bus = nullptr;
};

TEST_F(SimpleCanTest, CountsTheBitsOfEveryKindOfFrame) {
  struct Case {
    const char *What;
    vorn_CanFrame Frame;
    uint64_t Bits;
  };
  // The expected totals are 44 bits for a standard frame and 64 for an extended one, plus 8 for
  // each data byte. Lengths above 8 count as 8, so the extended frame of length 15 gives 64 + 64 =
  // 128. A remote frame adds nothing, whatever its length says.
  const Case cases[] = {
      {"standard, 8 bytes", standard(0x123, 8), 108},
      {"standard, 2 bytes", standard(0x123, 2), 60},
      {"standard, no data", standard(0x7FF, 0), 44},
      {"standard, length 9", standard(0x1, 9), 108},
      {"standard remote, length 8", standard(0x10, 8, true), 44},
      {"extended, length 15", extended(0x1ABCDEF5, 15), 128},
      {"extended, 3 bytes", extended(0x1ABCDEF5, 3), 88},
      {"extended remote, length 4", extended(0x5, 4, true), 64},
  };
  device("d1");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // The counter runs on from row to row, so each row checks the difference.
    uint64_t before = sentBits();
    // Sending takes a pointer to a frame that is not const, so a copy goes out and the table stays
    // as it is.
    vorn_CanFrame f = c.Frame;
    Bus->send(BusObj, nullptr, &f);
    EXPECT_EQ(sentBits() - before, c.Bits);
  }
}

TEST_F(SimpleCanTest, AFrameWithNoDeviceIsCountedAndNotifiedOnly) {
  vorn_CanFrame f = standard(0x123, 8);
  Bus->send(BusObj, nullptr, &f);
  EXPECT_EQ(sentBits(), 108u);
  EXPECT_TRUE(Trace.empty());
  ASSERT_EQ(Notifications.size(), 1u);
  EXPECT_EQ(Notifications[0].What, "can0 canSend 0x48c0000/8");
  // The subscriber sees the sender's own frame, not a copy of it.
  EXPECT_EQ(Notifications[0].Info, &f);
  EXPECT_EQ(DebugLines, std::vector<std::string>{"Send CAN message"});
}

TEST_F(SimpleCanTest, TheSenderIsSkippedAndANullSenderReachesEveryDevice) {
  RecordingDevice *d1 = device("d1");
  device("d2");
  device("d3");
  Trace.clear();
  vorn_CanFrame f = standard(0x2A, 1);
  // The sender is given as an object, and the debug wording follows it: "from d1 to d2" with a
  // sender, just "to d2" without one.
  Bus->send(BusObj, &d1->Super, &f);
  EXPECT_EQ(Trace, (std::vector<std::string>{"d2 receive 0xa80000/1",
                                             "d3 receive 0xa80000/1"}));
  // The sender's own entry is logged although it is not called.
  EXPECT_EQ(DebugLines, (std::vector<std::string>{
                            "Send CAN message",
                            "Send CAN message from d1 to d1",
                            "Send CAN message from d1 to d2",
                            "Send CAN message from d1 to d3"}));
  Trace.clear();
  DebugLines.clear();
  Bus->send(BusObj, nullptr, &f);
  EXPECT_EQ(Trace, (std::vector<std::string>{"d1 receive 0xa80000/1",
                                             "d2 receive 0xa80000/1",
                                             "d3 receive 0xa80000/1"}));
  EXPECT_EQ(DebugLines,
            (std::vector<std::string>{"Send CAN message",
                                      "Send CAN message to d1",
                                      "Send CAN message to d2",
                                      "Send CAN message to d3"}));
}

TEST_F(SimpleCanTest, ConnectTellsTheDeviceAndTwiceMeansTwoEntries) {
  RecordingDevice *d1 = device("d1");
  EXPECT_EQ(Trace, std::vector<std::string>{"d1 connected can0"});
  EXPECT_EQ(d1->Bus.Obj, BusObj);
  EXPECT_EQ(d1->Bus.Iface, Bus);

  RecordingDevice *d2 = device("d2");
  // The entries are now d1, d2, d1, d3. With d2 as the sender, d1 receives the frame once for each
  // of its two entries.
  attach(d1);
  device("d3");
  EXPECT_EQ(attached(), 4u);
  Trace.clear();
  vorn_CanFrame f = standard(0x1, 0);
  Bus->send(BusObj, &d2->Super, &f);
  EXPECT_EQ(Trace, (std::vector<std::string>{"d1 receive 0x40000/0",
                                             "d1 receive 0x40000/0",
                                             "d3 receive 0x40000/0"}));

  // One disconnect removes both entries, keeps the others in order and
  // does not tell the device.
  Trace.clear();
  Bus->disconnect(BusObj, ref(d1));
  EXPECT_TRUE(Trace.empty());
  EXPECT_EQ(attached(), 2u);
  Bus->send(BusObj, nullptr, &f);
  EXPECT_EQ(Trace, (std::vector<std::string>{"d2 receive 0x40000/0",
                                             "d3 receive 0x40000/0"}));
}

TEST_F(SimpleCanTest, DisconnectMatchesTheObjectAndTheTable) {
  RecordingDevice *d1 = device("d1");
  // Each of these two calls gets one half right, first the object and then the table, and neither
  // removes the entry.
  Bus->disconnect(BusObj, {&d1->Super, &OtherTable});
  Bus->disconnect(BusObj, {BusObj, &DeviceTable});
  EXPECT_EQ(attached(), 1u);
  Bus->disconnect(BusObj, ref(d1));
  EXPECT_EQ(attached(), 0u);
}

TEST_F(SimpleCanTest, ReportsTheCountersAndStartsANewWindow) {
  device("d1");
  vorn_CanFrame f = standard(0x123, 8);
  Bus->send(BusObj, nullptr, &f);
  Notifications.clear();
  Bus->reportStats(BusObj);
  ASSERT_EQ(Notifications.size(), 1u);
  EXPECT_EQ(Notifications[0].What, "can0 canStat");
  EXPECT_EQ(Notifications[0].Previous, 0u);
  EXPECT_EQ(Notifications[0].Now, 108u);
  EXPECT_EQ(lastReport(), 108u);
  // Reporting moves the mark of the last report but does not reset the running total.
  EXPECT_EQ(sentBits(), 108u);

  f = standard(0x123, 2);
  Bus->send(BusObj, nullptr, &f);
  Bus->reportStats(BusObj);
  // The list was cleared before the first report, so it now holds that report, the second send and
  // the second report, which is why index 2 is read.
  ASSERT_EQ(Notifications.size(), 3u);
  EXPECT_EQ(Notifications[2].Previous, 108u);
  // The second frame has two data bytes and adds 44 + 16 = 60 bits, so the total goes from 108 to
  // 168.
  EXPECT_EQ(Notifications[2].Now, 168u);
  EXPECT_EQ(lastReport(), 168u);
}

TEST_F(SimpleCanTest, SendNotificationsCanBeTurnedOffAndOnAgain) {
  device("d1");
  vorn_CanFrame f = extended(0x5, 1);
  Bus->disableSendEvents(BusObj);
  Bus->send(BusObj, nullptr, &f);
  EXPECT_TRUE(Notifications.empty());
  EXPECT_EQ(Trace.size(), 2u); // connected, receive
  // The frame is still delivered and counted with notifications off: 64 + 8 = 72 bits.
  EXPECT_EQ(sentBits(), 72u);

  Bus->enableSendEvents(BusObj);
  Bus->send(BusObj, nullptr, &f);
  ASSERT_EQ(Notifications.size(), 1u);
  EXPECT_EQ(Notifications[0].What, "can0 canSend 0x20000005/1");
  // Statistics stay on throughout.
  Bus->reportStats(BusObj);
  EXPECT_EQ(Notifications.size(), 2u);
}

TEST_F(SimpleCanTest, AReceiverChangingTheBusChangesTheRestOfTheWalk) {
  RecordingDevice *d1 = device("d1");
  device("d2");
  device("d3");
  // Enough new devices to make the array grow while it is walked.
  std::vector<RecordingDevice *> late;
  for (const char *name : {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"})
    late.push_back(device(name, false));
  // The hook runs inside the delivery to entry 0. It appends eight entries and then removes d1, so
  // the array becomes d2, d3, n1 to n8, and the walk goes on at index 1, which is d3. The captures
  // are references, which is enough because the send returns before they go out of scope.
  d1->OnReceive = [&](vorn_CanFrame *) {
    for (RecordingDevice *n : late)
      attach(n);
    Bus->disconnect(BusObj, ref(d1));
  };
  Trace.clear();
  vorn_CanFrame f = standard(0x3, 0);
  Bus->send(BusObj, nullptr, &f);
  std::vector<std::string> expected = {"d1 receive 0xc0000/0"};
  for (RecordingDevice *n : late)
    expected.push_back(std::string(vorn_nameForObject(&n->Super)) +
                       " connected can0");
  // d1 left the place the walk is at, d2 moved into it and is passed over;
  // the new devices follow d3.
  expected.push_back("d3 receive 0xc0000/0");
  // Entries added during the walk still receive the frame being sent, so the walk goes by the
  // current length and not the one it started with.
  for (RecordingDevice *n : late)
    expected.push_back(std::string(vorn_nameForObject(&n->Super)) +
                       " receive 0xc0000/0");
  EXPECT_EQ(Trace, expected);
}

TEST_F(SimpleCanTest, AnEntryWithoutATableIsNotCalled) {
  RecordingDevice *d1 = device("d1", false);
  // One entry lacks its table and the other its object. The walk must pass over both and still
  // reach d2 behind them.
  Bus->connect(BusObj, {&d1->Super, nullptr});
  Bus->connect(BusObj, {nullptr, &DeviceTable});
  device("d2");
  Trace.clear();
  vorn_CanFrame f = standard(0x4, 0);
  Bus->send(BusObj, nullptr, &f);
  EXPECT_EQ(Trace, std::vector<std::string>{"d2 receive 0x100000/0"});
  // The incomplete entries are skipped but do stay in the list.
  EXPECT_EQ(attached(), 3u);
}

TEST_F(SimpleCanTest, FilterRequestsChangeNothing) {
  RecordingDevice *d1 = device("d1");
  // A filter for identifier 0x123 under a full mask would keep 0x7FF out if the bus applied it,
  // yet the frame arrives.
  Bus->setFilter(BusObj, ref(d1), 1, 0x123, 0x7FF);
  vorn_CanFrame f = standard(0x7FF, 1);
  Bus->send(BusObj, nullptr, &f);
  EXPECT_EQ(Trace.back(), "d1 receive 0x1ffc0000/1");
}

TEST_F(SimpleCanTest, CommandsConnectThroughTheBusUnderBothNames) {
  struct Case {
    const char *Connect, *Disconnect;
  };
  for (const Case &c : {Case{"can-bus-connect", "can-bus-disconnect"},
                        Case{"can-connect", "can-disconnect"}}) {
    SCOPED_TRACE(c.Connect);
    ASSERT_NE(vorn::cl::Command::findCommand(c.Connect), nullptr);
    // Both names must lead to the same command object, not just to commands that behave alike. For
    // the first pair this compares the command with itself.
    EXPECT_EQ(vorn::cl::Command::findCommand(c.Connect),
              vorn::cl::Command::findCommand("can-bus-connect"));
    EXPECT_EQ(vorn::cl::Command::findCommand(c.Disconnect),
              vorn::cl::Command::findCommand("can-bus-disconnect"));
    // Each round needs an empty bus, and clearing first frees the names can0 and d1 so they can be
    // created again.
    vorn_objsysClearObjects();
    SetUp();
    RecordingDevice *d1 = device("d1", false);
    EXPECT_EQ(vorn_execCommand((std::string(c.Connect) +
                                " bus=can0:CanBusIface dev=d1:CanDevIface")
                                   .c_str()),
              0);
    // The command goes through the bus's own connect, so the device is told exactly as it is by a
    // direct call.
    EXPECT_EQ(Trace, std::vector<std::string>{"d1 connected can0"});
    EXPECT_EQ(d1->Bus.Obj, BusObj);
    EXPECT_EQ(attached(), 1u);
    EXPECT_EQ(vorn_execCommand((std::string(c.Disconnect) +
                                " bus=can0:CanBusIface dev=d1:CanDevIface")
                                   .c_str()),
              0);
    EXPECT_EQ(attached(), 0u);
  }
}

TEST_F(SimpleCanTest, CommandsRefuseATableOfAnotherType) {
  device("d1", false);
  device("d2");
  Trace.clear();
  // Each line has one reference of the wrong type: a device table as the bus, a device under
  // OtherIface, and OtherIface as the bus of a disconnect.
  for (const char *text :
       {"can-connect bus=d1:CanDevIface dev=d2:CanDevIface",
        "can-connect bus=can0:CanBusIface dev=d1:OtherIface",
        "can-disconnect bus=d2:OtherIface dev=d2:CanDevIface"}) {
    SCOPED_TRACE(text);
    ErrorLines.clear();
    EXPECT_NE(vorn_execCommand(text), 0);
    // Comparing the whole list also makes sure that a refusal logs just one error.
    EXPECT_EQ(ErrorLines, std::vector<std::string>{"invalid interface"});
  }
  EXPECT_TRUE(Trace.empty());
  // Only the entry for d2 made at the start is left, so the refused connects added nothing and the
  // refused disconnect removed nothing.
  EXPECT_EQ(attached(), 1u);
}

} // namespace
