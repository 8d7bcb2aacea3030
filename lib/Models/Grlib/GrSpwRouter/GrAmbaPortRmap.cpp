//===- GrAmbaPortRmap.cpp - RMAP target of the router's AMBA ports --------===//
//
// Commands for the port's logical address read, write and read-modify-write
// simulated memory through the port's memory reference; replies are whole
// packets queued for the port's transmitter, which sends them before DMA
// traffic. Replies and commands for another address go to the DMA engine.
//
// A reply reports success whatever the memory did; a failed read carries
// zero bytes in place of the data. A zero-length command counts as aligned.
// Without a memory reference the target touches no memory.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Buffer.h"
#include "vorn/Logging.h"
#include "vorn/SpwRmap.h"

#include <cstring>
#include <vector>

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// These values go unchanged to the reply encoders. Any code but StatusOk means that memory was
// left alone, with one exception: handleRmw reports StatusTooMuchData for an access it has carried
// out.
enum : uint8_t {
  StatusOk = 0,
  StatusGeneralError = 1,
  StatusUnusedCommand = 2,
  StatusInvalidKey = 3,
  StatusInvalidDataCrc = 4,
  StatusTooMuchData = 6,
  StatusEarlyEop = 7,
  StatusVerifyOverrun = 9,
  StatusNotAuthorised = 10,
  StatusRmwLengthError = 11,
  StatusInvalidTarget = 12
};

bool hasFlag(const vorn_SpwRmapDecodedPacket &D, unsigned Flag) {
  return (D.CommandFlags & Flag) != 0;
}

/// Address a multiple of Length, a zero length counting as aligned.
bool multipleOf(uint32_t Address, uint32_t Length) {
  // The zero test has to come first, because a remainder by zero is undefined.
  return Length == 0 || Address % Length == 0;
}

/// The alignment of a non-incrementing access: a multiple of the length
/// below 4 bytes, else of 4.
bool alignedFixed(uint32_t Address, uint32_t Length) {
  // A length of 2 at 0x1002 passes, while a length of 8 there is refused because 0x1002 % 4 is 2.
  // From 4 bytes up the length itself need not be a multiple of 4.
  return Length < 4 ? multipleOf(Address, Length) : Address % 4 == 0;
}

/// Reads Length bytes at Address into Dst, zero when the read fails or no
/// memory is connected.
void readMemory(GrSpwRouter *R, GrAmbaPort *P, uint32_t Address, uint8_t *Dst,
                uint32_t Length) {
  if (!Length)
    return;
  // The whole range is cleared on failure, so bytes that a failing access may already have stored
  // do not reach the reply.
  if (!ambaPortAccess(R, P, false, Address, Dst, Length, 0))
    std::memset(Dst, 0, Length);
}

// Wraps the finished packet in a property value and appends it before the transmitter is started,
// so that the transmitter finds it in the list. The callers neither use nor release Reply
// afterwards.
void queueReply(GrSpwRouter *R, GrAmbaPort *P, vorn_Buff Reply) {
  vorn_Propval v;
  std::memset(&v, 0, sizeof v);
  v.Typ = voTY_Buffer;
  v.Buffer = Reply;
  vorn_listAppend(&P->RmapReplies, v);
  ambaPortStartTransmission(R, P, 0);
}

/// A reply carrying Length bytes (read from memory, or Data when given)
/// and their CRC; with Length 0 a header-only reply.
void sendReadReply(GrSpwRouter *R, GrAmbaPort *P,
                   const vorn_SpwRmapDecodedPacket &D, uint8_t Status,
                   uint32_t Length, const uint8_t *Data) {
  uint32_t header = vorn_spwRmapHeaderReplySize(&D);
  // The extra byte holds the data CRC and exists only with data: Length 4 adds 5 bytes to the
  // header, Length 0 adds none.
  uint32_t size = header + Length + (Length ? 1 : 0);
  vorn_logDebugFunc(R, "AmbaPort: Memory allocated to reply : %d", int(size));
  vorn_Buff reply = vorn_buffCreate(size);
  uint8_t *bytes = vorn_buffWritableData(&reply);
  std::memset(bytes, 0, size);
  vorn_spwRmapEncodeReadReplyHeaderForPacket(&D, bytes, size, Status, Length);
  if (Length) {
    // handleRmw has to pass the bytes it saved, since memory already holds the new value by the
    // time it replies. handleRead passes null, and memory is then read straight into the packet.
    if (Data)
      std::memcpy(bytes + header, Data, Length);
    else
      readMemory(R, P, uint32_t(D.CommandHeader.Address), bytes + header,
                 Length);
    // This CRC covers the data bytes only, so it can be computed only once they are in place.
    bytes[header + Length] = vorn_spwRmapCRC(bytes + header, Length);
  }
  queueReply(R, P, reply);
}

// A write reply has no data part, so its size is that of the header whatever the status.
void sendWriteReply(GrSpwRouter *R, GrAmbaPort *P,
                    const vorn_SpwRmapDecodedPacket &D, uint8_t Status) {
  uint32_t size = vorn_spwRmapHeaderReplySize(&D);
  vorn_logDebugFunc(R, "AmbaPort: Memory allocated to reply : %d", int(size));
  vorn_Buff reply = vorn_buffCreate(size);
  uint8_t *bytes = vorn_buffWritableData(&reply);
  std::memset(bytes, 0, size);
  vorn_spwRmapEncodeWriteReplyHeaderForPacket(&D, bytes, size, Status);
  queueReply(R, P, reply);
}

// With RealCrcCheck set the CRC is recomputed and compared with the received byte; otherwise the
// error flag delivered with the packet decides and Data is not read. Callers must first make sure
// that the received CRC byte exists.
bool dataCrcBad(GrAmbaPort *P, const uint8_t *Data, uint32_t Length,
                uint8_t Received, uint8_t CrcFlags) {
  if (P->RealCrcCheck)
    return vorn_spwRmapCRC(Data, Length) != Received;
  return (CrcFlags & voSPF_DataCrcError) != 0;
}

void handleRead(GrSpwRouter *R, GrAmbaPort *P,
                const vorn_SpwRmapDecodedPacket &D) {
  const vorn_SpwRmapDecodedCommandHeader &h = D.CommandHeader;
  uint32_t a = uint32_t(h.Address), len = h.DataLength;
  vorn_logDebugFunc(R, "AmbaPort: RMAP command read from address 0x%x size %d",
                    a, int(len));
  // Only the low 8 bits of DestKey take part in the comparison. The key is tested before the
  // alignment, so a command wrong in both gets StatusInvalidKey.
  if (h.Key != (P->DestKey & 0xFFu)) {
    sendReadReply(R, P, D, StatusInvalidKey, 0, nullptr);
    return;
  }
  if (!hasFlag(D, voRMAP_FlagIncrement) && !alignedFixed(a, len)) {
    sendReadReply(R, P, D, StatusNotAuthorised, 0, nullptr);
    return;
  }
  // The status is fixed before sendReadReply reads the memory, which is why a failing read cannot
  // change it.
  sendReadReply(R, P, D, StatusOk, len, nullptr);
}

// Works out a status first and touches memory only if it is still StatusOk. A verified write must
// pass the length, CRC and alignment tests; an unverified one is checked for its key and, when not
// incrementing, its alignment.
void handleWrite(GrSpwRouter *R, GrAmbaPort *P,
                 const vorn_SpwRmapDecodedPacket &D, uint8_t CrcFlags) {
  const vorn_SpwRmapDecodedCommandHeader &h = D.CommandHeader;
  uint32_t a = uint32_t(h.Address), len = h.DataLength;
  // A null data pointer counts as no bytes, which keeps the later code from dereferencing it.
  uint32_t present = D.WriteData ? D.WriteDataAvailable : 0;
  uint8_t status = StatusOk;
  if (h.Key != (P->DestKey & 0xFFu)) {
    status = StatusInvalidKey;
  } else if (hasFlag(D, voRMAP_FlagVerify)) {
    // The order of these tests matters. Having more than len bytes present proves that
    // WriteData[len], the CRC byte, can be read: a length of 4 needs at least 5 bytes.
    if (len > 4)
      status = StatusVerifyOverrun;
    else if (present <= len)
      status = StatusEarlyEop;
    else if (dataCrcBad(P, D.WriteData, len, D.WriteData[len], CrcFlags))
      status = StatusInvalidDataCrc;
    else if (len == 3 || !multipleOf(a, len))
      status = StatusGeneralError;
  } else if (!hasFlag(D, voRMAP_FlagIncrement) && !alignedFixed(a, len)) {
    status = StatusNotAuthorised;
  }
  vorn_logDebugFunc(R,
                    "AmbaPort: RMAP command write: address 0x%x declared data "
                    "size %d available %d.",
                    a, int(len), int(present));
  if (status == StatusOk) {
    // The smaller count limits the write to what was received and keeps the CRC byte out of
    // memory. With len 16, 10 bytes present write 10, and 17 present write 16.
    uint32_t n = len < present ? len : present;
    if (n)
      ambaPortAccess(R, P, true, a, const_cast<uint8_t *>(D.WriteData), n, 0);
  } else {
    vorn_logDebugFunc(R, "AmbaPort: RMAP command write failed with code %d",
                      int(status));
  }
  // Without the reply flag a refused write leaves no trace but the debug message.
  if (hasFlag(D, voRMAP_FlagReply))
    sendWriteReply(R, P, D, status);
}

// Saves the old memory bytes, merges in the new ones under the mask, writes the result back and
// replies with the old bytes. Commands without the reply flag are dropped before anything else is
// tested.
void handleRmw(GrSpwRouter *R, GrAmbaPort *P,
               const vorn_SpwRmapDecodedPacket &D, uint8_t CrcFlags) {
  const vorn_SpwRmapDecodedCommandHeader &h = D.CommandHeader;
  uint32_t a = uint32_t(h.Address), len = h.DataLength;
  // The declared length counts data and mask together, so a length of 8 accesses 4 bytes of
  // memory.
  uint32_t half = len / 2;
  uint32_t present = D.RmwData ? D.RmwDataAvailable : 0;
  if (!hasFlag(D, voRMAP_FlagReply)) {
    vorn_logDebugFunc(R,
                      "AmbaPort: RMAP command rmw with no acknowledge (cmd "
                      "field: 0x%x) is not implemented by Grspw2.",
                      unsigned(D.CommandCode));
    return;
  }
  if (!hasFlag(D, voRMAP_FlagIncrement)) {
    sendReadReply(R, P, D, StatusUnusedCommand, 0, nullptr);
    return;
  }
  uint8_t status = StatusOk;
  if (h.Key != (P->DestKey & 0xFFu))
    status = StatusInvalidKey;
  else if (len != 0 && len != 2 && len != 4 && len != 8)
    status = StatusRmwLengthError;
  else if (present <= len)
    status = StatusEarlyEop;
  else if (dataCrcBad(P, D.RmwData, len, D.RmwData[len], CrcFlags))
    status = StatusInvalidDataCrc;
  else if (!multipleOf(a, len))
    status = StatusGeneralError;
  // Surplus bytes do not stop the access. With len 4, 5 bytes present are exact; with 6 the memory
  // is still updated, but the reply carries StatusTooMuchData and no data. carriedOut must
  // therefore be taken before the status changes.
  bool carriedOut = status == StatusOk;
  if (carriedOut && present > len + 1)
    status = StatusTooMuchData;
  vorn_logDebugFunc(R,
                    "AmbaPort: RMAP command rmw: address 0x%x declared data "
                    "size %d available %d access %d.",
                    a, int(len), int(present), int(half));
  if (!carriedOut) {
    vorn_logDebugFunc(R, "AmbaPort: RMAP command rmw failed with code %d.",
                      int(status));
    sendReadReply(R, P, D, status, 0, nullptr);
    return;
  }
  std::vector<uint8_t> old(half, 0), updated(half, 0);
  if (half) {
    readMemory(R, P, a, old.data(), half);
    // Mask bits that are set take the new data, the others keep the old value. Data 0x0F, mask
    // 0x3C and old 0xF0 give 0x0C | 0xC0 = 0xCC.
    for (uint32_t i = 0; i < half; ++i)
      updated[i] = uint8_t((D.RmwData[i] & D.RmwMask[i]) |
                           (old[i] & ~D.RmwMask[i]));
    ambaPortAccess(R, P, true, a, updated.data(), half, 0);
  }
  if (status == StatusOk && half)
    sendReadReply(R, P, D, StatusOk, half, old.data());
  else
    sendReadReply(R, P, D, status, 0, nullptr);
}

} // namespace

bool ambaPortRmapOutgoingQueueEmpty(GrSpwRouter *, GrAmbaPort *P) {
  return vorn_listGetHead(&P->RmapReplies) == nullptr;
}

// Decodes the packet, checks its header CRC, then sorts it: non-commands go to the DMA channels,
// commands for this port's address are executed here. Nothing is stored or answered for a packet
// that fails decoding or the header check.
void ambaPortRmapPacketHandle(GrSpwRouter *R, GrAmbaPort *P,
                              const vorn_Buff *Packet, uint32_t Type,
                              uint8_t CrcFlags) {
  vorn_SpwRmapDecodedPacket d;
  // Cleared beforehand because the too-short path logs HeaderLength even though decoding did not
  // complete.
  std::memset(&d, 0, sizeof d);
  int result = vorn_spwRmapDecodeBuffer(Packet, &d);
  if (result == voRMAP_InvalidPacketType) {
    vorn_logWarning(R, "AmbaPort: An invalid packet header has been received. "
                       "Ignored.");
    return;
  }
  if (result == voRMAP_TooShort) {
    vorn_logWarning(R, "AmbaPort: An incomplete header has been received. "
                       "Expected length %d got %d.",
                    int(d.HeaderLength), int(vorn_buffLen(Packet)));
    return;
  }
  if (result != voRMAP_Decoded)
    return;
  // The last header byte is the CRC itself, so it is left out of the sum. The test for a zero
  // length must come first, or HeaderLength - 1 would not be a valid length.
  bool headerBad =
      P->RealCrcCheck
          ? d.HeaderLength == 0 ||
                vorn_spwRmapCRC(d.RawData, d.HeaderLength - 1) !=
                    uint8_t(d.HeaderCRC)
          : (CrcFlags & voSPF_HeaderCrcError) != 0;
  if (headerBad) {
    vorn_logDebugFunc(R, "AmbaPort: Header crc error. Packet will be ignored.");
    return;
  }
  switch (d.DecodedKind) {
  case voRMAP_ReadCommand:
  case voRMAP_WriteCommand:
  case voRMAP_RmwCommand:
    break;
  default:
    ambaPortStorePackeToMatchingChan(R, P, Packet, Type);
    return;
  }
  // A command for another address is offered to the DMA channels and, if it asks for a reply, is
  // also answered with StatusInvalidTarget. Read and read-modify-write commands share the read
  // reply format.
  if (!ambaPortAddrMatchDefault(R, P, d.CommandHeader.TargetAddress)) {
    ambaPortStorePackeToMatchingChan(R, P, Packet, Type);
    if (hasFlag(d, voRMAP_FlagReply)) {
      if (d.DecodedKind == voRMAP_WriteCommand)
        sendWriteReply(R, P, d, StatusInvalidTarget);
      else
        sendReadReply(R, P, d, StatusInvalidTarget, 0, nullptr);
    }
    return;
  }
  // handleRead gets no CRC flags, as a read command brings no data to check.
  if (d.DecodedKind == voRMAP_ReadCommand)
    handleRead(R, P, d);
  else if (d.DecodedKind == voRMAP_WriteCommand)
    handleWrite(R, P, d, CrcFlags);
  else
    handleRmw(R, P, d, CrcFlags);
}

} // namespace spw
} // namespace grlib
} // namespace vorn
