/*===- SpwRmap.h - Decoding and encoding of RMAP packets ----------*- C -*-===*\
|*                                                                            *|
|* Models of RMAP targets and initiators decode a SpaceWire packet that     *|
|* starts at its logical address byte into a vorn_SpwRmapDecodedPacket,      *|
|* build reply headers, and compute the RMAP CRC-8.                          *|
|*                                                                            *|
|* The decoded record points into the caller's bytes, which must outlive it. *|
|* The decoder checks only that the header is there: the CRCs, the protocol *|
|* identifier and the data length against the bytes present are the         *|
|* caller's to check. Fields a decoding does not reach keep their previous   *|
|* contents: read only what DecodedKind says is valid.                       *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SPWRMAP_H
#define VORN_SPWRMAP_H

#include "vorn/Buffer.h"
#include "vorn/Compiler.h"
#include "vorn/SpwPacket.h"

#include <stdint.h>

/* Results of the decoding functions. */
enum {
  voRMAP_Decoded = 0,
  voRMAP_TooShort = 1,       /* under 8 bytes, or under the header length */
  voRMAP_InvalidPacketType = 2
};

/* vorn_SpwRmapDecodedPacket::PacketType */
enum { voRMAP_Reply = 0, voRMAP_Command = 1, voRMAP_Invalid = 2 };

/* vorn_SpwRmapDecodedPacket::CommandType */
enum { voRMAP_Read = 0, voRMAP_Write = 1, voRMAP_ReadModifyWrite = 2 };

/* vorn_SpwRmapDecodedPacket::DecodedKind */
enum {
  voRMAP_ReadCommand = 1,
  voRMAP_WriteCommand = 2,
  voRMAP_RmwCommand = 3,
  voRMAP_ReadReply = 4,
  voRMAP_WriteReply = 5,
  voRMAP_RmwReply = 6
};

/* Bits of vorn_SpwRmapDecodedPacket::CommandFlags. */
enum {
  voRMAP_FlagWrite = 1u,
  voRMAP_FlagVerify = 2u,
  voRMAP_FlagReply = 4u,
  voRMAP_FlagIncrement = 8u
};

typedef struct vorn_SpwRmapDecodedCommandHeader {
  uint8_t TargetAddress;
  uint8_t ProtocolId;
  uint8_t Instruction;
  uint8_t Key;
  uint8_t ReplyAddress[12]; /* leading zero bytes removed */
  uint8_t ReplyAddressLength;
  uint8_t InitiatorAddress;
  uint16_t TransactionId;
  uint64_t Address; /* extended address in bits 39-32 */
  uint32_t DataLength;
} vorn_SpwRmapDecodedCommandHeader;

typedef struct vorn_SpwRmapDecodedPacket {
  uint32_t PacketLength;
  uint32_t PacketType;
  uint32_t CommandType;
  uint8_t CommandCode;  /* instruction bits 5-2 */
  uint8_t CommandFlags; /* bits 3-0 as above; bits 7-4 are left alone */
  const uint8_t *RawData;
  uint32_t HeaderLength; /* the header CRC included */
  uint32_t HeaderCRC;    /* the received byte */
  uint32_t DecodedKind;
  union {
    struct {
      vorn_SpwRmapDecodedCommandHeader CommandHeader;
      union {
        struct {
          const uint8_t *WriteData; /* null when nothing follows the header */
          uint32_t WriteDataAvailable;
          uint8_t WriteDataCRC;
        };
        struct {
          uint8_t RmwDataSize; /* DataLength / 2 */
          const uint8_t *RmwData;
          const uint8_t *RmwMask;
          uint32_t RmwDataAvailable;
          uint8_t RmwDataCRC;
        };
      };
    };
    struct {
      uint8_t ReplyInitiatorAddress;
      uint8_t ReplyProtocolId;
      uint8_t ReplyInstruction;
      uint8_t ReplyStatus;
      uint8_t ReplyTargetAddress;
      uint16_t ReplyTransactionId;
      uint32_t ReplyDataLength;
      const uint8_t *ReplyData;
      uint32_t ReplyDataAvailable;
      uint8_t ReplyDataCRC;
    };
  };
} vorn_SpwRmapDecodedPacket;

VORN_EXTERN_C_BEGIN

VORN_API int vorn_spwRmapDecodeBuffer(const vorn_Buff *Buffer,
                                      vorn_SpwRmapDecodedPacket *Out);
VORN_API int vorn_spwRmapDecodePacket(const vorn_SpwPacket *Packet,
                                      vorn_SpwRmapDecodedPacket *Out);

/* The length of the reply header that answers a decoded command; 0 for an
   unknown command type. */
VORN_API uint32_t
vorn_spwRmapHeaderReplySize(const vorn_SpwRmapDecodedPacket *Command);

/* CRC-8 of RMAP over Length bytes; 0 for none. */
VORN_API uint8_t vorn_spwRmapCRC(const uint8_t *Data, uint32_t Length);
/* The CRC after Byte when the CRC so far is Crc. */
VORN_API uint8_t vorn_spwRmapCRCNextCode(uint8_t Crc, uint8_t Byte);

VORN_EXTERN_C_END

#ifdef __cplusplus
/* Reply headers: each returns the bytes written, or 0 and writes nothing
   when DstSize is too small. The reply address is not covered by the
   header CRC; a read reply's data and data CRC are the caller's. */
VORN_API uint32_t vorn_spwRmapEncodeReadReplyHeader(
    const vorn_SpwRmapDecodedCommandHeader &Command, uint8_t *Dst,
    uint32_t DstSize, uint8_t Status, uint32_t DataLength);
VORN_API uint32_t vorn_spwRmapEncodeWriteReplyHeader(
    const vorn_SpwRmapDecodedCommandHeader &Command, uint8_t *Dst,
    uint32_t DstSize, uint8_t Status);
VORN_API uint32_t vorn_spwRmapEncodeReadReplyHeaderForPacket(
    const vorn_SpwRmapDecodedPacket *Command, uint8_t *Dst, uint32_t DstSize,
    uint8_t Status, uint32_t DataLength);
/* A read-modify-write reply header is a read reply header. */
VORN_API uint32_t vorn_spwRmapEncodeRmwHeaderForPacket(
    const vorn_SpwRmapDecodedPacket *Command, uint8_t *Dst, uint32_t DstSize,
    uint8_t Status, uint32_t DataLength);
VORN_API uint32_t vorn_spwRmapEncodeWriteReplyHeaderForPacket(
    const vorn_SpwRmapDecodedPacket *Command, uint8_t *Dst, uint32_t DstSize,
    uint8_t Status);
#endif

#endif
