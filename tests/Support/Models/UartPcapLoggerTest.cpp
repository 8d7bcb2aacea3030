//===- UartPcapLoggerTest.cpp - The logger between a UART and a console ---===//
//
// A recording serial end stands for the UART and another for the console:
// the UART's output enters the logger's "SerialIface" and leaves through
// "out" to the console; the console's input enters "UartIface" and leaves
// through "in" to the UART. A Clock gives the time stamps. Captures are read
// back block by block, and once through Debian's tshark.
//
//===----------------------------------------------------------------------===//

#include "../CommandOutput.h"
#include "../EventTestSupport.h"
#include "../ObjsysTestSupport.h"
#include "../SerialEndSupport.h"
#include "../PcapngTestSupport.h"
#include "../TempDir.h"

#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/PcapLogger.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vorn;
using vorn::serialtest::seen;
using namespace pcapng_test;

namespace {

/// Bytes and clear-to-send calls that reached a serial end, as
/// "name:byte" and "name:cts".

class UartPcapLoggerTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    seen().clear();
    clockmodel::registerClock();
    pcaplogger::registerUartPcapLogger();
    ASSERT_NE(nullptr, serialtest::registerSerialEnd());
    Uart = vorn_createObject("TestSerialEnd", "uart0", nullptr);
    Console = vorn_createObject("TestSerialEnd", "console0", nullptr);
    Clk = vorn_createObject("Clock", "clk", nullptr);
    ASSERT_TRUE(Uart && Console && Clk);
    Path = Dir / "uart0.pcapng";
    Logger = make("uart0_pcap", Path.c_str());
    ASSERT_NE(nullptr, Logger);
  }

  vorn_Object *make(const char *name, const char *file) {
    vorn_CreateArg args[] = {{"file", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_String;
    args[0].Val.String = file;
    vorn_Object *logger = vorn_createObject("PcapLogger", name, args);
    if (!logger)
      return nullptr;
    EXPECT_EQ(0, vorn_connect(logger, "out", Console, "SerialIface"));
    EXPECT_EQ(0, vorn_connect(logger, "in", Uart, "UartIface"));
    vorn_setTimeSource(logger, Clk);
    return logger;
  }

  void at(uint64_t nanos) {
    reinterpret_cast<vorn_TimeSource *>(Clk)->Steps = int64_t(nanos);
  }
  /// Where the console delivers its bytes.
  vorn_SerialIface *consoleInput() {
    return static_cast<vorn_SerialIface *>(
        vorn_getInterface(Logger, "UartIface", 0));
  }
  /// Where the UART's transmitter points.
  vorn_SerialIface *uartOutput() {
    return static_cast<vorn_SerialIface *>(
        vorn_getInterface(Logger, "SerialIface", 0));
  }
  vorn_PcapLoggerIface *control() {
    return static_cast<vorn_PcapLoggerIface *>(
        vorn_getInterface(Logger, "PcapLoggerIface", 0));
  }
  /// Bytes the UART transmits, on their way to the console (inbound).
  void fromUart(const std::string &text) {
    for (char c : text)
      uartOutput()->write(Logger, uint8_t(c));
  }
  /// Bytes from the console, on their way into the UART (outbound).
  void toUart(const std::string &text) {
    for (char c : text)
      consoleInput()->write(Logger, uint8_t(c));
  }
  int setFile(const char *file) {
    vorn_CmdArg arg = {};
    arg.Name = "file";
    arg.Type = voCOK_Path;
    arg.String = file;
    Interp.clearError();
    return vorn_objectInvokeCmd(Logger, &Interp, "set-logging-file", 1, &arg);
  }
  std::vector<Packet> captured() { return packets(readFile(Path)); }

  eventtest::LogCapture Log;
  test::TempDir Dir;
  cl::Interpreter Interp;
  vorn_Object *Uart = nullptr, *Console = nullptr, *Clk = nullptr;
  vorn_Object *Logger = nullptr;
  std::string Path;
};

TEST_F(UartPcapLoggerTest, BytesPassThroughInEveryState) {
  fromUart("hi");
  toUart("k");
  consoleInput()->cts(Logger);
  uartOutput()->cts(Logger);
  EXPECT_EQ(std::vector<std::string>({"console0:h", "console0:i", "uart0:k",
                                      "uart0:cts", "console0:cts"}),
            seen());
  // Without a file the loss is reported once, not for every byte.
  EXPECT_EQ(1u, Log.count(voLL_Error, "File for pcan logging was not set"));
  EXPECT_EQ(0u, vorn_getValueU8(Logger, "loggingIsActive", 0));

  control()->startLog(Logger);
  fromUart("\x01");
  control()->stopLog(Logger);
  seen().clear();
  fromUart("ab");
  EXPECT_EQ(std::vector<std::string>({"console0:a", "console0:b"}), seen());
  EXPECT_EQ(2u, Log.count(voLL_Error, "File for pcan logging was not set"));
}

TEST_F(UartPcapLoggerTest, OneLineIsOnePacketWithoutItsLineFeed) {
  control()->startLog(Logger);
  EXPECT_EQ(1u, vorn_getValueU8(Logger, "loggingIsActive", 0));
  at(1500);
  fromUart("ok\n");
  control()->stopLog(Logger);

  std::vector<Block> all = blocks(readFile(Path));
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(0x0A0D0D0Au, all[0].Type);
  EXPECT_EQ("vorn",
            std::string(all[0].Raw.begin() + 28, all[0].Raw.begin() + 32));
  EXPECT_EQ(1u, all[1].Type);
  EXPECT_EQ(0u, u16(all[1].Raw, 8));  // link type
  EXPECT_EQ(0u, u32(all[1].Raw, 12)); // no snapshot limit
  EXPECT_EQ("uart0_pcap",
            std::string(reinterpret_cast<const char *>(&all[1].Raw[20])));
  std::vector<Packet> got = captured();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("ok", got[0].Data);
  EXPECT_EQ(1u, got[0].Flags); // from the UART: inbound
  EXPECT_EQ(1500u, got[0].Timestamp);
}

TEST_F(UartPcapLoggerTest, DirectionChangesEndTheLineOfTheirOwnDirection) {
  control()->startLog(Logger);
  at(10);
  toUart("a");
  toUart("b");
  at(20);
  fromUart("x");
  at(30);
  toUart("c");
  at(40);
  fromUart("yz\n");
  control()->stopLog(Logger);
  // The first byte after a change of direction ends its own direction's
  // line at once: "y" alone, then "z" at the line feed.
  struct Want {
    const char *Data;
    uint32_t Flags;
    uint64_t Timestamp;
  } want[] = {{"x", 1, 20}, {"abc", 2, 30}, {"y", 1, 40}, {"z", 1, 40}};
  std::vector<Packet> got = captured();
  ASSERT_EQ(4u, got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].Data, got[i].Data);
    EXPECT_EQ(want[i].Flags, got[i].Flags);
    EXPECT_EQ(want[i].Timestamp, got[i].Timestamp);
  }
}

TEST_F(UartPcapLoggerTest, OnlyPrintableBytesAreCaptured) {
  control()->startLog(Logger);
  fromUart("\r\t\x7f\x80\xff\n"); // nothing printable: no packet
  fromUart("a\rb\x1b[0m\n");      // control bytes left out
  fromUart(std::string("\0\0\n", 3));
  control()->stopLog(Logger);
  std::vector<Packet> got = captured();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("ab[0m", got[0].Data);
  // Every byte still passed through.
  EXPECT_EQ(17u, seen().size());
}

TEST_F(UartPcapLoggerTest, StoppingDropsPendingBytesAndTheFileStaysAsItWas) {
  control()->startLog(Logger);
  fromUart("one\n");
  fromUart("pending");
  control()->stopLog(Logger);
  Bytes before = readFile(Path);
  fromUart("more\n");
  EXPECT_EQ(before, readFile(Path));
  ASSERT_EQ(1u, packets(before).size());
  EXPECT_EQ("one", packets(before)[0].Data);

  // Starting again truncates the file and begins a new capture.
  control()->startLog(Logger);
  fromUart("two\n");
  control()->stopLog(Logger);
  std::vector<Packet> got = captured();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("two", got[0].Data);
}

TEST_F(UartPcapLoggerTest, ARestoreKeepsTheLiveCaptureFile) {
  // An edited snapshot must not choose the file a later start truncates.
  control()->startLog(Logger);
  std::string snap = Dir / "s.json";
  ASSERT_EQ(0, vorn_serialiseJSON(snap.c_str()));
  control()->stopLog(Logger);
  nlohmann::json doc = nlohmann::json::parse(test::readWhole(snap));
  nlohmann::json &props = doc["objects"]["uart0_pcap"]["properties"];
  EXPECT_EQ(Path, props["file"]["data"][0]);
  std::string chosen = Dir / "chosen.pcapng";
  props["file"]["data"][0] = chosen;
  std::ofstream(snap, std::ios::trunc) << doc.dump();

  ASSERT_EQ(0, vorn_inlineDeserialiseJSON(snap.c_str()));
  EXPECT_EQ(0, vorn_getValueUnsigned(Logger, "loggingIsActive", 0));
  control()->startLog(Logger);
  fromUart("kept\n");
  control()->stopLog(Logger);
  EXPECT_FALSE(std::filesystem::exists(chosen));
  std::vector<Packet> got = captured();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("kept", got[0].Data);
}

TEST_F(UartPcapLoggerTest, StartingTwiceOrWithoutAFileOnlyWarns) {
  control()->startLog(Logger);
  control()->startLog(Logger);
  control()->startLogWithFile(Logger, (Dir / "other.pcapng").c_str());
  EXPECT_EQ(2u, Log.count(voLL_Warning, "Logging to the file " + Path +
                                            " is already active."));
  EXPECT_EQ(0, setFile((Dir / "other.pcapng").c_str()));
  EXPECT_EQ(1u, Log.count(voLL_Warning,
                          "Logging is already active to the file " + Path));
  EXPECT_STREQ(Path.c_str(), vorn_getValue(Logger, "file", 0).String);
  fromUart("still\n");
  control()->stopLog(Logger);
  ASSERT_EQ(1u, captured().size());

  vorn_Object *unnamed = make("log1", "");
  ASSERT_NE(nullptr, unnamed);
  static_cast<vorn_PcapLoggerIface *>(
      vorn_getInterface(unnamed, "PcapLoggerIface", 0))
      ->startLog(unnamed);
  EXPECT_EQ(1u, Log.count(voLL_Error, "Logging file is not set!"));
  EXPECT_EQ(0u, vorn_getValueU8(unnamed, "loggingIsActive", 0));
}

TEST_F(UartPcapLoggerTest, AFileThatCannotBeOpenedIsReportedAndBytesFlow) {
  std::string bad = Dir / "missing-dir/x.pcapng";
  EXPECT_EQ(-1, setFile(bad.c_str()));
  EXPECT_EQ("Could not open '" + bad + "' for writing",
            Interp.getErrorMessage());
  EXPECT_EQ(1u,
            Log.count(voLL_Error, "Can not open file " + bad + " for writing"));
  EXPECT_EQ(0u, vorn_getValueU8(Logger, "loggingIsActive", 0));
  fromUart("line\nline\n");
  EXPECT_EQ(10u, seen().size());
  EXPECT_EQ(1u, Log.count(voLL_Error, "File for pcan logging was not set"));

  // A good file through the command afterwards works.
  EXPECT_EQ(0, setFile(Path.c_str()));
  fromUart("up\n");
  control()->stopLog(Logger);
  ASSERT_EQ(1u, captured().size());
  EXPECT_EQ("up", captured()[0].Data);
}

/// Lowers the file-size limit for a scope, with SIGXFSZ ignored, so that a
/// write past it fails as on a full disk instead of ending the process.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &Old);
    struct rlimit limit = Old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
  }

private:
  struct rlimit Old;
  void (*OldHandler)(int);
};

// A capture that cannot be written any more says so once and stops, and
// the bytes keep flowing between the UART and the console.
TEST_F(UartPcapLoggerTest, AFailedWriteIsReportedOnceAndStopsTheCapture) {
  {
    FileSizeLimit limit(200); // the headers fit, a few lines do not
    control()->startLog(Logger);
    ASSERT_EQ(1u, vorn_getValueU8(Logger, "loggingIsActive", 0));
    for (int i = 0; i < 20; ++i)
      fromUart("a line of the capture\n");
  }
  EXPECT_EQ(1u, Log.count(voLL_Error, "Writing the capture to " + Path +
                                          " failed: File too large; capture stopped"));
  EXPECT_EQ(0u, vorn_getValueU8(Logger, "loggingIsActive", 0));
  EXPECT_EQ(20u * 22, seen().size());
  fromUart("later\n");
  EXPECT_EQ(1u, Log.count(voLL_Error, "File for pcan logging was not set"));
}

// Pointed at something that is not a regular file, the capture does not
// start, and the thing stays what it was.
TEST_F(UartPcapLoggerTest, ACaptureIsNotWrittenIntoAFifoOrADevice) {
  std::string fifo = Dir / "fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  for (const std::string &target : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(-1, setFile(target.c_str()));
    EXPECT_EQ("Could not open '" + target + "' for writing", Interp.getErrorMessage());
    EXPECT_EQ(0u, vorn_getValueU8(Logger, "loggingIsActive", 0));
  }
  struct stat info;
  ASSERT_EQ(0, ::stat(fifo.c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(UartPcapLoggerTest, TsharkReadsTheCapture) {
  ASSERT_EQ(0, system("command -v tshark >/dev/null 2>&1"))
      << "tshark is needed (Debian package tshark; build.sh installs it)";
  control()->startLog(Logger);
  at(1000000000ull); // 1 s
  fromUart("Hello from LEON3\r\n");
  at(1250000000ull);
  fromUart("second line\n");
  at(3000000001ull);
  toUart("y");
  control()->stopLog(Logger);
  std::string fields = test::commandOutput(
      "tshark -r '" + Path +
      "' -T fields -E separator=, -e frame.number -e frame.time_epoch "
      "-e frame.len -e frame.interface_name -e frame.packet_flags_direction "
      "2>/dev/null");
  EXPECT_EQ("1,1.000000000,16,uart0_pcap,0x00000001\n"
            "2,1.250000000,11,uart0_pcap,0x00000001\n"
            "3,3.000000001,1,uart0_pcap,0x00000002\n",
            fields);
  std::string hex =
      test::commandOutput("tshark -r '" + Path + "' -x 2>/dev/null");
  EXPECT_NE(std::string::npos,
            hex.find("48 65 6c 6c 6f 20 66 72 6f 6d 20 4c 45 4f 4e 33"))
      << hex;
  EXPECT_NE(std::string::npos, hex.find("73 65 63 6f 6e 64 20 6c 69 6e 65"))
      << hex;
  EXPECT_NE(std::string::npos, hex.find("0000  79 ")) << hex;
}

} // namespace
