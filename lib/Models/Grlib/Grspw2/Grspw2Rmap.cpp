//===- Grspw2Rmap.cpp - GRSPW2 RMAP target --------------------------------===//
//
// Commands addressed to the node are executed on target memory through
// memAccess and answered through the transmitter's reply queue; replies and
// commands for other nodes go to the DMA channels. Malformed packets are
// dropped unanswered. Reply data is zeroed before it is read, so a read of
// memory that does not answer never sends host bytes.
//
//===----------------------------------------------------------------------===//

#include "Grspw2.h"

#include "vorn/Buffer.h"
#include "vorn/Logging.h"
#include "vorn/SpwRmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {
namespace grlib {
namespace spw {
namespace {

// These codes go into the status field of replies. StatusTooMuchData is the one failure code with
// which a read-modify-write is still carried out.
enum : uint8_t {
  StatusSuccess = 0,
  StatusGeneralError = 1,
  StatusUnusedType = 2,
  StatusInvalidKey = 3,
  StatusInvalidDataCrc = 4,
  StatusTooMuchData = 6,
  StatusErrorEnd = 7,
  StatusVerifyOverrun = 9,
  StatusNotAuthorised = 10,
  StatusRmwLengthError = 11,
  StatusInvalidTarget = 12
};

/// Address a multiple of Length, or of 4 from 4 bytes on. A length of 0
/// counts as aligned.
bool aligned(uint32_t Address, uint32_t Length) {
  if (Length == 0)
    return true;
  // Length 2 needs an even address and length 8 only a multiple of 4. Length 3 divides by 3, so
  // 0x1002 (4098) passes.
  return Address % (Length < 4 ? Length : 4) == 0;
}

// Stricter than aligned from 5 bytes on, as the divisor is not capped at 4: length 8 needs a
// multiple of 8. The test for 0 avoids a division by zero.
bool multipleOf(uint32_t Address, uint32_t Length) {
  return Length == 0 || Address % Length == 0;
}

// Answers without data: 12 bytes for read and read-modify-write, 8 for write, plus the reply
// address. The queue takes its own copy, so the buffer is disposed of here.
void postHeaderOnly(Grspw2 &G, const vorn_SpwRmapDecodedPacket &D,
                    bool ReadType, uint8_t Status) {
  uint32_t size = (ReadType ? 12u : 8u) + D.CommandHeader.ReplyAddressLength;
  vorn_logDebugFunc(&G, "Memory allocated to reply : %d", int(size));
  vorn_Buff b = vorn_buffCreate(size);
  uint8_t *p = vorn_buffWritableData(&b);
  std::memset(p, 0, size);
  if (ReadType)
    vorn_spwRmapEncodeReadReplyHeaderForPacket(&D, p, size, Status, 0);
  else
    vorn_spwRmapEncodeWriteReplyHeaderForPacket(&D, p, size, Status);
  postRmapPacket(G, b);
  vorn_buffDispose(&b);
}

/// A read-type reply with status 0 carrying Length bytes: read from Address
/// when Old is null, else the bytes at Old.
void postDataReply(Grspw2 &G, const vorn_SpwRmapDecodedPacket &D,
                   uint32_t Address, uint32_t Length, const uint8_t *Old) {
  // The data follows the header and one CRC byte closes the packet. With a reply address of 4
  // bytes and 16 bytes of data, the header takes 16, the size is 33 and the CRC sits at index 32.
  uint32_t header = 12 + D.CommandHeader.ReplyAddressLength;
  uint32_t size = header + Length + 1;
  vorn_logDebugFunc(&G, "Memory allocated to reply : %d", int(size));
  vorn_Buff b = vorn_buffCreate(size);
  uint8_t *p = vorn_buffWritableData(&b);
  std::memset(p, 0, size);
  vorn_spwRmapEncodeReadReplyHeaderForPacket(&D, p, size, StatusSuccess,
                                             Length);
  // A read-modify-write passes Old because memory already holds the new value by now; reading it
  // again would return the wrong bytes.
  if (Old)
    std::memcpy(p + header, Old, Length);
  else if (Length)
    dma(G, false, Address, p + header, Length, 0);
  p[size - 1] = vorn_spwRmapCRC(p + header, Length);
  postRmapPacket(G, b);
  vorn_buffDispose(&b);
}

// The CRC is either computed over the data or taken from the error flag the packet carries.
// Callers that compute it must first make sure that Length bytes are present.
bool dataCrcWrong(const Grspw2 &G, const vorn_SpwPacket &P,
                  const uint8_t *Data, uint32_t Length, uint8_t Crc) {
  if (G.RealCrcCheck)
    return vorn_spwRmapCRC(Data, Length) != Crc;
  return P.Flags & voSPF_DataCrcError;
}

// The key is tested before the alignment, so a command that fails both reports the key. Alignment
// matters only when the address does not increment.
void readCommand(Grspw2 &G, const vorn_SpwRmapDecodedPacket &D, bool KeyOk) {
  uint32_t address = uint32_t(D.CommandHeader.Address);
  uint32_t length = D.CommandHeader.DataLength;
  vorn_logDebugFunc(&G, "RMAP command read from address 0x%x size %d", address,
                    int(length));
  if (!KeyOk)
    postHeaderOnly(G, D, true, StatusInvalidKey);
  else if ((D.CommandFlags & voRMAP_FlagIncrement) || aligned(address, length))
    postDataReply(G, D, address, length, nullptr);
  else
    postHeaderOnly(G, D, true, StatusNotAuthorised);
}

// A verified write passes all its checks before memory is touched. Whatever the outcome, an answer
// goes out only if the command asked for one.
void writeCommand(Grspw2 &G, const vorn_SpwPacket &P,
                  const vorn_SpwRmapDecodedPacket &D, bool KeyOk) {
  uint32_t address = uint32_t(D.CommandHeader.Address);
  uint32_t length = D.CommandHeader.DataLength;
  uint32_t available = D.WriteDataAvailable;
  uint8_t status = StatusSuccess;
  if (!KeyOk) {
    status = StatusInvalidKey;
  } else if (D.CommandFlags & voRMAP_FlagVerify) {
    // The available count includes the trailing CRC byte, so it must exceed the length: 4 declared
    // with 4 available is an early end. This test also keeps the CRC check from reading past the
    // data. The first failing test decides the code.
    if (length > 4)
      status = StatusVerifyOverrun;
    else if (available <= length)
      status = StatusErrorEnd;
    else if (dataCrcWrong(G, P, D.WriteData, length, D.WriteDataCRC))
      status = StatusInvalidDataCrc;
    else if (length == 3 || !multipleOf(address, length))
      status = StatusGeneralError;
  } else if (!(D.CommandFlags & voRMAP_FlagIncrement) &&
             !aligned(address, length)) {
    status = StatusNotAuthorised;
  }
  vorn_logDebugFunc(&G,
                    "RMAP command write: address 0x%x declared data size %d "
                    "available %d.",
                    address, int(length), int(available));
  if (status == StatusSuccess) {
    // The declared length keeps the CRC byte out of memory, and the available count limits a short
    // packet: 16 declared writes 16 bytes with 17 available, but 10 with 10.
    uint32_t n = std::min(length, available);
    if (n && D.WriteData) {
      std::vector<uint8_t> bytes(D.WriteData, D.WriteData + n);
      dma(G, true, address, bytes.data(), n, 0);
    }
  } else {
    vorn_logDebugFunc(&G, "RMAP command write failed with code %d",
                      int(status));
  }
  if (D.CommandFlags & voRMAP_FlagReply)
    postHeaderOnly(G, D, false, status);
}

// The declared length covers data and mask together, so the access itself is half of it: length 8
// changes 4 bytes.
void rmwCommand(Grspw2 &G, const vorn_SpwPacket &P,
                const vorn_SpwRmapDecodedPacket &D, bool KeyOk) {
  if (!(D.CommandFlags & voRMAP_FlagReply)) {
    vorn_logDebugFunc(&G,
                      "RMAP command rmw with no acknowledge (cmd field: 0x%x) "
                      "is not implemented by Grspw2.",
                      unsigned(D.CommandCode));
    return;
  }
  // Tested before the key, so a command without the increment flag reports an unused type even
  // when its key is wrong.
  if (!(D.CommandFlags & voRMAP_FlagIncrement)) {
    postHeaderOnly(G, D, true, StatusUnusedType);
    return;
  }
  uint32_t address = uint32_t(D.CommandHeader.Address);
  uint32_t length = D.CommandHeader.DataLength;
  uint32_t available = D.RmwDataAvailable;
  uint32_t n = length / 2;
  uint8_t status = StatusSuccess;
  // The order sets which code is reported. The length is checked first among the data tests, as
  // the later ones and the 4-byte buffers depend on it. Surplus data comes last because it does
  // not stop the operation.
  if (!KeyOk)
    status = StatusInvalidKey;
  else if (length != 0 && length != 2 && length != 4 && length != 8)
    status = StatusRmwLengthError;
  else if (available <= length)
    status = StatusErrorEnd;
  else if (dataCrcWrong(G, P, D.RmwData, length, D.RmwDataCRC))
    status = StatusInvalidDataCrc;
  else if (!multipleOf(address, length))
    status = StatusGeneralError;
  else if (available > length + 1)
    status = StatusTooMuchData;
  vorn_logDebugFunc(&G,
                    "RMAP command rmw: address 0x%x declared data size %d "
                    "available %d access %d.",
                    address, int(length), int(available), int(n));
  // Surplus data still changes memory, but the answer then carries the status and no old bytes.
  bool runs = status == StatusSuccess || status == StatusTooMuchData;
  if (!runs) {
    vorn_logDebugFunc(&G, "RMAP command rmw failed with code %d.", int(status));
    postHeaderOnly(G, D, true, status);
    return;
  }
  // The length checked above is 0, 2, 4 or 8: n is at most 4.
  uint8_t old[4] = {0, 0, 0, 0};
  uint8_t fresh[4] = {0, 0, 0, 0};
  if (n) {
    // The old bytes are needed twice: to merge the unmasked bits and to fill the reply.
    dma(G, false, address, old, n, 0);
    // Mask bits that are 1 take the new data, the others keep memory: old 0xF0, data 0x0A and mask
    // 0x0F give 0xFA.
    for (uint32_t i = 0; i < sizeof fresh; ++i)
      if (i < n)
        fresh[i] = uint8_t((D.RmwData[i] & D.RmwMask[i]) |
                           (old[i] & ~D.RmwMask[i]));
    dma(G, true, address, fresh, n, 0);
  }
  if (status == StatusSuccess && n)
    postDataReply(G, D, address, n, old);
  else
    postHeaderOnly(G, D, true, status);
}

} // namespace

void rmapTarget(Grspw2 &G, const vorn_SpwPacket &Packet) {
  vorn_SpwRmapDecodedPacket d;
  // Fields the decoder does not fill read as zero, including the header length logged for an
  // incomplete header.
  std::memset(&d, 0, sizeof d);
  int result = vorn_spwRmapDecodeBuffer(&Packet.Data, &d);
  if (result == voRMAP_InvalidPacketType) {
    vorn_logWarning(&G, "An invalid packet header has been received. Ignored.");
    return;
  }
  if (result != voRMAP_Decoded) {
    vorn_logWarning(&G,
                    "An incomplete header has been received. Expected length "
                    "%d got %d.",
                    int(d.HeaderLength), int(vorn_buffLen(&Packet.Data)));
    return;
  }
  // The last header byte is the CRC itself and is left out of the sum. This check precedes any use
  // of the decoded fields, since a damaged header could name a wrong command, address or reply
  // path.
  bool headerOk =
      G.RealCrcCheck
          ? vorn_spwRmapCRC(d.RawData, d.HeaderLength - 1) == d.HeaderCRC
          : !(Packet.Flags & voSPF_HeaderCrcError);
  if (!headerOk) {
    vorn_logDebugFunc(&G, "Header crc error. Packet will be ignored.");
    return;
  }
  switch (d.DecodedKind) {
  case voRMAP_ReadReply:
  case voRMAP_WriteReply:
  case voRMAP_RmwReply:
    storeToMatchingChannel(G, Packet.Data, Packet.PacketType);
    return;
  case voRMAP_ReadCommand:
  case voRMAP_WriteCommand:
  case voRMAP_RmwCommand:
    break;
  default:
    vorn_logWarning(&G, "An invalid packet header has been received. Ignored.");
    return;
  }
  // The packet goes to a DMA channel and, if a reply was requested, is also answered with
  // StatusInvalidTarget. Read and read-modify-write share the longer reply header.
  if (!addressMatches(d.CommandHeader.TargetAddress, G.NodeAddress)) {
    storeToMatchingChannel(G, Packet.Data, Packet.PacketType);
    if (d.CommandFlags & voRMAP_FlagReply)
      postHeaderOnly(G, d, d.DecodedKind != voRMAP_WriteCommand,
                     StatusInvalidTarget);
    return;
  }
  // Only the low byte of the key register counts. The result is passed on, not answered here,
  // because the commands differ in reply form and in what they test before the key.
  bool keyOk = d.CommandHeader.Key == (G.DestKey & 0xFFu);
  switch (d.DecodedKind) {
  case voRMAP_ReadCommand:
    readCommand(G, d, keyOk);
    break;
  case voRMAP_WriteCommand:
    writeCommand(G, Packet, d, keyOk);
    break;
  // The switch above let three kinds through, so this is the read-modify-write.
  default:
    rmwCommand(G, Packet, d, keyOk);
    break;
  }
}

} // namespace spw
} // namespace grlib
} // namespace vorn
