//===- EthCaptureTest.cpp - The link's PCAPNG capture ---------------------===//
//
// Captures are read back block by block, and once by Debian's tshark with
// its frame check sequence verification on. Time stamps come from a Clock
// set as the link's time source.
//
//===----------------------------------------------------------------------===//

#include "EthernetTestSupport.h"

#include "../../../Support/PcapngTestSupport.h"
#include "../../../Support/TempDir.h"

#include "vorn/Support/CommandLine/Command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vorn;
using namespace vorn::ethtest;
using namespace pcapng_test;

namespace {

constexpr uint32_t SectionHeader = 0x0A0D0D0A;
constexpr uint32_t InterfaceDescription = 1;
constexpr uint32_t EnhancedPacket = 6;
constexpr uint64_t MacB = 0x0B0000000001ull;

std::vector<uint32_t> blockTypes(const Bytes &File) {
  std::vector<uint32_t> types;
  for (const Block &b : blocks(File))
    types.push_back(b.Type);
  return types;
}

class EthCaptureTest : public EthernetTest {
protected:
  void SetUp() override {
    EthernetTest::SetUp();
    Clk = make("Clock", "clk");
    Link = make("EthernetLink", "eth0");
    vorn_setTimeSource(Link, Clk);
    B = makePhy("b", {MacB});
    connect(Link, B);
  }
  int enable(const std::string &File, int NamedPipe = -1) {
    std::vector<vorn_CmdArg> args = {text("file", File.c_str(), voCOK_Path)};
    if (NamedPipe >= 0)
      args.push_back(integer("named-pipe", NamedPipe));
    return command(Link, "enableCapture", args);
  }
  int enableGlobally(const std::string &File, int NamedPipe) {
    cl::Command *cmd = cl::Command::findCommand("eth-enable-capture");
    EXPECT_NE(nullptr, cmd);
    Interp.clearError();
    return cmd->invoke(&Interp,
                       {{"link", object("link", Link)},
                        {"file", text("file", File.c_str(), voCOK_Path)},
                        {"named-pipe", integer("named-pipe", NamedPipe)}},
                       {});
  }
  void at(uint64_t Nanos) {
    reinterpret_cast<vorn_TimeSource *>(Clk)->Steps = int64_t(Nanos);
  }

  test::TempDir Dir;
  vorn_Object *Clk = nullptr, *Link = nullptr, *B = nullptr;
};

TEST_F(EthCaptureTest, HeadersOnceThenOnePacketBlockPerFrame) {
  std::string path = Dir / "eth0.pcapng";
  ASSERT_EQ(0, enable(path));
  at(1500);
  send(Link, frameBytes(MacB, 1));
  at(2750);
  send(Link, frameBytes(0x0E0000000001ull, 1, 0x0806, 1500)); // nobody's
  Bytes file = readFile(path);
  EXPECT_EQ((std::vector<uint32_t>{SectionHeader, InterfaceDescription,
                                   EnhancedPacket, EnhancedPacket}),
            blockTypes(file));
  const Block idb = blocks(file)[1];
  EXPECT_EQ(1u, u16(idb.Raw, 8)); // Ethernet
  std::string raw(idb.Raw.begin(), idb.Raw.end());
  EXPECT_NE(std::string::npos, raw.find(std::string("eth0\0", 5)));
  std::vector<Packet> got = packets(file);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(1500u, got[0].Timestamp);
  EXPECT_EQ(2750u, got[1].Timestamp);
  EXPECT_EQ(0u, got[0].Flags);
  Bytes first = frameBytes(MacB, 1);
  EXPECT_EQ(std::string(first.begin(), first.end()), got[0].Data);
  EXPECT_EQ(1518u, got[1].Data.size());
  // The original length equals the captured length.
  const Block epb = blocks(file)[3];
  EXPECT_EQ(u32(epb.Raw, 20), u32(epb.Raw, 24));
}

TEST_F(EthCaptureTest, EnablingAgainClosesTheFirstStream) {
  std::string first = Dir / "first.pcapng", second = Dir / "second.pcapng";
  ASSERT_EQ(0, enable(first));
  send(Link, frameBytes(MacB, 1));
  ASSERT_EQ(0, enable(second));
  send(Link, frameBytes(MacB, 2));
  send(Link, frameBytes(MacB, 3));
  EXPECT_EQ((std::vector<uint32_t>{SectionHeader, InterfaceDescription,
                                   EnhancedPacket}),
            blockTypes(readFile(first)));
  EXPECT_EQ((std::vector<uint32_t>{SectionHeader, InterfaceDescription,
                                   EnhancedPacket, EnhancedPacket}),
            blockTypes(readFile(second)));
  // The same file again starts over.
  ASSERT_EQ(0, enable(second));
  send(Link, frameBytes(MacB, 4));
  EXPECT_EQ((std::vector<uint32_t>{SectionHeader, InterfaceDescription,
                                   EnhancedPacket}),
            blockTypes(readFile(second)));
}

TEST_F(EthCaptureTest, ReopeningKeepsOneStreamOpen) {
  auto openFiles = [] {
    size_t n = 0;
    for (const auto &entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
      (void)entry;
      ++n;
    }
    return n;
  };
  ASSERT_EQ(0, enable(Dir / "once.pcapng"));
  size_t once = openFiles();
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(0, enable(Dir / ("again" + std::to_string(i) + ".pcapng")));
  EXPECT_EQ(once, openFiles());
  // A failed open leaves none open either.
  EXPECT_EQ(-1, enable(Dir / "no/such/file"));
  EXPECT_EQ(once - 1, openFiles());
}

TEST_F(EthCaptureTest, FailuresNameThePath) {
  std::string missingDir = Dir / "no/such/dir/eth0.pcapng";
  std::string regular = Dir.write("plain", "x");
  struct Case {
    std::string File;
    int NamedPipe;
    std::string Message;
  };
  const Case cases[] = {
      {missingDir, -1, "Could not open '" + missingDir + "' for writing"},
      {missingDir, 0, "Could not open '" + missingDir + "' for writing"},
      {missingDir, 1, "Could not create FIFO " + missingDir},
      {regular, 1, "Existing file " + regular + " is not a FIFO"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(-1, enable(c.File, c.NamedPipe));
    EXPECT_EQ(c.Message, Interp.getErrorMessage());
  }
  // The regular file was not touched.
  EXPECT_EQ("x", test::readWhole(regular));
  // Still nothing captured, still delivered.
  EXPECT_EQ(1, send(Link, frameBytes(MacB, 1)));
}

TEST_F(EthCaptureTest, GlobalCommandFailsSilentlyOnlyWhenTheFileWontOpen) {
  std::string missingDir = Dir / "no/such/dir/eth0.pcapng";
  EXPECT_EQ(-1, enableGlobally(missingDir, 0));
  EXPECT_EQ("", Interp.getErrorMessage());
  std::string regular = Dir.write("plain", "x");
  EXPECT_EQ(-1, enableGlobally(regular, 1));
  EXPECT_EQ("Existing file " + regular + " is not a FIFO",
            Interp.getErrorMessage());
  std::string good = Dir / "good.pcapng";
  EXPECT_EQ(0, enableGlobally(good, 0));
  send(Link, frameBytes(MacB, 1));
  EXPECT_EQ(3u, blocks(readFile(good)).size());
}

TEST_F(EthCaptureTest, NamedPipeIsMadePrivateAndEachFrameArrivesAtOnce) {
  std::string fifo = Dir / "live";
  // The reader is there first, so opening for writing does not wait.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(0, enable(fifo, 1));
  send(Link, frameBytes(MacB, 1));
  Bytes got(4096);
  ssize_t n = ::read(reader, got.data(), got.size());
  ASSERT_GT(n, 0);
  got.resize(size_t(n));
  EXPECT_EQ((std::vector<uint32_t>{SectionHeader, InterfaceDescription,
                                   EnhancedPacket}),
            blockTypes(got));
  ::close(reader);

  // A new pipe is created with owner-only permissions; a second reader
  // makes the open return.
  std::string made = Dir / "made";
  {
    // Create it through the link, with a reader opened as soon as it
    // exists.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20); // a capture that is never closed fails the test
      for (int i = 0; i < 2000; ++i) {
        struct stat st;
        if (stat(made.c_str(), &st) == 0) {
          int fd = ::open(made.c_str(), O_RDONLY);
          char buffer[4096];
          while (fd >= 0 && ::read(fd, buffer, sizeof(buffer)) > 0) {
          }
          _exit(0);
        }
        usleep(1000);
      }
      _exit(1);
    }
    EXPECT_EQ(0, enable(made, 1));
    struct stat st;
    ASSERT_EQ(0, stat(made.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Closing the capture lets the reader finish.
    ASSERT_EQ(0, enable(Dir / "after.pcapng"));
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, status);
  }
}

TEST_F(EthCaptureTest, TsharkReadsInjectedFramesWithGoodCheckSequences) {
  if (system("command -v tshark >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tshark is not installed";
  std::string path = Dir / "inject.pcapng";
  ASSERT_EQ(0, enable(path));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, command(Link, "inject",
                       {text("source", "02:00:00:00:00:01"),
                        text("destination", "0b:00:00:00:00:01"),
                        text("data", "0102")}));
  std::string payload(2 * 200, 'e');
  ASSERT_EQ(0, command(Link, "inject",
                       {text("source", "02:00:00:00:00:01"),
                        text("destination", "ff:ff:ff:ff:ff:ff"),
                        text("data", payload.c_str())}));
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  std::string cmd = "tshark -r '" + path +
                    "' -o eth.fcs:always -o eth.check_fcs:TRUE -T fields "
                    "-e frame.len -e eth.src -e eth.dst -e eth.fcs.status "
                    "2>/dev/null";
  FILE *pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe))
    out += buffer;
  EXPECT_EQ(0, pclose(pipe));
  EXPECT_EQ("64\t02:00:00:00:00:01\t0b:00:00:00:00:01\t1\n"
            "218\t02:00:00:00:00:01\tff:ff:ff:ff:ff:ff\t1\n",
            out);
}

} // namespace
