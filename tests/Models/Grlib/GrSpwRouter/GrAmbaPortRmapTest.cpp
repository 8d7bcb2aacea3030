//===- GrAmbaPortRmapTest.cpp - RMAP target of the AMBA ports -------------===//
//
// Commands come from the peer on SpaceWire port 0 by path address 5 (AMBA
// port 0); each carries the reply address 1, so its reply comes back to
// that peer without the path byte.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouterTestSupport.h"

namespace vorn {
namespace routertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Bit 0x40 marks a command, 0x20 a write, 0x10 verify before write, 0x08 a wanted reply and 0x04
// an incrementing address, so 0x7C has all five. The low two bits stay clear for the reply address
// length, which encode fills in.
enum : uint8_t {
  Read = 0x4C,         // command, reply, increment
  ReadFixed = 0x48,    // without increment
  Write = 0x6C,        // write, reply, increment
  WriteNoReply = 0x64,
  WriteVerify = 0x7C,
  Rmw = 0x5C,          // verify, reply, increment
};

// The defaults describe a well-formed command with key 0 for logical address 0xFE, so a test names
// only the fields it wants to spoil.
struct Command {
  uint8_t Instruction;
  uint32_t Address;
  uint32_t Length;
  Bytes Data; // data (and mask) of writes and read-modify-writes
  uint8_t Key = 0;
  uint8_t Target = 0xFE;
  // A value of 1 makes the CRC byte wrong by one while the data stays as given.
  int CrcDelta = 0; // added to the data CRC
  size_t Extra = 0; // bytes after the data CRC
};

// Builds the packet as the peer sends it. Byte 0 is the path address and bytes 5 to 8 the reply
// address; the transaction number 0x1234 and initiator 0x20 are fixed so that replyStatus can look
// for them. Address and length go out with the high byte first: 0x4000 becomes 0, 0, 0x40, 0.
Bytes encode(const Command &C) {
  Bytes b = {5, C.Target, 1, uint8_t(C.Instruction | 1), C.Key, 0, 0, 0, 1,
             0x20, 0x12, 0x34, 0, uint8_t(C.Address >> 24),
             uint8_t(C.Address >> 16), uint8_t(C.Address >> 8),
             uint8_t(C.Address), uint8_t(C.Length >> 16),
             uint8_t(C.Length >> 8), uint8_t(C.Length)};
  // The header CRC, at index 20, starts at byte 1 because the router removes the path byte before
  // the AMBA port sees the packet.
  b.push_back(vorn_spwRmapCRC(b.data() + 1, uint32_t(b.size() - 1)));
  // Without data there is no data CRC either, so a read command ends with the header CRC.
  if (!C.Data.empty()) {
    b.insert(b.end(), C.Data.begin(), C.Data.end());
    b.push_back(uint8_t(vorn_spwRmapCRC(C.Data.data(),
                                        uint32_t(C.Data.size())) +
                        C.CrcDelta));
    b.insert(b.end(), C.Extra, 0);
  }
  return b;
}

// Wires one RAM to AMBA port 0 and brings the links up, with the peer on SpaceWire port 0 as the
// initiator of all commands.
class RmapTest : public RouterTest {
public:
  void SetUp() override {
    RouterTest::SetUp();
    wire();
  }
  // Used between table rows. rebuild must come first, as wire creates the RAM and connects it to
  // the router that is then current.
  void fresh() {
    rebuild();
    wire();
  }
  void wire() {
    Mem = reinterpret_cast<Ram *>(create("RouterTestRam", "ram"));
    EXPECT_EQ(0, vorn_connect(Router, "ambaPort0.memAccess", &Mem->Super,
                              "MemAccessIface"));
    // The old peers are dropped and Initiator is taken again, since it must point to a peer of the
    // present router.
    Peers = {};
    Initiator = allRunning()[0];
  }
  /// Sends the command and runs the transmitter; the replies received.
  std::vector<Bytes> exchange(const Command &C) {
    // Clears what earlier commands brought in, so the result holds the replies to this command
    // only. Without a reply the result is empty.
    Initiator->Packets.clear();
    send(0, encode(C));
    run(100000);
    std::vector<Bytes> out;
    for (const Received &r : Initiator->Packets)
      out.push_back(r.Bytes);
    return out;
  }
  Ram *Mem = nullptr;
  Peer *Initiator = nullptr;
};

/// Checks a reply's header fields and CRC; its status.
int replyStatus(const Bytes &R, uint8_t Instruction, size_t Header,
                uint8_t Target = 0xFE) {
  // A fatal assertion cannot be used in a function that returns int, so a short reply is reported
  // here and the return of -1 keeps the indexing below in range.
  EXPECT_GE(R.size(), Header);
  if (R.size() < Header)
    return -1;
  EXPECT_EQ(0x20, R[0]);
  EXPECT_EQ(1, R[1]);
  // The reply repeats the instruction with the command bit 0x40 cleared: 0x4C becomes 0x4D with
  // the address length and then 0x0D.
  EXPECT_EQ(uint8_t(Instruction | 1) & 0x3F, R[2]);
  EXPECT_EQ(Target, R[4]);
  EXPECT_EQ(0x12, R[5]);
  EXPECT_EQ(0x34, R[6]);
  // The last header byte is the CRC of all the header bytes before it.
  EXPECT_EQ(vorn_spwRmapCRC(R.data(), uint32_t(Header - 1)), R[Header - 1]);
  return R[3];
}

// The reply has a 12-byte header, 8 data bytes and a data CRC, 21 bytes in all. Bytes 8 to 10
// carry the data length and byte 11 the header CRC, so the data starts at 12 and its CRC is at 20.
TEST_F(RmapTest, ReadReturnsMemoryWithItsCrc) {
  Mem->put(0x4000, {1, 2, 3, 4, 5, 6, 7, 8});
  auto replies = exchange({Read, 0x4000, 8, {}});
  ASSERT_EQ(1u, replies.size());
  const Bytes &r = replies[0];
  ASSERT_EQ(12u + 8 + 1, r.size());
  EXPECT_EQ(0, replyStatus(r, Read, 12));
  EXPECT_EQ((Bytes{0, 0, 8}), Bytes(r.begin() + 8, r.begin() + 11));
  Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(data, Bytes(r.begin() + 12, r.begin() + 20));
  EXPECT_EQ(vorn_spwRmapCRC(data.data(), 8), r[20]);
}

// Each row sends one command to a fresh router and expects one status, or no reply for -1. Reads
// without increment need an address aligned to their length: 2 bytes at 0x4001 give status 10, 1
// byte is accepted anywhere. Verified writes of 4 need a multiple of 4, and 5 bytes exceed what
// can be verified.
TEST_F(RmapTest, CommandStatusTable) {
  struct Case {
    const char *Name;
    Command Cmd;
    int Status; // -1: no reply
    // Written to realCrcCheck. The same wrong data CRC gives status 4 when it is 1 and is accepted
    // with status 0 when it is 0.
    uint8_t RealCrc;
  } cases[] = {
      {"fixed read of 2 at an odd address", {ReadFixed, 0x4001, 2, {}}, 10, 0},
      {"fixed read of 4 at an address ending in 2", {ReadFixed, 0x4002, 4, {}},
       10, 0},
      {"fixed read of 1 anywhere", {ReadFixed, 0x4003, 1, {}}, 0, 0},
      {"fixed read of 0", {ReadFixed, 0x4003, 0, {}}, 0, 0},
      {"read with a wrong key", {Read, 0x4000, 4, {}, 7}, 3, 0},
      {"read with a wrong key and no reply bit", {0x44, 0x4000, 4, {}, 7}, 3,
       0},
      {"write without reply", {WriteNoReply, 0x4000, 2, {9, 9}}, -1, 0},
      {"verified write at an address ending in 2",
       {WriteVerify, 0x4002, 4, {1, 2, 3, 4}}, 1, 0},
      {"verified write of 3", {WriteVerify, 0x4000, 3, {1, 2, 3}}, 1, 0},
      {"verified write of 5", {WriteVerify, 0x4000, 5, {1, 2, 3, 4, 5}}, 9, 0},
      {"verified write with a bad crc checked",
       {WriteVerify, 0x4000, 2, {1, 2}, 0, 0xFE, 1}, 4, 1},
      {"verified write with a bad crc unchecked",
       {WriteVerify, 0x4000, 2, {1, 2}, 0, 0xFE, 1}, 0, 0},
      {"rmw of length 6", {Rmw, 0x4000, 6, {1, 2, 3, 4, 5, 6}}, 11, 0},
      {"rmw of 8 at a multiple of 4 only",
       {Rmw, 0x4004, 8, {1, 2, 3, 4, 5, 6, 7, 8}}, 1, 0},
      {"rmw without increment", {Rmw & ~4, 0x4000, 2, {1, 2}}, 2, 0},
      {"rmw with two bytes too many",
       {Rmw, 0x4000, 2, {1, 0xFF}, 0, 0xFE, 0, 2}, 6, 0},
      {"rmw with a wrong key", {Rmw, 0x4000, 2, {1, 0xFF}, 9}, 3, 0},
      {"read for another target", {Read, 0x4000, 4, {}, 0, 0x33}, 12, 0},
  };
  for (const Case &c : cases) {
    // Needed for each row, as an earlier write may have changed the memory and the CRC setting
    // stays until the router is rebuilt.
    fresh();
    setProp("ambaPort0config.realCrcCheck", c.RealCrc);
    Mem->put(0x4000, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22});
    auto replies = exchange(c.Cmd);
    if (c.Status < 0) {
      EXPECT_TRUE(replies.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(1u, replies.size()) << c.Name;
    // Tests the write bit only. A read-modify-write, 0x5C, lacks it and therefore answers with the
    // 12-byte header of a read.
    bool write = c.Cmd.Instruction & 0x20;
    size_t header = write ? 8 : 12;
    EXPECT_EQ(c.Status, replyStatus(replies[0], c.Cmd.Instruction, header,
                                      c.Cmd.Target))
        << c.Name;
    // Only a successful read or read-modify-write carries data. A refused one sends its header
    // without data or data CRC.
    if (c.Status != 0 || write) {
      EXPECT_EQ(header, replies[0].size()) << c.Name << ": header only";
    }
  }
}

TEST_F(RmapTest, RejectedWriteChangesNothing) {
  Mem->put(0x4000, {0xAA, 0xBB});
  // Key 5 is wrong and no reply is asked for, so the unchanged memory is the only sign of the
  // refusal.
  exchange({WriteNoReply, 0x4000, 2, {1, 2}, 5});
  EXPECT_EQ((Bytes{0xAA, 0xBB}), Mem->get(0x4000, 2));
}

TEST_F(RmapTest, WriteStoresExactlyItsBytes) {
  // 0x4010 is the first byte after the 16 written at 0x4000; it catches a write that runs too far.
  Mem->put(0x4010, {0x5A});
  Bytes data;
  for (unsigned i = 0; i < 16; ++i)
    data.push_back(uint8_t(0x80 + i));
  auto replies = exchange({Write, 0x4000, 16, data});
  EXPECT_EQ(data, Mem->get(0x4000, 16));
  EXPECT_EQ(Bytes{0x5A}, Mem->get(0x4010, 1));
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(8u, replies[0].size());
  EXPECT_EQ(0, replyStatus(replies[0], Write, 8));
}

// Length 8 means four data bytes followed by four mask bytes. Each result is the data where the
// mask is set and the old byte elsewhere: masks FF, 0, FF, 0 give 0x11, 0xBB, 0x33, 0xDD.
TEST_F(RmapTest, ReadModifyWriteMasksAndReturnsTheOldBytes) {
  Mem->put(0x4000, {0xAA, 0xBB, 0xCC, 0xDD});
  auto replies =
      exchange({Rmw, 0x4000, 8, {0x11, 0x22, 0x33, 0x44, 0xFF, 0, 0xFF, 0}});
  EXPECT_EQ((Bytes{0x11, 0xBB, 0x33, 0xDD}), Mem->get(0x4000, 4));
  ASSERT_EQ(1u, replies.size());
  const Bytes &r = replies[0];
  // Half the command length comes back: 12 header bytes, 4 old bytes and a CRC.
  ASSERT_EQ(12u + 4 + 1, r.size());
  EXPECT_EQ(0, replyStatus(r, Rmw, 12));
  EXPECT_EQ((Bytes{0xAA, 0xBB, 0xCC, 0xDD}), Bytes(r.begin() + 12, r.end() - 1));
}

// The RAM fails accesses at this address. The reply still has status 0, with zeros in place of the
// data.
TEST_F(RmapTest, FailedMemoryReadRepliesWithZeros) {
  auto replies = exchange({Read, 0xF0000000u, 4, {}});
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ(0, replyStatus(replies[0], Read, 12));
  EXPECT_EQ((Bytes{0, 0, 0, 0}),
            Bytes(replies[0].begin() + 12, replies[0].begin() + 16));
}

TEST_F(RmapTest, HeaderCrcErrorDropsThePacket) {
  vorn_SpwPacket pkt = {};
  Bytes b = encode({Read, 0x4000, 4, {}});
  pkt.PacketType = voSPT_Data;
  // The packet bytes are correct and only the flag says otherwise, so the flag alone must cause
  // the drop, without realCrcCheck.
  pkt.Flags = voSPF_HeaderCrcError;
  pkt.Data = vorn_buffCreate(uint32_t(b.size()));
  std::copy(b.begin(), b.end(), vorn_buffWritableData(&pkt.Data));
  port(0)->receive(Router, nullptr, &pkt);
  // The test created the buffer and gives up its reference once receive has returned.
  vorn_buffDispose(&pkt.Data);
  run(100000);
  EXPECT_TRUE(Initiator->Packets.empty());
  EXPECT_EQ(1, loggedAt(voLL_Debug,
                        "AmbaPort: Header crc error. Packet will be ignored."));
}

TEST_F(RmapTest, RealCrcCheckFindsABadHeaderCrc) {
  setProp("ambaPort0config.realCrcCheck", 1);
  Bytes b = encode({Read, 0x4000, 4, {}});
  // Index 20 is the header CRC, counted with the path byte. One flipped bit must be found by
  // computing the CRC, as no flag is set on this packet.
  b[20] ^= 1;
  send(0, b);
  run(100000);
  EXPECT_TRUE(Initiator->Packets.empty());
}

// Two DMA packets go to the peer on port 1 by path address 2, and a command arrives while the
// first is being sent. The reply must wait for that packet but overtake the second.
TEST_F(RmapTest, ReplyGoesBeforeAWaitingDmaPacket) {
  Mem->put(0x2100, {2, 0x77});
  // Two descriptors of 16 bytes at 0x3000 and 0x3010: word 0 has the enable bit 12, word 2 the
  // length 2 and word 3 the data address. Both send the same two bytes.
  for (uint32_t d = 0; d < 2; ++d)
    for (uint32_t w = 0; w < 4; ++w)
      Mem->putWord(0x3000 + 16 * d + 4 * w,
                   w == 0 ? 1u << 12 : w == 2 ? 2 : w == 3 ? 0x2100 : 0);
  vorn_MemTransaction mt = {};
  auto *apb = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Router, "ambaPortMemAccessIface", 0));
  mt.Size = 2;
  // Register 0x28 takes the descriptor table address. It is written before bit 0 of 0x20 starts
  // the transmitter, which then reads from that table.
  mt.Offset = 0x28;
  mt.Value = 0x3000;
  apb->write(Router, &mt);
  mt.Offset = 0x20;
  mt.Value = 1;
  apb->write(Router, &mt); // the first DMA packet is under way
  send(0, encode({Read, 0x4000, 1, {}}));
  run(100000);
  ASSERT_EQ(1u, Initiator->Packets.size()) << "the reply";
  ASSERT_EQ(2u, Peers[1]->Packets.size());
  // Order numbers packets across all peers, so arrivals at two different ports can be compared.
  unsigned reply = Initiator->Packets[0].Order;
  EXPECT_LT(Peers[1]->Packets[0].Order, reply) << "already under way";
  EXPECT_GT(Peers[1]->Packets[1].Order, reply) << "the reply goes first";
}

} // namespace
} // namespace routertest
} // namespace vorn
