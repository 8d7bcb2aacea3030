//===- MilBusLoggerTest.cpp - Capture files of a scripted 1553 bus --------===//
//
// A controller and two terminals run the same four transfers at fixed
// simulated times (a receive, a transmit, a broadcast receive, a mode code)
// while a logger writes its file into a fresh working directory. The files
// are compared byte for byte with encodings written out here, and read back
// with tshark where it is installed.
//
//===----------------------------------------------------------------------===//

#include "MilBusLogger.h"
#include "MilBusTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Time.h"

#include "../../../Support/CommandOutput.h"
#include "../../../Support/TempDir.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace vorn {
namespace miltest::mil_bus_logger {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t C = voMT_Cmd, D = voMT_Data, S = voMT_Stat;

void le16(Bytes &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void le32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(uint8_t(v >> (8 * i)));
}
void pad4(Bytes &b) {
  while (b.size() % 4)
    b.push_back(0);
}

std::string readText(const std::string &path) {
  return test::readWhole(path);
}
Bytes readBytes(const std::string &path) {
  std::string s = test::readWhole(path);
  return Bytes(s.begin(), s.end());
}

class LoggerTest : public MilBusTest {
protected:
  void SetUp() override {
    MilBusTest::SetUp();
    Dir = std::make_unique<test::TempDir>();
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    Previous = here;
    ASSERT_EQ(0, chdir(Dir->path().c_str()));
    vorn_initTimeSource(&Clock, 1000000000, voSE_Cpu);
    ClockName = "clock";
    Clock.Super.Name = &ClockName[0];
    Clock.Super.IsTimeSource = 1;
    Bus = create("MilStd1553Bus", "b1");
    ASSERT_NE(nullptr, Bus);
    Bc = device("bc");
    Rt1 = device("rt1");
    Rt2 = device("rt2");
    busIface(Bus)->setBusController(Bus, ref(Bc));
    busIface(Bus)->connect(Bus, 1, ref(Rt1));
    busIface(Bus)->connect(Bus, 2, ref(Rt2));
  }
  void TearDown() override {
    MilBusTest::TearDown();
    vorn_deinitTimeSource(&Clock);
    EXPECT_EQ(0, chdir(Previous.c_str()));
    Dir.reset();
  }

  vorn_Object *logger(const char *fmt, vorn_Object *bus = nullptr,
                      const char *name = "log") {
    std::vector<vorn_CreateArg> args;
    if (fmt) {
      vorn_CreateArg a = {};
      a.Key = "fmt";
      a.Val.Typ = voTY_String;
      a.Val.String = fmt;
      args.push_back(a);
    }
    if (bus) {
      vorn_CreateArg a = {};
      a.Key = "bus";
      a.Val.Typ = voTY_Obj;
      a.Val.Obj = bus;
      args.push_back(a);
    }
    args.push_back(vorn_CreateArg{});
    vorn_Object *obj = create("MilStd1553BusLogger", name, args.data());
    if (obj)
      vorn_setTimeSource(obj, &Clock);
    return obj;
  }
  /// Moves the clock; with Dispatch set, runs the events due meanwhile at
  /// their own times, as a processor's run would.
  void at(uint64_t nanos) {
    while (Dispatch && Clock.NextEvent <= int64_t(nanos)) {
      Clock.Steps = Clock.NextEvent;
      Clock.NextEvent = vorn_eventTrigger(&Clock, Clock.Steps);
    }
    Clock.Steps = int64_t(nanos);
  }
  /// The word counts of the statistics reports so far, in order.
  std::vector<std::string> reports() const {
    std::vector<std::string> counts;
    const std::string head = "sent since last report ";
    for (const LogLine &l : Log)
      if (l.Text.compare(0, head.size(), head) == 0) {
        EXPECT_EQ("b1", l.Object);
        EXPECT_EQ(voLL_Info, l.Level);
        counts.push_back(l.Text.substr(head.size(),
                                       l.Text.size() - head.size() - 6));
      }
    return counts;
  }
  void step(uint64_t nanos, TestDev *from, uint32_t type,
            std::vector<uint16_t> words) {
    at(nanos);
    from->send(type, words);
  }
  /// The four transfers, each opened on a whole second or half second.
  void script() {
    step(1000000000, Bc, C, {cmd(1, 0, 2, 3)});
    step(1000020000, Bc, D, {1, 2, 3});
    step(1000080000, Rt1, S, {0x0800});
    step(2000000000, Bc, C, {cmd(2, 1, 3, 2)});
    step(2000020000, Rt2, S, {0x1000});
    step(2000040000, Rt2, D, {0xaaaa, 0xbbbb});
    step(3000000000, Bc, C, {cmd(31, 0, 2, 2)});
    step(3000020000, Bc, D, {9, 10});
    step(3500000000, Bc, C, {cmd(1, 1, 0, 2)});
    step(3500020000, Rt1, S, {0x0800});
  }
  static std::string tshark(const std::string &args) {
    return test::commandOutput("tshark " + args + " 2>/dev/null");
  }
  static bool haveTshark() { return std::system("tshark -v >/dev/null 2>&1") == 0; }

  std::unique_ptr<test::TempDir> Dir;
  std::string Previous;
  vorn_TimeSource Clock{};
  std::string ClockName;
  vorn_Object *Bus = nullptr;
  TestDev *Bc = nullptr, *Rt1 = nullptr, *Rt2 = nullptr;
  bool Dispatch = false;
};

const char *const CsvHeader = "Time,TR,CMD,RT,SA,IsMC,WCMC\n";
const char *const ScriptCsv = "1.000000,0,0x843,1,2,0,3\n"
                              "2.000000,1,0x1462,2,3,0,2\n"
                              "3.000000,0,0xf842,31,2,0,2\n"
                              "3.500000,1,0xc02,1,0,1,2\n";

TEST_F(LoggerTest, CsvHasOneLinePerCommand) {
  vorn_Object *log = logger("csv", Bus);
  ASSERT_NE(nullptr, log);
  EXPECT_EQ(CsvHeader, readText("b1.csv")); // flushed at creation
  script();
  vorn_disposeObject(log);
  EXPECT_EQ(std::string(CsvHeader) + ScriptCsv, readText("b1.csv"));
  EXPECT_EQ(1, logged("creating 'log' out of experminenal Mil1553Logger class"));
  EXPECT_EQ(1, logged("create capture file 'b1.csv'"));
}

TEST_F(LoggerTest, ClassicPcapHasOneRecordPerTransferLeg) {
  vorn_Object *log = logger("pcap", Bus);
  ASSERT_NE(nullptr, log);
  script();
  vorn_disposeObject(log);
  Bytes expected;
  le32(expected, 0xa1b2c3d4u);
  le16(expected, 2);
  le16(expected, 4);
  le32(expected, 0);
  le32(expected, 0);
  le32(expected, 66);
  le32(expected, 147);
  auto record = [&](uint32_t sec, uint32_t usec, std::vector<uint16_t> words) {
    le32(expected, sec);
    le32(expected, usec);
    le32(expected, uint32_t(2 * words.size()));
    le32(expected, uint32_t(2 * words.size()));
    for (uint16_t w : words)
      le16(expected, w);
  };
  record(1, 0, {0x0843, 1, 2, 3});            // receive: command and data
  record(2, 0, {0x1462});                     // transmit: the command alone
  record(2, 0, {0x1000, 0xaaaa, 0xbbbb});     // then status and data
  record(3, 0, {0xf842, 9, 10});              // broadcast receive
  record(3, 500000, {0x0c02});                // mode code: no status record
  EXPECT_EQ(expected, readBytes("b1.pcap"));

  if (!haveTshark())
    GTEST_SKIP() << "tshark is not installed";
  EXPECT_EQ("1.000000000\t4308010002000300\n"
            "2.000000000\t6214\n"
            "2.000000000\t0010aaaabbbb\n"
            "3.000000000\t42f809000a00\n"
            "3.500000000\t020c\n",
            tshark("-r b1.pcap -T fields -e frame.time_epoch -e data"));
}

Bytes expectedPcapng(const char *ifName) {
  Bytes b;
  // Section header: byte-order magic, version 1.0, unknown length,
  // shb_userappl "vorn".
  le32(b, 0x0A0D0D0Au);
  le32(b, 36 + 4);
  le32(b, 0x1A2B3C4Du);
  le16(b, 1);
  le16(b, 0);
  le32(b, 0xFFFFFFFFu);
  le32(b, 0xFFFFFFFFu);
  le16(b, 4);
  le16(b, 4);
  for (const char *c = "vorn"; *c; ++c)
    b.push_back(uint8_t(*c));
  le32(b, 0);
  le32(b, 40);
  // Interface description: link type 147, snapshot 64, if_name, if_tsresol 9.
  size_t nameLength = std::strlen(ifName) + 1;
  size_t padded = (nameLength + 3) & ~size_t(3);
  uint32_t idbLength = uint32_t(36 + padded);
  le32(b, 1);
  le32(b, idbLength);
  le16(b, 147);
  le16(b, 0);
  le32(b, 64);
  le16(b, 2);
  le16(b, uint16_t(nameLength));
  for (size_t i = 0; i < nameLength; ++i)
    b.push_back(uint8_t(ifName[i]));
  pad4(b);
  le16(b, 9);
  le16(b, 1);
  b.push_back(9);
  pad4(b);
  le32(b, 0);
  le32(b, idbLength);
  return b;
}

void enhancedPacket(Bytes &b, uint64_t ts, uint32_t flags,
                    std::vector<uint16_t> words) {
  uint32_t length = uint32_t(2 * words.size());
  uint32_t total = 32 + ((length + 3) & ~3u) + 12;
  le32(b, 6);
  le32(b, total);
  le32(b, 0);
  le32(b, uint32_t(ts >> 32));
  le32(b, uint32_t(ts));
  le32(b, length);
  le32(b, length);
  for (uint16_t w : words)
    le16(b, w);
  pad4(b);
  le16(b, 2); // epb_flags
  le16(b, 4);
  le32(b, flags);
  le32(b, 0);
  le32(b, total);
}

TEST_F(LoggerTest, PcapngHasOnePacketPerMessageWithDirectionFlags) {
  vorn_Object *log = logger("pcapng", Bus);
  ASSERT_NE(nullptr, log);
  script();
  vorn_disposeObject(log);
  Bytes expected = expectedPcapng("b1");
  enhancedPacket(expected, 1000000000, 6, {0x0843});
  enhancedPacket(expected, 1000020000, 6, {1, 2, 3});
  enhancedPacket(expected, 1000080000, 5, {0x0800});
  enhancedPacket(expected, 2000000000, 6, {0x1462});
  enhancedPacket(expected, 2000020000, 5, {0x1000});
  enhancedPacket(expected, 2000040000, 5, {0xaaaa, 0xbbbb});
  enhancedPacket(expected, 3000000000, 14, {0xf842});
  enhancedPacket(expected, 3000020000, 14, {9, 10});
  enhancedPacket(expected, 3500000000, 6, {0x0c02});
  enhancedPacket(expected, 3500020000, 5, {0x0800});
  EXPECT_EQ(expected, readBytes("b1.pcapng"));

  if (!haveTshark())
    GTEST_SKIP() << "tshark is not installed";
  EXPECT_EQ("1.000000000\t0x00000006\t0x00000002\t1\t4308\n"
            "1.000020000\t0x00000006\t0x00000002\t1\t010002000300\n"
            "1.000080000\t0x00000005\t0x00000001\t1\t0008\n"
            "2.000000000\t0x00000006\t0x00000002\t1\t6214\n"
            "2.000020000\t0x00000005\t0x00000001\t1\t0010\n"
            "2.000040000\t0x00000005\t0x00000001\t1\taaaabbbb\n"
            "3.000000000\t0x0000000e\t0x00000002\t3\t42f8\n"
            "3.000020000\t0x0000000e\t0x00000002\t3\t09000a00\n"
            "3.500000000\t0x00000006\t0x00000002\t1\t020c\n"
            "3.500020000\t0x00000005\t0x00000001\t1\t0008\n",
            tshark("-r b1.pcapng -T fields -e frame.time_epoch "
                   "-e frame.packet_flags -e frame.packet_flags_direction "
                   "-e frame.packet_flags_reception_type -e data"));
}

TEST_F(LoggerTest, FormatChoices) {
  struct Case {
    const char *Fmt;
    const char *File; // null: none
  };
  const Case cases[] = {{"csv", "b1.csv"},   {"pcap", "b1.pcap"},
                        {"pcapng", "b1.pcapng"}, {"log", nullptr},
                        {"xml", "b1.csv"},   {nullptr, "b1.csv"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Fmt ? c.Fmt : "(none)");
    for (const char *f : {"b1.csv", "b1.pcap", "b1.pcapng"})
      std::filesystem::remove(f);
    vorn_Object *log = logger(c.Fmt, Bus);
    ASSERT_NE(nullptr, log);
    vorn_disposeObject(log);
    for (const char *f : {"b1.csv", "b1.pcap", "b1.pcapng"})
      EXPECT_EQ(c.File && std::strcmp(c.File, f) == 0,
                std::filesystem::exists(f))
          << f;
  }
}

TEST_F(LoggerTest, UnknownBusNameFailsTheCreation) {
  vorn_CreateArg args[3] = {};
  args[0].Key = "fmt";
  args[0].Val.Typ = voTY_String;
  args[0].Val.String = "csv";
  args[1].Key = "bus";
  args[1].Val.Typ = voTY_String;
  args[1].Val.String = "nosuch";
  EXPECT_EQ(nullptr, vorn_createObject("MilStd1553BusLogger", "log", args));
  EXPECT_EQ(1, logged("Could not find bus object with name nosuch"));
  EXPECT_EQ(nullptr, vorn_objectForName("log"));
  // By name it attaches as by object.
  args[1].Val.String = "b1";
  vorn_Object *log = vorn_createObject("MilStd1553BusLogger", "log", args);
  ASSERT_NE(nullptr, log);
  EXPECT_EQ(Bus, vorn_readValue(log, "bus", 0).Obj);
  EXPECT_TRUE(std::filesystem::exists("b1.csv"));
}

TEST_F(LoggerTest, UnwritableFileLeavesTheLoggerAttachedAndSilent) {
  std::filesystem::create_directory("b1.csv");
  vorn_Object *log = logger("csv", Bus);
  ASSERT_NE(nullptr, log);
  EXPECT_EQ(1, logged("could not create file 'b1.csv'"));
  EXPECT_EQ(Bus, vorn_readValue(log, "bus", 0).Obj);
  script();
  vorn_disposeObject(log);
  EXPECT_TRUE(std::filesystem::is_directory("b1.csv"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(LoggerTest, DetachAndAttachToAnotherBusStartsItsFile) {
  vorn_Object *b2 = create("MilStd1553Bus", "b2");
  TestDev *bc2 = device("bc2");
  busIface(b2)->setBusController(b2, ref(bc2));
  vorn_Object *log = logger("csv", Bus);
  ASSERT_NE(nullptr, log);
  step(1000000000, Bc, C, {cmd(1, 1, 0, 2)});
  step(1000020000, Rt1, S, {0x0800});
  vorn_CmdArg busArg = {};
  busArg.Name = "bus";
  busArg.Type = voCOK_Obj;
  busArg.Obj = b2;
  ASSERT_EQ(0, vorn_objectInvokeCmd(log, nullptr, "detach", 0, nullptr));
  EXPECT_EQ(nullptr, vorn_readValue(log, "bus", 0).Obj);
  EXPECT_EQ(std::string(CsvHeader) + "1.000000,1,0xc02,1,0,1,2\n",
            readText("b1.csv"));
  // Detached: b1's traffic is no longer seen.
  step(1500000000, Bc, C, {cmd(1, 1, 0, 2)});
  step(1500020000, Rt1, S, {0x0800});
  ASSERT_EQ(0, vorn_objectInvokeCmd(log, nullptr, "attach", 1, &busArg));
  EXPECT_EQ(b2, vorn_readValue(log, "bus", 0).Obj);
  EXPECT_EQ(CsvHeader, readText("b2.csv"));
  step(2000000000, bc2, C, {cmd(3, 0, 1, 1)});
  step(2500000000, Bc, C, {cmd(1, 1, 0, 2)});
  vorn_disposeObject(log);
  EXPECT_EQ(std::string(CsvHeader) + "2.000000,0,0x1821,3,1,0,1\n",
            readText("b2.csv"));
  EXPECT_EQ(std::string(CsvHeader) + "1.000000,1,0xc02,1,0,1,2\n",
            readText("b1.csv"));
}

// Made without a bus, the logger hears every bus; once attached it must
// record the chosen bus's traffic once, not once per subscription.
TEST_F(LoggerTest, AttachingLaterRecordsEachMessageOnce) {
  vorn_Object *log = logger("csv");
  ASSERT_NE(nullptr, log);
  EXPECT_FALSE(std::filesystem::exists("b1.csv"));
  busIface(Bus)->reportStats(Bus);
  EXPECT_EQ(1, logged("sent since last report 0 words"));
  vorn_writeValueObj(log, "bus", Bus, 0);
  script();
  vorn_disposeObject(log);
  EXPECT_EQ(std::string(CsvHeader) + ScriptCsv, readText("b1.csv"));
  Log.clear();
  busIface(Bus)->reportStats(Bus);
  EXPECT_EQ(0, logged("sent since last report 14 words"));
}

// The object system clears the bus property of a logger when the bus goes,
// storing into the field without the property's writer; the logger must
// still drop its subscriptions when it goes itself.
TEST_F(LoggerTest, SubscriptionsGoWithTheLoggerAfterTheBusPropertyWasCleared) {
  vorn_Object *log = logger("log", Bus);
  ASSERT_NE(nullptr, log);
  vorn_Propval none = {};
  none.Typ = voTY_Obj;
  vorn_setValue(log, "bus", none, 0);
  vorn_disposeObject(log);
  busIface(Bus)->reportStats(Bus);
  EXPECT_TRUE(reports().empty());

  log = logger("csv", Bus);
  ASSERT_NE(nullptr, log);
  vorn_disposeObject(Bus);
  Bus = nullptr;
  EXPECT_EQ(nullptr, vorn_readValue(log, "bus", 0).Obj);
  vorn_disposeObject(log);
}

TEST_F(LoggerTest, StatPeriodWithoutATimeSourceIsKeptButNotScheduled) {
  vorn_CreateArg args[2] = {};
  args[0].Key = "fmt";
  args[0].Val.Typ = voTY_String;
  args[0].Val.String = "log";
  vorn_Object *log = create("MilStd1553BusLogger", "log", args);
  ASSERT_NE(nullptr, log);
  int64_t event =
      reinterpret_cast<bus::milbus::logger::MilBusLogger *>(log)->statEvent;
  vorn_writeValueDouble(log, "statPeriod", 2.0, 0);
  EXPECT_EQ(2.0, vorn_readValueDouble(log, "statPeriod", 0));
  EXPECT_FALSE(vorn_eventIsScheduled(event));
  EXPECT_EQ(1, logged("no time source: statistics reports are not scheduled"));
}

TEST_F(LoggerTest, StatisticsReports) {
  vorn_Object *log = logger("log", Bus);
  ASSERT_NE(nullptr, log);
  script();
  busIface(Bus)->reportStats(Bus);
  EXPECT_EQ(1, logged("sent since last report 14 words"));
  for (const LogLine &l : Log)
    if (l.Text == "sent since last report 14 words") {
      EXPECT_EQ("b1", l.Object);
      EXPECT_EQ(voLL_Info, l.Level);
    }
  EXPECT_FALSE(std::filesystem::exists("b1.csv"));
}

TEST_F(LoggerTest, StatPeriodReportsEachPeriodUntilWithdrawn) {
  Dispatch = true;
  vorn_Object *log = logger("log", Bus);
  ASSERT_NE(nullptr, log);
  int64_t event =
      reinterpret_cast<bus::milbus::logger::MilBusLogger *>(log)->statEvent;
  vorn_writeValueDouble(log, "statPeriod", 1.0, 0);
  EXPECT_EQ(1.0, vorn_readValueDouble(log, "statPeriod", 0));
  EXPECT_TRUE(vorn_eventIsScheduled(event));
  // Reports at 1 s (before the first command), 2 s and 3 s.
  script();
  at(4000000000);
  EXPECT_EQ((std::vector<std::string>{"0", "5", "4", "5"}), reports());
  vorn_writeValueDouble(log, "statPeriod", 0.0, 0);
  EXPECT_FALSE(vorn_eventIsScheduled(event));
  at(9000000000);
  EXPECT_EQ(4u, reports().size());

  vorn_writeValueDouble(log, "statPeriod", 0.5, 0);
  EXPECT_TRUE(vorn_eventIsScheduled(event));
  at(9500000000);
  EXPECT_EQ(5u, reports().size());
  vorn_disposeObject(log);
  EXPECT_FALSE(vorn_eventIsScheduled(event));
  at(20000000000);
  EXPECT_EQ(5u, reports().size());
}

} // namespace
} // namespace miltest::mil_bus_logger
} // namespace vorn
