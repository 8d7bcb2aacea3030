//===- SpwRmap.cpp - Decoding and encoding of RMAP packets ----------------===//
//
// A command header is 16 bytes plus 4 for every word of reply address; its
// fixed tail is found counting back from the header length. A reply header
// is 12 bytes (read, read-modify-write) or 8 (write). The decoder reads no
// byte at or beyond the packet length: payload fields beyond the bytes
// present stay null or zero.
//
// The CRC is the RMAP CRC-8 (x^8 + x^2 + x + 1, least significant bit
// first, initial value 0, no final inversion) through a 256-entry table.
//
//===----------------------------------------------------------------------===//

#include "vorn/SpwRmap.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint8_t, 256> makeCrcTable() {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1u) ? (crc >> 1) ^ 0xE0u : crc >> 1;
    table[i] = uint8_t(crc);
  }
  return table;
}

constexpr std::array<uint8_t, 256> CrcTable = makeCrcTable();

constexpr uint32_t MinimumPacket = 8;
constexpr uint32_t CommandHeaderBase = 16;
constexpr uint32_t ReadReplyHeader = 12;
constexpr uint32_t WriteReplyHeader = 8;

uint32_t readBigEndian(const uint8_t *p, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i)
    value = (value << 8) | p[i];
  return value;
}

/// The decoding steps; each reads only bytes below Out->PacketLength.
class RmapDecoder {
public:
  static int DecodeCommand(const uint8_t *data, vorn_SpwRmapDecodedPacket *out);
  static void DecodeCommandHeader(const uint8_t *data,
                                  vorn_SpwRmapDecodedPacket *out);
  static int DecodeReply(const uint8_t *data, vorn_SpwRmapDecodedPacket *out);
  static int Decode(const uint8_t *data, uint32_t length,
                    vorn_SpwRmapDecodedPacket *out);
};

void decodeInstruction(uint8_t instruction, vorn_SpwRmapDecodedPacket *out) {
  out->CommandCode = uint8_t((instruction >> 2) & 0xFu);
  bool write = instruction & 0x20u, verify = instruction & 0x10u;
  unsigned flags = 0;
  if (write)
    flags |= voRMAP_FlagWrite;
  if (verify)
    flags |= voRMAP_FlagVerify;
  if (instruction & 0x08u)
    flags |= voRMAP_FlagReply;
  if (instruction & 0x04u)
    flags |= voRMAP_FlagIncrement;
  out->CommandFlags = uint8_t((out->CommandFlags & 0xF0u) | flags);
  out->CommandType = write    ? voRMAP_Write
                     : verify ? voRMAP_ReadModifyWrite
                              : voRMAP_Read;
}

int RmapDecoder::Decode(const uint8_t *data, uint32_t length,
                        vorn_SpwRmapDecodedPacket *out) {
  out->PacketLength = length;
  if (length < MinimumPacket || !data)
    return voRMAP_TooShort;
  switch (data[2] >> 6) {
  case 1:
    out->PacketType = voRMAP_Command;
    decodeInstruction(data[2], out);
    return DecodeCommand(data, out);
  case 0:
    out->PacketType = voRMAP_Reply;
    decodeInstruction(data[2], out);
    return DecodeReply(data, out);
  default:
    out->PacketType = voRMAP_Invalid;
    return voRMAP_InvalidPacketType;
  }
}

void RmapDecoder::DecodeCommandHeader(const uint8_t *data,
                                      vorn_SpwRmapDecodedPacket *out) {
  vorn_SpwRmapDecodedCommandHeader &h = out->CommandHeader;
  h.TargetAddress = data[0];
  h.ProtocolId = data[1];
  h.Instruction = data[2];
  h.Key = data[3];
  uint32_t field = 4u * (data[2] & 3u);
  uint32_t first = 0;
  while (field != 0 && first + 1 < field && data[4 + first] == 0)
    ++first;
  h.ReplyAddressLength = uint8_t(field - first);
  if (field != 0)
    std::memcpy(h.ReplyAddress, data + 4 + first, field - first);
  const uint8_t *tail = data + out->HeaderLength - 12;
  h.InitiatorAddress = tail[0];
  h.TransactionId = uint16_t(readBigEndian(tail + 1, 2));
  h.Address = (uint64_t(tail[3]) << 32) | readBigEndian(tail + 4, 4);
  h.DataLength = readBigEndian(tail + 8, 3);
}

int RmapDecoder::DecodeCommand(const uint8_t *data,
                               vorn_SpwRmapDecodedPacket *out) {
  uint32_t headerLength = CommandHeaderBase + 4u * (data[2] & 3u);
  if (out->PacketLength < headerLength)
    return voRMAP_TooShort;
  out->HeaderLength = headerLength;
  out->HeaderCRC = data[headerLength - 1];
  out->RawData = data;
  DecodeCommandHeader(data, out);

  uint32_t available = out->PacketLength - headerLength;
  const uint8_t *payload = available ? data + headerLength : nullptr;
  uint32_t dataLength = out->CommandHeader.DataLength;
  bool hasDataCrc = available > dataLength;
  switch (out->CommandType) {
  case voRMAP_Read:
    out->DecodedKind = voRMAP_ReadCommand;
    break;
  case voRMAP_Write:
    out->WriteData = payload;
    out->WriteDataAvailable = available;
    if (hasDataCrc)
      out->WriteDataCRC = payload[dataLength];
    out->DecodedKind = voRMAP_WriteCommand;
    break;
  default:
    out->RmwDataSize = uint8_t(dataLength / 2);
    out->RmwData = payload;
    out->RmwMask =
        available > out->RmwDataSize ? payload + out->RmwDataSize : nullptr;
    out->RmwDataAvailable = available;
    if (hasDataCrc)
      out->RmwDataCRC = payload[dataLength];
    out->DecodedKind = voRMAP_RmwCommand;
    break;
  }
  return voRMAP_Decoded;
}

int RmapDecoder::DecodeReply(const uint8_t *data,
                             vorn_SpwRmapDecodedPacket *out) {
  bool write = out->CommandType == voRMAP_Write;
  uint32_t headerLength = write ? WriteReplyHeader : ReadReplyHeader;
  if (out->PacketLength < headerLength)
    return voRMAP_TooShort;
  out->HeaderLength = headerLength;
  out->HeaderCRC = data[headerLength - 1];
  out->RawData = data;
  out->ReplyInitiatorAddress = data[0];
  out->ReplyProtocolId = data[1];
  out->ReplyInstruction = data[2];
  out->ReplyStatus = data[3];
  out->ReplyTargetAddress = data[4];
  out->ReplyTransactionId = uint16_t(readBigEndian(data + 5, 2));
  if (write) {
    out->DecodedKind = voRMAP_WriteReply;
    return voRMAP_Decoded;
  }
  out->ReplyDataLength = readBigEndian(data + 8, 3);
  uint32_t available = out->PacketLength - headerLength;
  out->ReplyData = available ? data + headerLength : nullptr;
  out->ReplyDataAvailable = available;
  if (available > out->ReplyDataLength)
    out->ReplyDataCRC = data[headerLength + out->ReplyDataLength];
  out->DecodedKind =
      out->CommandType == voRMAP_Read ? voRMAP_ReadReply : voRMAP_RmwReply;
  return voRMAP_Decoded;
}

/// The bytes common to both reply headers, after the reply address.
uint8_t *encodeReplyStart(const vorn_SpwRmapDecodedCommandHeader &command,
                          uint8_t *dst, uint8_t status) {
  std::memcpy(dst, command.ReplyAddress, command.ReplyAddressLength);
  uint8_t *h = dst + command.ReplyAddressLength;
  h[0] = command.InitiatorAddress;
  h[1] = command.ProtocolId;
  h[2] = uint8_t(command.Instruction & 0x3Fu);
  h[3] = status;
  h[4] = command.TargetAddress;
  h[5] = uint8_t(command.TransactionId >> 8);
  h[6] = uint8_t(command.TransactionId);
  return h;
}

} // namespace

extern "C" {

int vorn_spwRmapDecodeBuffer(const vorn_Buff *buffer,
                             vorn_SpwRmapDecodedPacket *out) {
  return RmapDecoder::Decode(vorn_buffReadableData(buffer),
                             vorn_buffLen(buffer), out);
}

int vorn_spwRmapDecodePacket(const vorn_SpwPacket *packet,
                             vorn_SpwRmapDecodedPacket *out) {
  return vorn_spwRmapDecodeBuffer(&packet->Data, out);
}

uint32_t vorn_spwRmapHeaderReplySize(const vorn_SpwRmapDecodedPacket *command) {
  uint32_t base;
  switch (command->CommandType) {
  case voRMAP_Read:
  case voRMAP_ReadModifyWrite:
    base = ReadReplyHeader;
    break;
  case voRMAP_Write:
    base = WriteReplyHeader;
    break;
  default:
    return 0;
  }
  return base + command->CommandHeader.ReplyAddressLength;
}

uint8_t vorn_spwRmapCRCNextCode(uint8_t crc, uint8_t byte) {
  return CrcTable[crc ^ byte];
}

uint8_t vorn_spwRmapCRC(const uint8_t *data, uint32_t length) {
  uint8_t crc = 0;
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    crc = CrcTable[crc ^ data[i]];
    crc = CrcTable[crc ^ data[i + 1]];
    crc = CrcTable[crc ^ data[i + 2]];
    crc = CrcTable[crc ^ data[i + 3]];
  }
  for (; i < length; ++i)
    crc = CrcTable[crc ^ data[i]];
  return crc;
}

} // extern "C"

uint32_t vorn_spwRmapEncodeReadReplyHeader(
    const vorn_SpwRmapDecodedCommandHeader &command, uint8_t *dst,
    uint32_t dstSize, uint8_t status, uint32_t dataLength) {
  uint32_t n = command.ReplyAddressLength;
  if (n > sizeof command.ReplyAddress || dstSize < n + ReadReplyHeader)
    return 0;
  uint8_t *h = encodeReplyStart(command, dst, status);
  h[7] = 0;
  h[8] = uint8_t(dataLength >> 16);
  h[9] = uint8_t(dataLength >> 8);
  h[10] = uint8_t(dataLength);
  h[11] = vorn_spwRmapCRC(h, 11);
  return n + ReadReplyHeader;
}

uint32_t vorn_spwRmapEncodeWriteReplyHeader(
    const vorn_SpwRmapDecodedCommandHeader &command, uint8_t *dst,
    uint32_t dstSize, uint8_t status) {
  uint32_t n = command.ReplyAddressLength;
  if (n > sizeof command.ReplyAddress || dstSize < n + WriteReplyHeader)
    return 0;
  uint8_t *h = encodeReplyStart(command, dst, status);
  h[7] = vorn_spwRmapCRC(h, 7);
  return n + WriteReplyHeader;
}

uint32_t vorn_spwRmapEncodeReadReplyHeaderForPacket(
    const vorn_SpwRmapDecodedPacket *command, uint8_t *dst, uint32_t dstSize,
    uint8_t status, uint32_t dataLength) {
  return vorn_spwRmapEncodeReadReplyHeader(command->CommandHeader, dst, dstSize,
                                           status, dataLength);
}

uint32_t
vorn_spwRmapEncodeRmwHeaderForPacket(const vorn_SpwRmapDecodedPacket *command,
                                     uint8_t *dst, uint32_t dstSize,
                                     uint8_t status, uint32_t dataLength) {
  return vorn_spwRmapEncodeReadReplyHeader(command->CommandHeader, dst, dstSize,
                                           status, dataLength);
}

uint32_t vorn_spwRmapEncodeWriteReplyHeaderForPacket(
    const vorn_SpwRmapDecodedPacket *command, uint8_t *dst, uint32_t dstSize,
    uint8_t status) {
  return vorn_spwRmapEncodeWriteReplyHeader(command->CommandHeader, dst,
                                            dstSize, status);
}
