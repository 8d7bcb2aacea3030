//===- MilStd1553BusTest.cpp - Checking, routing and counting on the bus --===//
//
// A controller "bc" and terminals rt1, rt2, rt3 and rt31 (at the broadcast
// address, where nothing is ever delivered) sit on bus "b1"; address 4 is
// empty. Each case sends a word sequence and compares the exact delivery
// trace, the error lines, the final transfer state and the words counted.
//
//===----------------------------------------------------------------------===//

#include "MilBusTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Notifications.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include "../../../Support/CommandTestSupport.h"

#include <map>

namespace vorn {
namespace miltest::mil_std1553_bus {
namespace {

// Message types for the step tables: command, data and status words.
constexpr uint32_t C = voMT_Cmd, D = voMT_Data, S = voMT_Stat;
// A message the bus turns down leaves two error lines: one from the bus with the cause, then one
// under the sender's name with one of these two texts. This one closes a breach of the transfer
// protocol; the next closes a message that passed those checks but could not be routed.
const char *const Breaking = "I am the sender breaking the rules!!!";
const char *const Submitting = "I am the sender submitting the message!!!";

// Fixture for a bus with its controller and terminals attached and no traffic sent yet. Tests push
// words in through the devices' send and then read the outcome from the shared trace, the error
// log and the bus record.
class BusTest : public MilBusTest {
protected:
  void SetUp() override {
    MilBusTest::SetUp();
    Bus = create("MilStd1553Bus", "b1");
    ASSERT_NE(nullptr, Bus);
    // The calls below go through this interface table with the bus passed as first argument, so a
    // missing table has to stop the setup here.
    Iface = busIface(Bus);
    ASSERT_NE(nullptr, Iface);
    Devs["bc"] = device("bc");
    Iface->setBusController(Bus, ref(Devs["bc"]));
    for (int rt : {1, 2, 3, 31}) {
      std::string name = "rt" + std::to_string(rt);
      Devs[name] = device(name.c_str());
      Iface->connect(Bus, rt, ref(Devs[name]));
    }
    // Attaching a device writes a connect line to the trace, such as "rt1 connect 5" for address
    // 5. Dropping those lines lets a test compare its own traffic alone.
    trace().clear();
  }

  // One message of a transfer. Sender has to be a name that SetUp put into Devs, and Words holds a
  // whole message: a run of data words goes out in a single step, not one step per word.
  struct Step {
    const char *Sender;
    uint32_t Type;
    std::vector<uint16_t> Words;
  };
  void run(const std::vector<Step> &steps) {
    // Steps run strictly in sequence, since the bus judges a message by the state the previous one
    // left behind. Looking up an unknown sender would insert a null pointer into the map and then
    // call through it.
    for (const Step &s : steps)
      Devs[s.Sender]->send(s.Type, s.Words);
  }
  // Reads the number of the transfer state straight from the bus record. The values seen in these
  // tests are 0 for idle, 1 after a receive command, 2 when a transmit command waits for its
  // status, 4 for data between terminals, 3 for the closing status, 6 for a mode code's status and
  // 7 for the data word after it.
  uint32_t rawState() const {
    // The transfer state has no property of its own: it sits after the
    // counters in the record.
    struct View {
      // Order and widths must mirror the start of the bus record, padding included. The cast
      // checks nothing, so a field added or resized there would make state read some other bytes
      // instead of failing to compile.
      vorn_Object Super;
      vorn_Mil1553DevIfaceRef bc, devices[32];
      uint16_t lastCmd;
      int8_t tx, rx;
      int64_t statId;
      uint64_t last, sent;
      uint32_t state;
    };
    return reinterpret_cast<const View *>(Bus)->state;
  }

  vorn_Object *Bus = nullptr;
  vorn_Mil1553BusIface *Iface = nullptr;
  // Devices by name. SetUp replaces the pointers, so one taken before a rebuild of the fixture
  // must not be used after it.
  std::map<std::string, TestDev *> Devs;
};

// Runs legal transfers and single protocol breaches against a fresh bus each. A breach ends the
// transfer: the controller hears "bc idle", the state returns to 0 and the refused message is
// neither delivered nor counted, while the words accepted before it stay in the count.
TEST_F(BusTest, SendTable) {
  // Trace and Errors are compared in full and in order, so an extra line fails a case just as a
  // missing one does. Words adds up commands, data and status: "BC to RT" gives 1 + 3 + 1 = 5, and
  // "RT to RT" gives 1 + 1 + 1 + 2 + 1 = 6.
  struct Case {
    const char *Name;
    std::vector<Step> Steps;
    std::vector<std::string> Trace;
    std::vector<std::string> Errors;
    uint32_t State;
    uint64_t Words;
  };
  // The arguments are address, transmit bit, subaddress and word count, packed from the top bit
  // down. cmd(1, 0, 2, 3) is 0x0800 + 0x0040 + 3 = 0x0843, and cmd(2, 1, 3, 2) is 0x1000 + 0x0400
  // + 0x0060 + 2 = 0x1462, which are the values the traces print.
  const uint16_t rx1 = cmd(1, 0, 2, 3), tx2 = cmd(2, 1, 3, 2);
  // A transfer between terminals needs the receive command first and the transmit command second,
  // with the same word count in both.
  const uint16_t rtrtRx = cmd(1, 0, 4, 2), rtrtTx = cmd(2, 1, 4, 2);
  // Subaddress 0 or 31 turns the last field into a mode code instead of a word count; the two
  // constants here cover both spellings. Code 2 ends with the status, code 18 brings one data word
  // after it.
  const uint16_t mc2 = cmd(1, 1, 0, 2), mc18 = cmd(1, 1, 31, 18);
  // Code 17 goes the other way: the transmit bit is clear and the controller supplies the data
  // word before the terminal answers with its status.
  const uint16_t mc17 = cmd(1, 0, 0, 17);
  const std::vector<Case> cases = {
      {"BC to RT",
       {{"bc", C, {rx1}}, {"bc", D, {1, 2, 3}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0843", "rt1 <- data 0x0001 0x0002 0x0003",
        "bc <- stat 0x0800", "bc idle"},
       {},
       0,
       5},
      {"RT to BC",
       {{"bc", C, {tx2}}, {"rt2", S, {0x1000}}, {"rt2", D, {0xaaaa, 0xbbbb}}},
       {"rt2 <- cmd 0x1462", "bc <- stat 0x1000", "bc <- data 0xaaaa 0xbbbb",
        "bc idle"},
       {},
       0,
       4},
      {"RT to RT",
       {{"bc", C, {rtrtRx}},
        {"bc", C, {rtrtTx}},
        {"rt2", S, {0x1000}},
        {"rt2", D, {7, 8}},
        {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0882", "rt2 <- cmd 0x1482", "bc <- stat 0x1000",
        "rt1 <- data 0x0007 0x0008", "bc <- stat 0x0800", "bc idle"},
       {},
       0,
       6},
      {"32 data words count 32",
       {{"bc", C, {cmd(1, 0, 2, 0)}},
        {"bc", D, std::vector<uint16_t>(32, 0x5555)},
        {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0840", "rt1 <- data" + [] {
          // The count field has five bits, so 32 words are encoded as 0 and the command reads
          // 0x0840. The expected line then needs the data word 32 times, and the total is 1 + 32 +
          // 1 = 34.
          std::string s;
          for (int i = 0; i < 32; ++i)
            s += " 0x5555";
          return s;
        }(),
        "bc <- stat 0x0800", "bc idle"},
       {},
       0,
       34},
      {"mode code without data",
       {{"bc", C, {mc2}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0c02", "bc <- stat 0x0800", "bc idle"},
       {},
       0,
       2},
      {"mode code 18 waits for its data word after the status",
       {{"bc", C, {mc18}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0ff2", "bc <- stat 0x0800"},
       {},
       7,
       2},
      {"mode code 18 with its data word",
       {{"bc", C, {mc18}}, {"rt1", S, {0x0800}}, {"rt1", D, {0x1234}}},
       {"rt1 <- cmd 0x0ff2", "bc <- stat 0x0800", "bc <- data 0x1234",
        "bc idle"},
       {},
       0,
       3},
      {"mode code 17 with the controller's data word",
       {{"bc", C, {mc17}}, {"bc", D, {0x4321}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0811", "rt1 <- data 0x4321", "bc <- stat 0x0800",
        "bc idle"},
       {},
       0,
       3},
      {"broadcast receive reaches 0-30 in order and ends at once",
       {{"bc", C, {cmd(31, 0, 2, 2)}}, {"bc", D, {9, 10}}},
       {"rt1 <- cmd 0xf842", "rt2 <- cmd 0xf842", "rt3 <- cmd 0xf842",
        "rt1 <- data 0x0009 0x000a", "rt2 <- data 0x0009 0x000a",
        "rt3 <- data 0x0009 0x000a", "bc idle"},
       {},
       0,
       3},
      {"broadcast mode code 1 ends at once",
       {{"bc", C, {cmd(31, 1, 0, 1)}}},
       {"rt1 <- cmd 0xfc01", "rt2 <- cmd 0xfc01", "rt3 <- cmd 0xfc01",
        "bc idle"},
       {},
       0,
       1},
      {"broadcast mode code 17 with data",
       {{"bc", C, {cmd(31, 0, 31, 17)}}, {"bc", D, {0x0102}}},
       {"rt1 <- cmd 0xfbf1", "rt2 <- cmd 0xfbf1", "rt3 <- cmd 0xfbf1",
        "rt1 <- data 0x0102", "rt2 <- data 0x0102", "rt3 <- data 0x0102",
        "bc idle"},
       {},
       0,
       2},
      {"broadcast mode code 2",
       {{"bc", C, {cmd(31, 1, 0, 2)}}},
       {"bc idle"},
       {"b1: mode code 0x2 does not support broadcasts",
        std::string("bc: ") + Breaking},
       0,
       0},
      {"broadcast mode code 18",
       {{"bc", C, {cmd(31, 1, 31, 18)}}},
       {"bc idle"},
       {"b1: mode code 0x12 does not support broadcasts",
        std::string("bc: ") + Breaking},
       0,
       0},
      {"broadcast transmit",
       {{"bc", C, {cmd(31, 1, 2, 2)}}},
       {"bc idle"},
       {"b1: transmit does not support broadcasts",
        std::string("bc: ") + Breaking},
       0,
       0},
      {"a terminal opens a transfer",
       {{"rt1", C, {rx1}}},
       {"bc idle"},
       {"b1: transaction initiated by non-BC object",
        std::string("rt1: ") + Breaking},
       0,
       0},
      {"data on an idle bus",
       {{"bc", D, {1}}},
       {"bc idle"},
       {"b1: non-command message while bus is idle",
        std::string("bc: ") + Breaking},
       0,
       0},
      {"receive command after receive command",
       {{"bc", C, {rx1}}, {"bc", C, {cmd(2, 0, 2, 1)}}},
       {"rt1 <- cmd 0x0843", "bc idle"},
       {"b1: receive command after receive command",
        std::string("bc: ") + Breaking},
       0,
       1},
      {"status after receive command",
       {{"bc", C, {rx1}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0843", "bc idle"},
       {"b1: No data after receive command", std::string("rt1: ") + Breaking},
       0,
       1},
      {"data after transmit command",
       {{"bc", C, {tx2}}, {"rt2", D, {1, 2}}},
       {"rt2 <- cmd 0x1462", "bc idle"},
       {"b1: message after transmitt is not status",
        std::string("rt2: ") + Breaking},
       0,
       1},
      {"data where the status belongs",
       {{"bc", C, {rx1}}, {"bc", D, {1, 2, 3}}, {"rt1", D, {4}}},
       {"rt1 <- cmd 0x0843", "rt1 <- data 0x0001 0x0002 0x0003", "bc idle"},
       {"b1: message after data is not status",
        std::string("rt1: ") + Breaking},
       0,
       4},
      {"command in the data phase",
       {{"bc", C, {tx2}}, {"rt2", S, {0x1000}}, {"bc", C, {rx1}}},
       {"rt2 <- cmd 0x1462", "bc <- stat 0x1000", "bc idle"},
       {"b1: Cmd received in data phase", std::string("bc: ") + Breaking},
       0,
       2},
      {"status in the data phase between terminals",
       {{"bc", C, {rtrtRx}},
        {"bc", C, {rtrtTx}},
        {"rt2", S, {0x1000}},
        {"rt2", S, {0x1000}}},
       {"rt1 <- cmd 0x0882", "rt2 <- cmd 0x1482", "bc <- stat 0x1000",
        "bc idle"},
       {"b1: Message is not data", std::string("rt2: ") + Breaking},
       0,
       3},
      {"status where the controller's mode data belongs",
       {{"bc", C, {mc17}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0811", "bc idle"},
       {"b1: mode command (receive) expects data from bc",
        std::string("rt1: ") + Breaking},
       0,
       1},
      {"data where the mode status belongs",
       {{"bc", C, {mc2}}, {"rt1", D, {1}}},
       {"rt1 <- cmd 0x0c02", "bc idle"},
       {"b1: mode command (transmit) expects status response (cmd = 0x0c02)",
        std::string("rt1: ") + Breaking},
       0,
       1},
      {"status where the mode data word belongs",
       {{"bc", C, {mc18}}, {"rt1", S, {0x0800}}, {"rt1", S, {0x0800}}},
       {"rt1 <- cmd 0x0ff2", "bc <- stat 0x0800", "bc idle"},
       {"b1: after mode command status a data word is expected",
        std::string("rt1: ") + Breaking},
       0,
       2},
      {"data where the status after mode data belongs",
       {{"bc", C, {mc17}}, {"bc", D, {1}}, {"rt1", D, {2}}},
       {"rt1 <- cmd 0x0811", "rt1 <- data 0x0001", "bc idle"},
       {"b1: after mc receive data word, status word is expected",
        std::string("rt1: ") + Breaking},
       0,
       2},
      {"command to an empty address still counts",
       {{"bc", C, {cmd(4, 0, 2, 3)}}},
       {"bc idle"},
       {"b1: msg send to rt 4, which is not connected",
        std::string("bc: ") + Submitting},
       0,
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // The test framework has already run SetUp once before the body. Tearing down first keeps the
    // calls paired, gives each case zeroed counters and an empty log, and leaves the last bus for
    // the framework's own TearDown.
    TearDown();
    SetUp();
    run(c.Steps);
    EXPECT_EQ(c.Trace, trace());
    EXPECT_EQ(c.Errors, errors());
    EXPECT_EQ(c.State, rawState());
    // The counter starts at zero with the rebuilt bus, so it can be compared directly without
    // taking a difference.
    EXPECT_EQ(c.Words, prop(Bus, "stats.sentWords"));
  }
}

// Follows one transfer between terminals through the states 1, 2, 4, 3 and 0, checking which
// addresses the bus holds at each stage.
TEST_F(BusTest, TransferFieldsFollowTheTransfer) {
  const uint16_t rtrtRx = cmd(1, 0, 4, 2), rtrtTx = cmd(2, 1, 4, 2);
  Devs["bc"]->send(C, {rtrtRx});
  EXPECT_EQ(1u, rawState());
  // Only the receiver is known after the first command, and -1 stands for no terminal. The
  // transmitter is filled in by the second command, which leaves the receiver as it was.
  EXPECT_EQ(-1, sprop(Bus, "transmitterRT"));
  EXPECT_EQ(1, sprop(Bus, "receiverRT"));
  Devs["bc"]->send(C, {rtrtTx});
  EXPECT_EQ(2u, rawState());
  EXPECT_EQ(2, sprop(Bus, "transmitterRT"));
  EXPECT_EQ(1, sprop(Bus, "receiverRT"));
  // lastCmd keeps the word that opened the transfer.
  EXPECT_EQ(rtrtRx, prop(Bus, "lastCmd"));
  Devs["rt2"]->send(S, {0x1000});
  // The status of the transmitting terminal goes to the controller and opens the data phase. The
  // two data words then go to the receiver, and state 3 waits for that terminal's own status.
  EXPECT_EQ(4u, rawState());
  Devs["rt2"]->send(D, {1, 2});
  EXPECT_EQ(3u, rawState());
  Devs["rt1"]->send(S, {0x0800});
  EXPECT_EQ(0u, rawState());
  // The end of the transfer clears both addresses but not lastCmd, which can therefore still be
  // read on an idle bus.
  EXPECT_EQ(-1, sprop(Bus, "transmitterRT"));
  EXPECT_EQ(-1, sprop(Bus, "receiverRT"));
  EXPECT_EQ(rtrtRx, prop(Bus, "lastCmd"));
}

// The receiving terminal left between the status and the data: the failed
// routing returns to idle, then the step stores its state all the same.
TEST_F(BusTest, LostReceiverBetweenTerminalsLeavesTheBusWaiting) {
  Devs["bc"]->send(C, {cmd(1, 0, 4, 2)});
  Devs["bc"]->send(C, {cmd(2, 1, 4, 2)});
  Devs["rt2"]->send(S, {0x1000});
  // The bus is in the data phase here, so the address stored as receiver now points to an empty
  // slot. Disconnecting also adds a trace line, hence the clear that follows.
  Iface->disconnect(Bus, 1);
  trace().clear();
  Devs["rt2"]->send(D, {1, 2});
  EXPECT_EQ((std::vector<std::string>{"bc idle"}), trace());
  EXPECT_EQ((std::vector<std::string>{
                "b1: msg send to rt 1, which is not connected",
                std::string("rt2: ") + Submitting}),
            errors());
  // State 3 together with two addresses of -1 shows the mix: the addresses come from the return to
  // idle, the state from the step that finished afterwards.
  EXPECT_EQ(3u, rawState());
  EXPECT_EQ(-1, sprop(Bus, "transmitterRT"));
  EXPECT_EQ(-1, sprop(Bus, "receiverRT"));
  // Two commands, one status and two data words. The data counts although it reached nobody,
  // because words are counted once the protocol checks have passed.
  EXPECT_EQ(5u, prop(Bus, "stats.sentWords"));
}

// The controller leaves after its data has gone out, so the terminal's status is legal for the
// state but has no one to go to.
TEST_F(BusTest, StatusWithNoControllerLeft) {
  Devs["bc"]->send(C, {cmd(1, 0, 2, 1)});
  Devs["bc"]->send(D, {1});
  // A reference with both pointers null removes the controller. The old one is told with a
  // disconnect line, which the clear below takes out of the trace.
  Iface->setBusController(Bus, {nullptr, nullptr});
  trace().clear();
  Devs["rt1"]->send(S, {0x0800});
  // With no controller there is nobody to receive the idle call either, so the trace stays empty
  // although the bus does return to state 0.
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ((std::vector<std::string>{
                "b1: no bus controller connected while routing message",
                std::string("rt1: ") + Submitting}),
            errors());
  EXPECT_EQ(0u, rawState());
  // One command, one data word and the undeliverable status.
  EXPECT_EQ(3u, prop(Bus, "stats.sentWords"));
}

// Terminals answer inside receive, as device models do: each finds the
// state the bus stored before delivering to it.
TEST_F(BusTest, TerminalsAnswerFromWithinReceive) {
  // The status is sent while the controller's data send is still on the stack, so the bus is
  // entered again before the outer call returns. The command is left unanswered, as a status
  // before the data would break the protocol.
  Devs["rt1"]->OnReceive = [](TestDev &d, const vorn_Mil1553Msg &m) {
    if (m.MsgType == voMT_Data)
      d.send(voMT_Stat, {0x0800});
  };
  // Two nested sends in a row: the status has to come first, and the bus must have moved on to the
  // data phase by the time it returns, or the data word would be refused.
  Devs["rt2"]->OnReceive = [](TestDev &d, const vorn_Mil1553Msg &m) {
    if (m.MsgType == voMT_Cmd) {
      d.send(voMT_Stat, {0x1000});
      d.send(voMT_Data, {0xbeef});
    }
  };
  Devs["bc"]->send(C, {cmd(1, 0, 2, 2)});
  Devs["bc"]->send(D, {1, 2});
  Devs["bc"]->send(C, {cmd(2, 1, 2, 1)});
  // A device logs a message before it reacts to it, so the order reads like real traffic even
  // though the answers are nested. The words add up to (1 + 2 + 1) + (1 + 1 + 1) = 7.
  EXPECT_EQ((std::vector<std::string>{
                "rt1 <- cmd 0x0842", "rt1 <- data 0x0001 0x0002",
                "bc <- stat 0x0800", "bc idle", "rt2 <- cmd 0x1441",
                "bc <- stat 0x1000", "bc <- data 0xbeef", "bc idle"}),
            trace());
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(0u, rawState());
  EXPECT_EQ(7u, prop(Bus, "stats.sentWords"));
}

// Checks which combinations of message flags and channel inhibits let a command through. A lost
// message vanishes quietly: no delivery, no count, no notification, no error and no change of
// state.
TEST_F(BusTest, ChannelsAndInhibits) {
  struct Case {
    uint32_t Flags;
    uint8_t InhibitA, InhibitB;
    bool Lost;
  };
  // Flag 1 leaves only channel B to carry the message and flag 2 only channel A, so 3 leaves
  // neither. {1, 0, 1} is lost because B is inhibited, while {1, 1, 0} passes because the inhibit
  // on A does not matter. With flags 0 a single open channel is enough, and {0, 1, 1} is lost.
  const Case cases[] = {{0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 0, false},
                        {3, 0, 0, true},  {1, 0, 1, true},  {2, 1, 0, true},
                        {0, 1, 0, false}, {0, 0, 1, false}, {0, 1, 1, true},
                        {1, 1, 0, false}};
  int64_t id = vorn_publishNotification("vorn.mil1553Send", Bus);
  int notified = 0;
  // The handler gets the address of the local counter as its argument, so it needs no capture and
  // can be a plain function pointer.
  subscribe(
      "vorn.mil1553Send", Bus, &notified,
      [](void *arg, vorn_Object *, void *) { ++*static_cast<int *>(arg); });
  ASSERT_GT(id, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.Flags << " inhibit "
                                    << int(c.InhibitA) << int(c.InhibitB));
    trace().clear();
    notified = 0;
    vorn_writeValueUnsigned(Bus, "inhibitChA", c.InhibitA, 0);
    vorn_writeValueUnsigned(Bus, "inhibitChB", c.InhibitB, 0);
    // The bus is shared by the cases and its counter keeps growing, so only the difference made by
    // this one send is compared.
    uint64_t before = prop(Bus, "stats.sentWords");
    Devs["bc"]->send(C, {cmd(1, 1, 0, 2)}, c.Flags);
    EXPECT_EQ(c.Lost ? 0u : 1u, prop(Bus, "stats.sentWords") - before);
    EXPECT_EQ(c.Lost ? 0 : 1, notified);
    EXPECT_EQ(c.Lost ? 0u : 6u, rawState());
    EXPECT_EQ(c.Lost ? 0u : 1u, trace().size());
    if (!c.Lost) {
      // A delivered command leaves the bus in state 6. Both inhibits are lifted so that the
      // closing status gets through and the next case starts from idle; a lost command left the
      // bus idle already.
      vorn_writeValueUnsigned(Bus, "inhibitChA", 0, 0);
      vorn_writeValueUnsigned(Bus, "inhibitChB", 0, 0);
      Devs["rt1"]->send(S, {0x0800});
      EXPECT_EQ(0u, rawState());
    }
  }
  EXPECT_TRUE(errors().empty());
}

// Pins the order of notification and delivery for one message, then checks that switching the
// events off silences the notification without touching the delivery.
TEST_F(BusTest, SendNotificationsComeBeforeDeliveryAndCanBeSwitchedOff) {
  subscribe("vorn.mil1553Send", Bus, nullptr,
                             [](void *, vorn_Object *src, void *info) {
                               // Writing into the same trace as the devices is what makes the
                               // order visible: two separate lists could not show which came
                               // first.
                               trace().push_back(
                                   std::string(vorn_nameForObject(src)) +
                                   " sends " +
                                   describe(static_cast<vorn_Mil1553Msg *>(
                                       info)));
                             });
  Devs["bc"]->send(C, {cmd(1, 1, 0, 2)});
  Devs["rt1"]->send(S, {0x0800});
  EXPECT_EQ((std::vector<std::string>{"b1 sends cmd 0x0c02", "rt1 <- cmd 0x0c02",
                                      "b1 sends stat 0x0800",
                                      "bc <- stat 0x0800", "bc idle"}),
            trace());
  // A rejected message is not announced.
  trace().clear();
  // A terminal may not open a transfer, so this command is turned down and leaves only the idle
  // call to the controller.
  Devs["rt1"]->send(C, {cmd(1, 1, 0, 2)});
  EXPECT_EQ((std::vector<std::string>{"bc idle"}), trace());

  Iface->disableSendEvents(Bus);
  trace().clear();
  Devs["bc"]->send(C, {cmd(1, 1, 0, 2)});
  EXPECT_EQ((std::vector<std::string>{"rt1 <- cmd 0x0c02"}), trace());
  // Closes the transfer while events are still off. Without it the bus would wait in state 6 and
  // the command sent after enabling would be refused.
  Devs["rt1"]->send(S, {0x0800});
  Iface->enableSendEvents(Bus);
  trace().clear();
  Devs["bc"]->send(C, {cmd(1, 1, 0, 2)});
  EXPECT_EQ((std::vector<std::string>{"b1 sends cmd 0x0c02",
                                      "rt1 <- cmd 0x0c02"}),
            trace());
}

// A report passes the count at the previous report and the current count, so a listener gets the
// traffic of the window as their difference.
TEST_F(BusTest, ReportStatsHandsOverBothCountersAndStartsAWindow) {
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  subscribe(
      "vorn.mil1553Stat", Bus, &reports, [](void *arg, vorn_Object *, void *info) {
        // The payload is read as two adjacent 64-bit counters, the earlier count first. The pair
        // copies them, so later traffic cannot change what was recorded.
        auto *c = static_cast<uint64_t *>(info);
        static_cast<std::vector<std::pair<uint64_t, uint64_t>> *>(arg)
            ->push_back({c[0], c[1]});
      });
  Devs["bc"]->send(C, {cmd(1, 0, 2, 8)});
  Devs["bc"]->send(D, std::vector<uint16_t>(8, 1));
  Devs["rt1"]->send(S, {0x0800});
  Iface->reportStats(Bus);
  // The first report covers 1 + 8 + 1 = 10 words. It hands out 0 as the earlier count and only
  // afterwards moves that field up to 10, where the next window begins.
  EXPECT_EQ(10u, prop(Bus, "stats.lastReportSentWords"));
  EXPECT_EQ(10u, prop(Bus, "stats.sentWords"));
  Devs["bc"]->send(C, {cmd(1, 1, 0, 2)});
  Devs["rt1"]->send(S, {0x0800});
  Iface->reportStats(Bus);
  // The mode code and its status add two words, so the second report runs from 10 to 12.
  EXPECT_EQ((std::vector<std::pair<uint64_t, uint64_t>>{{0, 10}, {10, 12}}),
            reports);
}

// Checks which attach and detach calls a device gets and in what order. A device taking the
// controller role is given -1 in place of an address.
TEST_F(BusTest, ConnectAndControllerCallsReachTheDevices) {
  TestDev *other = device("other");
  Iface->connect(Bus, 5, ref(other));
  Iface->connect(Bus, 5, ref(Devs["rt1"])); // replaces without telling
  Iface->disconnect(Bus, 5);
  Iface->disconnect(Bus, 5); // empty: left alone
  // The outgoing controller hears its disconnect before the new one hears its connect.
  Iface->setBusController(Bus, ref(other));
  Iface->setBusController(Bus, {nullptr, nullptr});
  EXPECT_EQ((std::vector<std::string>{"other connect 5", "rt1 connect 5",
                                      "rt1 disconnect 5", "bc disconnect -1",
                                      "other connect -1",
                                      "other disconnect -1"}),
            trace());
  // The device still holds the bus and its interface table as its way to send; losing slot 5 did
  // not take them away.
  EXPECT_EQ(Bus, Devs["rt1"]->Bus.Obj);
  EXPECT_EQ(Iface, Devs["rt1"]->Bus.Iface);
}

// Both calls must check the address before they touch a slot or a device: each logs one error line
// and the device hears nothing.
TEST_F(BusTest, AddressesOutsideTheSlotsAreRefused) {
  TestDev *other = device("other");
  // 32 is the first value past the last slot. -1 matters as well: devices receive it for the
  // controller role, yet as a terminal address it is refused.
  for (int rt : {32, 33, -1, -2, 1000}) {
    SCOPED_TRACE(rt);
    Log.clear();
    trace().clear();
    Iface->connect(Bus, rt, ref(other));
    Iface->disconnect(Bus, rt);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ((std::vector<std::string>{
                  "b1: rt address " + std::to_string(rt) + " is outside 0-31",
                  "b1: rt address " + std::to_string(rt) + " is outside 0-31"}),
              errors());
  }
  // Nothing changed: the connected terminals are still there.
  for (int rt = 0; rt < 32; ++rt) {
    // Reads the slots one by one through the property, so a stray write by a refused connect would
    // show up as an unexpected occupant.
    vorn_Propval v = vorn_readValue(Bus, "devices", rt);
    bool expected = rt == 1 || rt == 2 || rt == 3 || rt == 31;
    EXPECT_EQ(expected, v.IfaceRef.Obj != nullptr) << rt;
  }
}

// Sends the 32 mode codes with the transmit bit set, first as broadcasts and then to rt1 alone.
// The bus must be idle after each half, as the next command would otherwise be refused.
TEST_F(BusTest, EveryModeCodeBroadcastAndItsDataRule) {
  for (unsigned mc = 0; mc < 32; ++mc) {
    SCOPED_TRACE(mc);
    Log.clear();
    trace().clear();
    // These codes would need an answer from the terminal, which several terminals cannot give at
    // once.
    bool refused = mc == 0 || mc == 2 || mc == 16 || mc == 18 || mc == 19;
    Devs["bc"]->send(C, {cmd(31, 1, 0, mc)});
    if (refused) {
      EXPECT_EQ(1, logged("mode code 0x" +
                          [&] {
                            char t[8];
                            // The bus prints the code in hexadecimal without padding, so 18
                            // becomes "12". The largest value, "1f", fits the buffer easily.
                            std::snprintf(t, sizeof t, "%x", mc);
                            return std::string(t);
                          }() +
                          " does not support broadcasts"));
      EXPECT_EQ((std::vector<std::string>{"bc idle"}), trace());
    } else {
      EXPECT_TRUE(errors().empty());
      // Three connected terminals receive the command and the controller hears idle. rt31 adds no
      // line, and neither do the empty addresses.
      EXPECT_EQ(4u, trace().size());
    }
    EXPECT_EQ(0u, rawState());
    // Unicast: the status is the end unless a data word must follow.
    trace().clear();
    Devs["bc"]->send(C, {cmd(1, 1, 0, mc)});
    Devs["rt1"]->send(S, {0x0800});
    // With the transmit bit set, codes 16 to 31 carry one data word after the status, so the bus
    // waits in state 7; codes 0 to 15 are already finished.
    EXPECT_EQ(mc >= 16 ? 7u : 0u, rawState());
    if (mc >= 16)
      Devs["rt1"]->send(D, {0});
    EXPECT_EQ(0u, rawState());
  }
}

// Runs the commands of the bus object itself. Refusals come back as an interpreter message, and
// the exact text is compared, down to the differing capitals in "Device" and "device".
TEST_F(BusTest, ClassCommands) {
  vorn_Object *plain = create("MilTestPlain", "plain");
  TestDev *other = device("other");
  auto invoke = [&](const char *name, std::vector<vorn_CmdArg> args) {
    // The interpreter is shared, so an error pending from an earlier call would otherwise be taken
    // for the result of this one.
    cl::Interp->resetError();
    int rc = vorn_objectInvokeCmd(Bus, &*cl::Interp, name, int(args.size()),
                                  args.data());
    // A failure without a pending message becomes "failed", which keeps it apart from both success
    // and a refusal that gives its reason.
    return rc == 0 ? std::string("ok")
                   : cl::Interp->isErrorPending() ? cl::Interp->getErrorMessage()
                                                  : std::string("failed");
  };
  using cmdtest::intArg;
  using cmdtest::objectArg;
  trace().clear();
  EXPECT_EQ("Device does not implement Mil1553DevIface",
            invoke("connect", {objectArg("rt", plain), intArg("addr", 6)}));
  EXPECT_EQ("RT address 32 is outside 0-31",
            invoke("connect", {objectArg("rt", &other->Super), intArg("addr", 32)}));
  EXPECT_EQ("ok",
            invoke("connect", {objectArg("rt", &other->Super), intArg("addr", 6)}));
  EXPECT_EQ("ok", invoke("disconnect", {intArg("addr", 6)}));
  EXPECT_EQ("RT address -1 is outside 0-31",
            invoke("disconnect", {intArg("addr", -1)}));
  EXPECT_EQ("device does not implement Mil1553DevIface",
            invoke("setBC", {objectArg("bc", plain)}));
  EXPECT_EQ("ok", invoke("setBC", {objectArg("bc", &other->Super)}));
  EXPECT_EQ((std::vector<std::string>{"other connect 6", "other disconnect 6",
                                      "bc disconnect -1", "other connect -1"}),
            trace());
}

// Runs the global commands under their long and short names. Unlike the commands of the object, a
// refusal here shows as status 1 with its text, newline included, in the error output.
TEST_F(BusTest, GlobalCommandsAndTheirAliases) {
  vorn_Object *plain = create("MilTestPlain", "plain");
  TestDev *other = device("other");
  using cmdtest::args;
  using cmdtest::intArg;
  using cmdtest::objectArg;
  using cmdtest::runCommand;
  struct Case {
    const char *Command;
    cmdtest::Named Args;
    int Status;
    std::string Err;
    std::vector<std::string> Trace;
  };
  // The cases share one bus and depend on their order: the disconnect from address 7 finds "other"
  // only because the case before it connected it. Refused cases must leave the trace empty.
  const std::vector<Case> cases = {
      {"mil-std-1553-connect",
       args({objectArg("bus", plain), objectArg("rt", &other->Super),
             intArg("addr", 7)}),
       1,
       "bus does not implement Mil1553BusIface\n",
       {}},
      {"milbus-connect",
       args({objectArg("bus", Bus), objectArg("rt", plain), intArg("addr", 7)}),
       1,
       "device does not implement Mil1553DevIface\n",
       {}},
      {"milbus-connect",
       args({objectArg("bus", Bus), objectArg("rt", &other->Super),
             intArg("addr", 40)}),
       1,
       "rt address 40 is outside 0-31\n",
       {}},
      {"mil-std-1553-connect",
       args({objectArg("bus", Bus), objectArg("rt", &other->Super),
             intArg("addr", 7)}),
       0,
       "",
       {"other connect 7"}},
      {"milbus-disconnect",
       args({objectArg("bus", Bus), intArg("addr", 7)}),
       0,
       "",
       {"other disconnect 7"}},
      {"mil-std-1553-disconnect",
       args({objectArg("bus", plain), intArg("addr", 7)}),
       1,
       "bus does not implement Mil1553BusIface\n",
       {}},
      {"mil-std-1553-disconnect",
       args({objectArg("bus", Bus), intArg("addr", -3)}),
       1,
       "rt address -3 is outside 0-31\n",
       {}},
      {"milbus-setbc",
       args({objectArg("bus", Bus), objectArg("bc", plain)}),
       1,
       "device does not implement Mil1553DevIface\n",
       {}},
      {"mil-std-1553-setbc",
       args({objectArg("bus", Bus), objectArg("bc", &other->Super)}),
       0,
       "",
       {"bc disconnect -1", "other connect -1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    trace().clear();
    cmdtest::CommandOutcome out =
        runCommand(&*cl::Interp, c.Command, c.Args);
    EXPECT_EQ(c.Status, out.Status);
    EXPECT_EQ(c.Err, out.Err);
    EXPECT_EQ(c.Trace, trace());
  }
  for (const char *name :
       {"mil-std-1553-connect", "milbus-connect", "mil-std-1553-disconnect",
        "milbus-disconnect", "mil-std-1553-setbc", "milbus-setbc"})
    EXPECT_NE(nullptr, cl::Command::findCommand(name)) << name;
}

// Guards the names, types and length that scripts and snapshots rely on, and the values a bus has
// before its first transfer.
TEST_F(BusTest, PropertiesOfTheClass) {
  for (const char *name : {"bc", "devices", "lastCmd", "transmitterRT",
                           "receiverRT", "inhibitChA", "inhibitChB",
                           "stats.lastReportSentWords", "stats.sentWords"})
    EXPECT_TRUE(vorn_objectHasProp(Bus, name)) << name;
  EXPECT_EQ(32, vorn_getPropLength(Bus, "devices"));
  EXPECT_EQ(voTY_I8, vorn_getPropType(Bus, "receiverRT"));
  EXPECT_EQ(voTY_U16, vorn_getPropType(Bus, "lastCmd"));
  // A fresh bus: zeroed, both notifications published.
  vorn_Object *fresh = create("MilStd1553Bus", "b2");
  // A new bus shows 0 here; the value -1 for "no terminal" appears only once a transfer has ended.
  EXPECT_EQ(0, sprop(fresh, "transmitterRT"));
  EXPECT_EQ(0, sprop(fresh, "receiverRT"));
  EXPECT_EQ(0u, prop(fresh, "stats.sentWords"));
  subscribe("vorn.mil1553Stat", fresh, nullptr,
            [](void *, vorn_Object *, void *) {});
  subscribe("vorn.mil1553Send", fresh, nullptr,
            [](void *, vorn_Object *, void *) {});
}

} // namespace
} // namespace miltest::mil_std1553_bus
} // namespace vorn
