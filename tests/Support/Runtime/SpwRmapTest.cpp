//===- SpwRmapTest.cpp - RMAP decoding, reply headers and the CRC ---------===//
//
// The packets are the write and read test patterns of the RMAP standard:
// a write of 16 bytes and a read of 16 bytes at 0xA0000000 from initiator
// 0x67 to target 0xFE, their replies, and their header and data CRCs.
// Truncated packets are decoded from the very end of a readable page, so a
// read past the end faults.
//
//===----------------------------------------------------------------------===//

#include "vorn/SpwRmap.h"
#include "vorn/Buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The last byte is the header CRC, so tests that compute it pass the range up to end() - 1.
const Bytes WriteHeader = {0xFE, 0x01, 0x6C, 0x00, 0x67, 0x00, 0x00, 0x00,
                           0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x9F};
const Bytes WriteData = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                         0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
// The data has a CRC of its own, apart from the header's, and it follows the data in the packet.
const uint8_t WriteDataCrc = 0x56;
const Bytes WriteReply = {0x67, 0x01, 0x2C, 0x00, 0xFE, 0x00, 0x00, 0xED};
const Bytes ReadCommand = {0xFE, 0x01, 0x4C, 0x00, 0x67, 0x00, 0x01, 0x00,
                           0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xC9};
const Bytes ReadReplyHeader = {0x67, 0x01, 0x0C, 0x00, 0xFE, 0x00,
                               0x01, 0x00, 0x00, 0x00, 0x10, 0x6D};

// The first argument is taken by value and extended, so the shared packet constants are never
// changed.
Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 16 header bytes, 16 data bytes and one CRC byte give the 33 bytes that the decoding test
// expects.
Bytes writeCommand() {
  Bytes packet = concat(WriteHeader, WriteData);
  packet.push_back(WriteDataCrc);
  return packet;
}

// Carries the same 16 bytes as the write command, so the same data CRC fits: 12 + 16 + 1 = 29
// bytes.
Bytes readReply() {
  Bytes packet = concat(ReadReplyHeader, WriteData);
  packet.push_back(WriteDataCrc);
  return packet;
}

/// Decodes the bytes from a copy in their own buffer that is kept alive,
/// so the record's pointers can be compared with offsets.
struct Decoded {
  explicit Decoded(const Bytes &bytes) : Bytes_(bytes) {
    Buffer = vorn_buffCreate(uint32_t(bytes.size()));
    // An empty vector may return a null data(), which must not be given to memcpy even for zero
    // bytes.
    if (!bytes.empty())
      std::memcpy(vorn_buffWritableData(&Buffer), bytes.data(), bytes.size());
    // Cleared first, so a field that the decoder leaves out reads as 0 or null.
    std::memset(&Out, 0, sizeof Out);
    Result = vorn_spwRmapDecodeBuffer(&Buffer, &Out);
  }
  // The pointers in Out lead into Buffer, so they are good only while this object lives. Do not
  // copy a Decoded: each copy would dispose of the same buffer.
  ~Decoded() { vorn_buffDispose(&Buffer); }
  // Gives the address that a record pointer should hold when it refers to this offset of the
  // packet.
  const uint8_t *at(size_t offset) const {
    return vorn_buffReadableData(&Buffer) + offset;
  }
  Bytes Bytes_;
  vorn_Buff Buffer;
  vorn_SpwRmapDecodedPacket Out;
  int Result;
};

// The CRC starts from 0, so an empty range gives 0. Header and data CRCs use the same function and
// differ only in the range they cover.
TEST(SpwRmapTest, CrcOfTheStandardsTestPatterns) {
  struct Case {
    Bytes Covered;
    uint8_t Crc;
  } cases[] = {
      {Bytes(WriteHeader.begin(), WriteHeader.end() - 1), 0x9F},
      {WriteData, WriteDataCrc},
      {Bytes(WriteReply.begin(), WriteReply.end() - 1), 0xED},
      {Bytes(ReadCommand.begin(), ReadCommand.end() - 1), 0xC9},
      {Bytes(ReadReplyHeader.begin(), ReadReplyHeader.end() - 1), 0x6D},
      {{}, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Covered.size());
    EXPECT_EQ(c.Crc,
              vorn_spwRmapCRC(c.Covered.data(), uint32_t(c.Covered.size())));
    // A packet with its CRC appended checks to 0.
    Bytes whole = c.Covered;
    whole.push_back(c.Crc);
    EXPECT_EQ(0, vorn_spwRmapCRC(whole.data(), uint32_t(whole.size())));
  }
}

TEST(SpwRmapTest, CrcStepMatchesTheBlockFormAtEveryLength) {
  for (unsigned b = 0; b < 256; ++b) {
    uint8_t byte = uint8_t(b);
    // One step from 0 must equal the block form over one byte. Trying all 256 values covers each
    // input the step can get from that start.
    ASSERT_EQ(vorn_spwRmapCRC(&byte, 1), vorn_spwRmapCRCNextCode(0, byte));
  }
  // Lengths around the four-byte rounds of the block form.
  Bytes data = concat(WriteData, WriteHeader);
  // The data is 32 bytes long, so the lengths 0 to 32 include every remainder of a division by
  // four.
  for (uint32_t n = 0; n <= data.size(); ++n) {
    uint8_t crc = 0;
    // Builds the expected value one byte at a time, independent of how the block form groups its
    // input.
    for (uint32_t i = 0; i < n; ++i)
      crc = vorn_spwRmapCRCNextCode(crc, data[i]);
    EXPECT_EQ(crc, vorn_spwRmapCRC(data.data(), n)) << n;
  }
  // Single-bit errors are always seen.
  Bytes flipped = WriteData;
  for (size_t bit = 0; bit < flipped.size() * 8; ++bit) {
    // Bit 13, for example, is in byte 1 under the mask 0x20.
    flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
    EXPECT_NE(WriteDataCrc,
              vorn_spwRmapCRC(flipped.data(), uint32_t(flipped.size())));
    // The same exclusive-or restores the byte, so each round tests exactly one wrong bit.
    flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
  }
}

TEST(SpwRmapTest, DecodesTheWriteCommand) {
  Decoded d(writeCommand());
  ASSERT_EQ(voRMAP_Decoded, d.Result);
  const vorn_SpwRmapDecodedPacket &p = d.Out;
  EXPECT_EQ(33u, p.PacketLength);
  EXPECT_EQ(uint32_t(voRMAP_Command), p.PacketType);
  EXPECT_EQ(uint32_t(voRMAP_Write), p.CommandType);
  // Taken from the instruction byte without its two lowest bits: 0x6C >> 2 is 0x1B, and its low
  // four bits are 0xB.
  EXPECT_EQ(0xBu, p.CommandCode); // write, reply, increment
  EXPECT_EQ(voRMAP_FlagWrite | voRMAP_FlagReply | voRMAP_FlagIncrement,
            unsigned(p.CommandFlags));
  EXPECT_EQ(d.at(0), p.RawData);
  EXPECT_EQ(16u, p.HeaderLength);
  EXPECT_EQ(0x9Fu, p.HeaderCRC);
  EXPECT_EQ(uint32_t(voRMAP_WriteCommand), p.DecodedKind);
  const vorn_SpwRmapDecodedCommandHeader &h = p.CommandHeader;
  EXPECT_EQ(0xFE, h.TargetAddress);
  EXPECT_EQ(0x01, h.ProtocolId);
  EXPECT_EQ(0x6C, h.Instruction);
  EXPECT_EQ(0x00, h.Key);
  EXPECT_EQ(0, h.ReplyAddressLength);
  EXPECT_EQ(0x67, h.InitiatorAddress);
  EXPECT_EQ(0x0000, h.TransactionId);
  EXPECT_EQ(0xA0000000u, h.Address);
  EXPECT_EQ(16u, h.DataLength);
  EXPECT_EQ(d.at(16), p.WriteData);
  // Counts all bytes after the header, here 16 of data and the CRC, so it is one more than
  // DataLength when the packet is complete.
  EXPECT_EQ(17u, p.WriteDataAvailable);
  EXPECT_EQ(WriteDataCrc, p.WriteDataCRC);
  // The caller's checks succeed on the standard's bytes.
  EXPECT_EQ(p.HeaderCRC, vorn_spwRmapCRC(p.RawData, p.HeaderLength - 1));
  // The decoder only hands out the CRC it found; comparing it with the data is left to the caller.
  EXPECT_EQ(p.WriteDataCRC, vorn_spwRmapCRC(p.WriteData, h.DataLength));
}

TEST(SpwRmapTest, DecodesTheReadCommand) {
  Decoded d(ReadCommand);
  ASSERT_EQ(voRMAP_Decoded, d.Result);
  const vorn_SpwRmapDecodedPacket &p = d.Out;
  EXPECT_EQ(uint32_t(voRMAP_Command), p.PacketType);
  EXPECT_EQ(uint32_t(voRMAP_Read), p.CommandType);
  EXPECT_EQ(uint32_t(voRMAP_ReadCommand), p.DecodedKind);
  // From the instruction 0x4C: 0x4C >> 2 is 0x13, and the low four bits are 3.
  EXPECT_EQ(0x3u, p.CommandCode); // reply, increment
  EXPECT_EQ(16u, p.HeaderLength);
  EXPECT_EQ(0xC9u, p.HeaderCRC);
  EXPECT_EQ(0x0001, p.CommandHeader.TransactionId);
  EXPECT_EQ(0xA0000000u, p.CommandHeader.Address);
  // The number of bytes asked for; the command itself ends with its header and carries none.
  EXPECT_EQ(16u, p.CommandHeader.DataLength);
  // Only the header of the reply is counted, not the 16 data bytes that would follow it.
  EXPECT_EQ(12u, vorn_spwRmapHeaderReplySize(&p));
}

TEST(SpwRmapTest, DecodesTheReplies) {
  Decoded w(WriteReply);
  ASSERT_EQ(voRMAP_Decoded, w.Result);
  EXPECT_EQ(uint32_t(voRMAP_Reply), w.Out.PacketType);
  EXPECT_EQ(uint32_t(voRMAP_WriteReply), w.Out.DecodedKind);
  // A write reply ends after 8 bytes. A read reply needs 12, because it also has a data length.
  EXPECT_EQ(8u, w.Out.HeaderLength);
  EXPECT_EQ(0xEDu, w.Out.HeaderCRC);
  EXPECT_EQ(0x67, w.Out.ReplyInitiatorAddress);
  EXPECT_EQ(0x01, w.Out.ReplyProtocolId);
  EXPECT_EQ(0x2C, w.Out.ReplyInstruction);
  EXPECT_EQ(0x00, w.Out.ReplyStatus);
  EXPECT_EQ(0xFE, w.Out.ReplyTargetAddress);
  EXPECT_EQ(0x0000, w.Out.ReplyTransactionId);

  Decoded r(readReply());
  ASSERT_EQ(voRMAP_Decoded, r.Result);
  EXPECT_EQ(uint32_t(voRMAP_ReadReply), r.Out.DecodedKind);
  EXPECT_EQ(12u, r.Out.HeaderLength);
  EXPECT_EQ(0x6Du, r.Out.HeaderCRC);
  EXPECT_EQ(0x0C, r.Out.ReplyInstruction);
  EXPECT_EQ(0x0001, r.Out.ReplyTransactionId);
  EXPECT_EQ(16u, r.Out.ReplyDataLength);
  EXPECT_EQ(r.at(12), r.Out.ReplyData);
  // As with the write command, the 16 data bytes and their CRC are counted together.
  EXPECT_EQ(17u, r.Out.ReplyDataAvailable);
  EXPECT_EQ(WriteDataCrc, r.Out.ReplyDataCRC);

  // A read-modify-write reply (verify without write) has the read layout.
  Bytes rmw = readReply();
  // Changes one bit of the instruction and leaves the old header CRC in place. The packet still
  // decodes, as the decoder does not verify that CRC.
  rmw[2] = 0x1C;
  Decoded m(rmw);
  ASSERT_EQ(voRMAP_Decoded, m.Result);
  EXPECT_EQ(uint32_t(voRMAP_ReadModifyWrite), m.Out.CommandType);
  EXPECT_EQ(uint32_t(voRMAP_RmwReply), m.Out.DecodedKind);
}

TEST(SpwRmapTest, ReplyHeadersAnswerTheStandardsCommands) {
  Decoded write(writeCommand());
  uint8_t dst[32];
  // The reply is built from the decoded command: the addresses swap places and 0x6C becomes 0x2C,
  // with the command bit 0x40 cleared. The return value is the number of bytes written.
  ASSERT_EQ(8u, vorn_spwRmapEncodeWriteReplyHeaderForPacket(&write.Out, dst,
                                                            sizeof dst, 0));
  EXPECT_EQ(WriteReply, Bytes(dst, dst + 8));
  EXPECT_EQ(8u, vorn_spwRmapHeaderReplySize(&write.Out));

  Decoded read(ReadCommand);
  ASSERT_EQ(12u, vorn_spwRmapEncodeReadReplyHeaderForPacket(&read.Out, dst,
                                                            sizeof dst, 0, 16));
  EXPECT_EQ(ReadReplyHeader, Bytes(dst, dst + 12));
  // The instruction byte comes from the command and not from the encoder called, so for a read
  // command this gives the same bytes as the read encoder.
  ASSERT_EQ(12u, vorn_spwRmapEncodeRmwHeaderForPacket(&read.Out, dst,
                                                      sizeof dst, 0, 16));
  EXPECT_EQ(ReadReplyHeader, Bytes(dst, dst + 12));
}

TEST(SpwRmapTest, ReplyHeadersLeadWithTheReplyAddressOutsideTheCrc) {
  // Reply address field of one word: 00 00 03 05 keeps 03 05.
  Bytes command = {0xFE, 0x01, 0x6D, 0x00, 0x00, 0x00, 0x03, 0x05, 0x67, 0x12,
                   0x34, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
  Decoded d(command);
  ASSERT_EQ(voRMAP_Decoded, d.Result);
  ASSERT_EQ(2, d.Out.CommandHeader.ReplyAddressLength);
  // Two reply address bytes and the 8-byte header.
  EXPECT_EQ(10u, vorn_spwRmapHeaderReplySize(&d.Out));
  uint8_t dst[16];
  ASSERT_EQ(10u,
            vorn_spwRmapEncodeWriteReplyHeaderForPacket(&d.Out, dst, 10, 0x03));
  Bytes header = {0x67, 0x01, 0x2D, 0x03, 0xFE, 0x12, 0x34};
  // The CRC covers the seven bytes that start at the initiator address. The two reply address
  // bytes in front must stay out of it.
  header.push_back(vorn_spwRmapCRC(header.data(), 7));
  EXPECT_EQ(concat({0x03, 0x05}, header), Bytes(dst, dst + 10));
  // One byte too small: nothing written.
  std::memset(dst, 0xAA, sizeof dst);
  // This reply needs 10 bytes and gets 9. The read reply below needs 2 + 12 = 14 and gets 13.
  EXPECT_EQ(0u, vorn_spwRmapEncodeWriteReplyHeaderForPacket(&d.Out, dst, 9, 0));
  EXPECT_EQ(0u,
            vorn_spwRmapEncodeReadReplyHeaderForPacket(&d.Out, dst, 13, 0, 4));
  for (uint8_t b : dst)
    EXPECT_EQ(0xAA, b);
}

// The reply address field is a number of four-byte words padded with zeros in front. Leading zeros
// are dropped, later ones stay, and a field of zeros alone keeps a single 0x00.
TEST(SpwRmapTest, ReplyAddressesAndAddresses) {
  struct Case {
    Bytes ReplyField;
    Bytes Kept;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x05}, {0x05}},
      {{0x00, 0x00, 0x00, 0x00}, {0x00}},
      {{0x01, 0x00, 0x02, 0x00}, {0x01, 0x00, 0x02, 0x00}},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x08, 0x09}, {0x07, 0x08, 0x09}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C}, {0x0C}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ReplyField.size());
    uint8_t words = uint8_t(c.ReplyField.size() / 4);
    // The two lowest bits of the instruction give the number of reply address words, so the field
    // must have 4, 8 or 12 bytes.
    Bytes packet = {0xFE, 0x01, uint8_t(0x60 | words), 0x00};
    packet = concat(packet, c.ReplyField);
    packet = concat(packet, {0x67, 0x00, 0x09, 0x01, 0x80, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00});
    Decoded d(packet);
    ASSERT_EQ(voRMAP_Decoded, d.Result);
    // Each word lengthens the header by four bytes: with two words it is 24 bytes long.
    EXPECT_EQ(16u + 4u * words, d.Out.HeaderLength);
    const vorn_SpwRmapDecodedCommandHeader &h = d.Out.CommandHeader;
    EXPECT_EQ(c.Kept,
              Bytes(h.ReplyAddress, h.ReplyAddress + h.ReplyAddressLength));
    EXPECT_EQ(0x67, h.InitiatorAddress);
    EXPECT_EQ(0x0009, h.TransactionId);
    // The address has 40 bits: the byte 0x01 in front of 0x80000000 becomes the top part, so a
    // 32-bit type would lose it.
    EXPECT_EQ(0x0180000000u, h.Address);
    // No data bytes after the header.
    EXPECT_EQ(nullptr, d.Out.WriteData);
    EXPECT_EQ(0u, d.Out.WriteDataAvailable);
  }
}

TEST(SpwRmapTest, ReadModifyWriteCommandSplitsDataAndMask) {
  Bytes packet = {0xFE, 0x01, 0x5C, 0x00, 0x67, 0x00, 0x02, 0x00,
                  0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00};
  packet = concat(packet, {1, 2, 3, 4, 0xF, 0xF, 0xF, 0xF, 0x99});
  Decoded d(packet);
  ASSERT_EQ(voRMAP_Decoded, d.Result);
  EXPECT_EQ(uint32_t(voRMAP_ReadModifyWrite), d.Out.CommandType);
  EXPECT_EQ(uint32_t(voRMAP_RmwCommand), d.Out.DecodedKind);
  // The data length of 8 covers data and mask together, so each of them has 4 bytes and the mask
  // starts at 16 + 4 = 20.
  EXPECT_EQ(4, d.Out.RmwDataSize);
  EXPECT_EQ(d.at(16), d.Out.RmwData);
  EXPECT_EQ(d.at(20), d.Out.RmwMask);
  // Eight bytes of data and mask, then the CRC byte 0x99.
  EXPECT_EQ(9u, d.Out.RmwDataAvailable);
  EXPECT_EQ(0x99, d.Out.RmwDataCRC);
  EXPECT_EQ(12u, vorn_spwRmapHeaderReplySize(&d.Out));

  // Only the data half present: no mask.
  packet.resize(20);
  Decoded half(packet);
  ASSERT_EQ(voRMAP_Decoded, half.Result);
  EXPECT_EQ(nullptr, half.Out.RmwMask);
}

// Each row fails at a different point of the decoding. PacketType shows how far it came: a packet
// under 8 bytes is refused before its type is stored.
TEST(SpwRmapTest, MalformedPacketsGetTheirStatus) {
  struct Case {
    const char *What;
    Bytes Packet;
    int Result;
    // For the instruction 0x4F the three address words make a header of 16 + 12 = 28 bytes, but
    // the packet has 24. It is long enough for a plain command and still too short for its own
    // header.
    uint32_t PacketType;
  } cases[] = {
      {"seven bytes", Bytes(WriteHeader.begin(), WriteHeader.begin() + 7),
       voRMAP_TooShort, 0xEEEEEEEE},
      {"empty", {}, voRMAP_TooShort, 0xEEEEEEEE},
      {"reserved type 10",
       {0xFE, 0x01, 0x80, 0, 0, 0, 0, 0},
       voRMAP_InvalidPacketType,
       voRMAP_Invalid},
      {"reserved type 11",
       {0xFE, 0x01, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       voRMAP_InvalidPacketType,
       voRMAP_Invalid},
      {"command under 16 bytes",
       Bytes(ReadCommand.begin(), ReadCommand.end() - 1), voRMAP_TooShort,
       voRMAP_Command},
      {"command shorter than its reply address",
       concat({0xFE, 0x01, 0x4F, 0x00}, Bytes(20, 0)), voRMAP_TooShort,
       voRMAP_Command},
      {"read reply under 12 bytes",
       Bytes(ReadReplyHeader.begin(), ReadReplyHeader.end() - 1),
       voRMAP_TooShort, voRMAP_Reply},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    vorn_SpwRmapDecodedPacket out;
    // The pattern shows which fields the decoder leaves alone. An untouched PacketType reads
    // 0xEEEEEEEE, whereas PacketLength is set even on failure.
    std::memset(&out, 0xEE, sizeof out);
    vorn_Buff buffer = vorn_buffCreate(uint32_t(c.Packet.size()));
    if (!c.Packet.empty())
      std::memcpy(vorn_buffWritableData(&buffer), c.Packet.data(),
                  c.Packet.size());
    EXPECT_EQ(c.Result, vorn_spwRmapDecodeBuffer(&buffer, &out));
    EXPECT_EQ(c.Packet.size(), out.PacketLength);
    EXPECT_EQ(c.PacketType, out.PacketType);
    vorn_buffDispose(&buffer);
  }
}

/// A buffer block laid out as the buffer functions describe it (count,
/// storage pointer, size), whose storage is memory the test owns.
struct alignas(16) ForeignBlock {
  // The decoder reads the block through the address in the packet, so the order and types of these
  // members must match the library's own block.
  uint32_t RefCount;
  uint8_t *Storage;
  uint32_t Size;
};

// Decodes each prefix of several packets with its end against an unreadable page. A prefix shorter
// than its header must be refused, and a longer one decoded, without touching the byte after it.
TEST(SpwRmapTest, DecodingNeverReadsPastThePacket) {
  long page = sysconf(_SC_PAGESIZE);
  auto *base = static_cast<uint8_t *>(mmap(nullptr, size_t(page) * 2,
                                           PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void *>(base));
  // Makes the second page unreadable, so the first byte past the packet stops the test with a
  // fault.
  ASSERT_EQ(0, mprotect(base + page, size_t(page), PROT_NONE));
  Bytes longCommand = {0xFE, 0x01, 0x6F, 0x00};
  // Twelve bytes of reply address for the three words that 0x6F announces, which makes this header
  // 28 bytes long.
  longCommand = concat(longCommand, Bytes(12, 0));
  longCommand =
      concat(longCommand, Bytes(WriteHeader.begin() + 4, WriteHeader.end()));
  longCommand = concat(longCommand, WriteData);
  Bytes rmw = ReadCommand;
  rmw[2] = 0x5C;
  const Bytes packets[] = {writeCommand(), ReadCommand, readReply(),
                           WriteReply,     longCommand, concat(rmw, WriteData)};
  for (const Bytes &packet : packets) {
    // Decoding the full packet first gives the header length from which the limit for its prefixes
    // is taken.
    Decoded whole(packet);
    ASSERT_EQ(voRMAP_Decoded, whole.Result);
    // The data does not count here: the write command decodes from 16 bytes on, although the full
    // packet has 33.
    size_t needed = std::max<size_t>(8, whole.Out.HeaderLength);
    for (size_t n = 0; n <= packet.size(); ++n) {
      SCOPED_TRACE(n);
      // The packet's last byte is the page's last readable byte.
      uint8_t *start = base + page - n;
      // For n = 0 the start is the unreadable page itself, so not even the first byte may be
      // looked at.
      std::memcpy(start, packet.data(), n);
      ForeignBlock block = {1, start, uint32_t(n)};
      vorn_SpwPacket spw{};
      spw.PacketType = voSPT_Data;
      // The packet carries the address of the block as an integer. The block is a local variable
      // and has to outlive the decode call.
      spw.Data.data0 = reinterpret_cast<uintptr_t>(&block);
      spw.Data.data2 = uint32_t(n);
      vorn_SpwRmapDecodedPacket out{};
      int result = vorn_spwRmapDecodePacket(&spw, &out);
      // Just below the limit the result is too short and from the limit on it is decoded, even
      // where the data is cut off.
      EXPECT_EQ(n < needed ? voRMAP_TooShort : voRMAP_Decoded, result);
    }
  }
  munmap(base, size_t(page) * 2);
}

} // namespace
