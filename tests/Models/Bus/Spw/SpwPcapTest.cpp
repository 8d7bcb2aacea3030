//===- SpwPcapTest.cpp - SpaceWire traffic captured to PCAPNG -------------===//
//
// "a" and "b" are joined through the capture object "cap" by its connect
// command (outbound=a, inbound=b): b's packets are captured as outbound
// and reach a, a's are captured as inbound and reach b. The file is read
// back block by block, and by tshark when it is installed.
//
//===----------------------------------------------------------------------===//

#include "SpwTestSupport.h"

#include "../../../Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace vorn;
using namespace vorn::spwtest;

namespace {

// Checks the capture object both as a link between two nodes and as a writer of PCAPNG. Tests
// create it with or without a file name, join it between A and B, and send by calling receive on a
// node's Peer, which is then the capture's port. What passes through is read from the other node's
// Packets, and what was recorded from the file, split into blocks by readBlocks. Both nodes are
// active, so joining them also runs the link start-up.
struct Block {
  uint32_t Type;
  Bytes Body; ///< between the two length fields
};

// Each block is a type word, a length word, the body and the length again, so the smallest is 12
// bytes and the body of a 44-byte block is 32 bytes. A bad length is reported as a test failure,
// and the blocks read up to there are returned.
std::vector<Block> readBlocks(const std::string &Path) {
  std::ifstream in(Path, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)),
             std::istreambuf_iterator<char>());
  auto u32 = [&](size_t At) {
    uint32_t v;
    std::memcpy(&v, &file[At], 4);
    return v;
  };
  std::vector<Block> blocks;
  for (size_t at = 0; at + 12 <= file.size();) {
    uint32_t len = u32(at + 4);
    // A length of zero would keep the loop at the same place forever, and one below 12 would put
    // the end of the body before its start.
    if (len < 12 || at + len > file.size() || len % 4 != 0) {
      ADD_FAILURE() << "bad block length " << len << " at " << at;
      break;
    }
    EXPECT_EQ(len, u32(at + len - 4)) << "trailing length at " << at;
    blocks.push_back({u32(at), Bytes(file.begin() + long(at) + 8,
                                     file.begin() + long(at + len) - 4)});
    at += len;
  }
  return blocks;
}

// Reads in host byte order through memcpy, as At need not be aligned for a uint32_t. The caller
// makes sure that At + 4 lies within the body.
uint32_t word(const Bytes &B, size_t At) {
  uint32_t v;
  std::memcpy(&v, &B[At], 4);
  return v;
}

class SpwPcapTest : public SpwTest {
protected:
  void SetUp() override {
    SpwTest::SetUp();
    Path = Dir / "spw.pcapng";
    A = makeNode("a", true);
    B = makeNode("b", true);
  }
  // The second, zeroed entry ends the argument list. A null File passes just that entry, so the
  // capture sees no file argument at all, whereas "" is passed on as an argument with an empty
  // value.
  vorn_Object *makeCapture(const char *File) {
    vorn_CreateArg args[2] = {};
    args[0].Key = "file";
    args[0].Val.Typ = voTY_String;
    args[0].Val.String = File;
    return make("SpwPCAP", "cap", File ? args : args + 1);
  }
  void join(vorn_Object *Cap) {
    ASSERT_EQ(0, command(Cap, "connect",
                         {iface("outbound", ref(A)), iface("inbound", ref(B))}));
  }
  test::TempDir Dir;
  std::string Path;
  TestNode *A = nullptr, *B = nullptr;
};

TEST_F(SpwPcapTest, ConnectPutsTheCaptureBetweenTheNodes) {
  vorn_Object *cap = makeCapture(Path.c_str());
  join(cap);
  EXPECT_EQ(cap, A->Peer.Obj);
  EXPECT_EQ(port(cap, "InboundSpwPortIface"), A->Peer.Iface);
  EXPECT_EQ(cap, B->Peer.Obj);
  EXPECT_EQ(port(cap, "OutboundSpwPortIface"), B->Peer.Iface);
  // The link state passes through: both nodes start up to Run.
  EXPECT_EQ(voSLS_Run, A->State);
  EXPECT_EQ(voSLS_Run, B->State);
}

TEST_F(SpwPcapTest, EveryPacketIsOneBlockWithItsDirection) {
  vorn_Object *clk = make("Clock", "clk");
  vorn_Object *cap = makeCapture(Path.c_str());
  vorn_setTimeSource(cap, clk);
  join(cap);
  auto *clock =
      static_cast<vorn_ClockIface *>(vorn_getInterface(clk, "ClockIface", 0));
  // Moved before the first packet, so that the expected stamp differs from the zero of a clock
  // that never ran.
  clock->advanceCycles(clk, 1234);

  Packet six({1, 2, 3, 4, 5, 6}, voSPT_EarlyEndPacket);
  B->Peer.Iface->receive(B->Peer.Obj, B, six.get());
  Packet empty({});
  A->Peer.Iface->receive(A->Peer.Obj, A, empty.get());
  Packet eight({9, 8, 7, 6, 5, 4, 3, 2});
  A->Peer.Iface->receive(A->Peer.Obj, A, eight.get());

  ASSERT_EQ(1u, A->Packets.size());
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), A->Packets[0].Data);
  EXPECT_EQ(uint32_t(voSPT_EarlyEndPacket), A->Packets[0].Type);
  // The capture hands on the original sender and does not put itself in its place.
  EXPECT_EQ(static_cast<void *>(B), A->Packets[0].Sender);
  ASSERT_EQ(2u, B->Packets.size());

  // The capture still exists here, so each block must have reached the file by the time receive
  // returns.
  std::vector<Block> blocks = readBlocks(Path);
  // A section header and an interface description come first, then one block for each of the three
  // packets.
  ASSERT_EQ(5u, blocks.size());
  EXPECT_EQ(0x0A0D0D0Au, blocks[0].Type);
  ASSERT_EQ(1u, blocks[1].Type);
  EXPECT_EQ(147u, word(blocks[1].Body, 0) & 0xFFFF);
  EXPECT_EQ(0u, word(blocks[1].Body, 4));
  struct Expected {
    Bytes Data;
    uint32_t Direction;
  };
  const Expected expected[] = {
      {{1, 2, 3, 4, 5, 6}, 2}, {{}, 1}, {{9, 8, 7, 6, 5, 4, 3, 2}, 1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Block &b = blocks[2 + i];
    ASSERT_EQ(6u, b.Type);
    const Bytes &e = expected[i].Data;
    EXPECT_EQ(0u, word(b.Body, 0));
    // The high half of the time stamp is stored first.
    uint64_t stamp = uint64_t(word(b.Body, 4)) << 32 | word(b.Body, 8);
    EXPECT_EQ(1234u, stamp);
    EXPECT_EQ(e.size(), word(b.Body, 12));
    EXPECT_EQ(e.size(), word(b.Body, 16));
    // Data is filled up to a multiple of four: 6 bytes take (6 + 3) / 4 * 4 = 8, while 0 and 8
    // stay as they are.
    size_t padded = (e.size() + 3) / 4 * 4;
    EXPECT_EQ(e, Bytes(b.Body.begin() + 20, b.Body.begin() + 20 + long(e.size())));
    for (size_t pad = e.size(); pad < padded; ++pad)
      EXPECT_EQ(0, b.Body[20 + pad]);
    // The flags option: code 2, length 4, the direction.
    size_t opt = 20 + padded;
    ASSERT_GE(b.Body.size(), opt + 8);
    EXPECT_EQ(2u, word(b.Body, opt) & 0xFFFF);
    EXPECT_EQ(4u, word(b.Body, opt) >> 16);
    EXPECT_EQ(expected[i].Direction, word(b.Body, opt + 4));
  }
  // The 6-byte packet's block holds 8 bytes of data.
  EXPECT_EQ(20u + 8u + 8u + 4u, blocks[2].Body.size());
}

#ifdef VORN_TSHARK
TEST_F(SpwPcapTest, TsharkListsEveryPacketWithDirectionAndBytes) {
  vorn_Object *cap = makeCapture(Path.c_str());
  vorn_setTimeSource(cap, make("Clock", "clk"));
  join(cap);
  Packet six({0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01});
  B->Peer.Iface->receive(B->Peer.Obj, B, six.get());
  Packet three({0x0A, 0x0B, 0x0C});
  A->Peer.Iface->receive(A->Peer.Obj, A, three.get());
  std::string cmd = std::string(VORN_TSHARK) + " -r " + Path +
                    " -T fields -e frame.len -e frame.packet_flags_direction"
                    " -e data 2>/dev/null";
  std::FILE *out = popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, out);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out))
    text += buffer;
  // A failing exit status of tshark shows up here, since its error output is discarded.
  ASSERT_EQ(0, pclose(out));
  EXPECT_EQ("6\t0x00000002\tdeadbeef0001\n3\t0x00000001\t0a0b0c\n", text);
}
#endif

TEST_F(SpwPcapTest, WithoutATimeSourceBlocksAreStampedZeroWarnedOnce) {
  vorn_Object *cap = makeCapture(Path.c_str());
  join(cap);
  Packet one({1});
  A->Peer.Iface->receive(A->Peer.Obj, A, one.get());
  A->Peer.Iface->receive(A->Peer.Obj, A, one.get());
  std::vector<Block> blocks = readBlocks(Path);
  ASSERT_EQ(4u, blocks.size());
  EXPECT_EQ(0u, word(blocks[3].Body, 4));
  EXPECT_EQ(0u, word(blocks[3].Body, 8));
  size_t warnings = 0;
  // Counts warnings whatever their text, so an unrelated one would fail the test too.
  for (const eventtest::LogEntry &e : Log.entries())
    warnings += e.Level == voLL_Warning;
  EXPECT_EQ(1u, warnings);
}

TEST_F(SpwPcapTest, TrafficPassesWithoutAFile) {
  struct Case {
    const char *Name;
    const char *File;
    std::string Error;
  };
  std::string unwritable = Dir / "missing/dir/spw.pcapng";
  const Case cases[] = {
      {"no file argument", nullptr, "Filename not specified"},
      {"an empty name", "", "Filename not specified"},
      {"a path that cannot be opened", unwritable.c_str(),
       "Could not open '" + unwritable + "' for writing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts again from a cleared object system with new nodes in A and B, so the
    // Packets counts begin at zero.
    SetUp();
    vorn_Object *cap = makeCapture(c.File);
    ASSERT_NE(nullptr, cap);
    EXPECT_EQ(1u, Log.count(voLL_Error, c.Error));
    join(cap);
    Packet pkt({5, 6});
    B->Peer.Iface->receive(B->Peer.Obj, B, pkt.get());
    ASSERT_EQ(1u, A->Packets.size());
    EXPECT_EQ((Bytes{5, 6}), A->Packets[0].Data);
    // SetUp does not empty the log, and the first two cases expect the same message, which would
    // otherwise be counted twice.
    Log.clear();
  }
}

TEST_F(SpwPcapTest, APacketForAnUnconnectedSideIsRecordedAndDropped) {
  vorn_Object *cap = makeCapture(Path.c_str());
  Packet pkt({1, 2, 3});
  // No join was made, so there is no node to pass the packet to, yet its block is written: two
  // leading blocks and this one make three.
  port(cap, "OutboundSpwPortIface")->receive(cap, B, pkt.get());
  EXPECT_EQ(3u, readBlocks(Path).size());
  EXPECT_EQ(voSLS_ErrorReset,
            port(cap, "InboundSpwPortIface")->getOtherSideLinkState(cap));
}

} // namespace
