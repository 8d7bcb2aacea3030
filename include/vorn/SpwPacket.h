/*===- SpwPacket.h - SpaceWire packet record and link states ------*- C -*-===*\
|*                                                                            *|
|* The message record that SpaceWire ports hand each other, and the states  *|
|* of the link between two ports. A packet's payload is a vorn_Buff that the *|
|* sender keeps; a receiver takes its own reference to keep the bytes.      *|
|* Senders clear the whole record before filling it.                         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SPWPACKET_H
#define VORN_SPWPACKET_H

#include "vorn/Propval.h"

#include <stdint.h>

typedef enum vorn_SpwPacketType {
  voSPT_Data = 1,           /* ended by a normal end of packet */
  voSPT_EarlyEndPacket = 2, /* ended by an error end of packet */
  voSPT_TimeCode = 3        /* Data holds the one time-code byte */
} vorn_SpwPacketType;

/* Bits of vorn_SpwPacket::Flags. */
enum {
  voSPF_HeaderCrcError = 1u,
  voSPF_DataCrcError = 2u
};

typedef struct vorn_SpwPacket {
  uint32_t PacketType; /* a vorn_SpwPacketType */
  vorn_Buff Data;      /* from the first address or cargo byte */
  uint8_t Flags;
} vorn_SpwPacket;

typedef VORN_CODES(vorn_SpwLinkState) {
  voSLS_ErrorReset = 0,
  voSLS_ErrorWait = 1,
  voSLS_Ready = 2,
  voSLS_Started = 3,
  voSLS_Connecting = 4,
  voSLS_Run = 5
} vorn_SpwLinkState;

#endif
