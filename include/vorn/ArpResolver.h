/*===- ArpResolver.h - Address resolution for one Ethernet endpoint -*- C -*-=*\
|*                                                                            *|
|* ARP for Ethernet and IPv4 (RFC 826). A vorn_ArpContext is one endpoint:   *|
|* its own MAC and IP, which the caller may change at any time, and the      *|
|* tables of learnt pairs, which only these functions touch. The tables are  *|
|* two ordered maps (IP to MAC, MAC to IP) without size limit or ageing; a   *|
|* new pair overwrites the value of an existing key in each map and leaves   *|
|* a stale entry of the opposite map in place. The tables carry their own    *|
|* lock, so the functions may be called from several threads at once.        *|
|*                                                                            *|
|* MAC addresses are u64 with the first wire byte in bits 47..40; IPv4       *|
|* addresses are u32 with the first dotted number in bits 31..24.            *|
|*                                                                            *|
|* The packet builders write the hardware type, protocol type and operation  *|
|* in host order; vorn_arpSwapPacket converts them before a packet goes into *|
|* a frame and after it comes out of one. Frames made here are 64 bytes:     *|
|* header, packet in network order, zero padding and the frame check         *|
|* sequence; the caller owns the returned buffer.                            *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_ARPRESOLVER_H
#define VORN_ARPRESOLVER_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

typedef struct vorn_ArpContext {
  uint64_t Mac;  /* this endpoint's MAC */
  uint32_t Ip;   /* this endpoint's IPv4 address */
  void *Tables;  /* created by vorn_arpInit, freed by vorn_arpDispose */
} vorn_ArpContext;

typedef struct vorn_ArpResolution {
  uint64_t Mac;
  uint32_t Ip;
} vorn_ArpResolution;

/* The 28-byte ARP packet as it follows the Ethernet header. */
typedef struct vorn_ArpPacket {
  uint16_t HardwareType;     /* 1 = Ethernet */
  uint16_t ProtocolType;     /* 0x0800 = IPv4 */
  uint8_t HardwareLength;    /* 6 */
  uint8_t ProtocolLength;    /* 4 */
  uint16_t Operation;        /* 1 request, 2 reply */
  uint8_t SenderHwAddr[6];   /* first byte most significant */
  uint8_t SenderProtAddr[4]; /* network order */
  uint8_t TargetHwAddr[6];
  uint8_t TargetProtAddr[4];
} vorn_ArpPacket;

enum {
  voARP_Invalid = 0,  /* vorn_arpHandlePacket: nothing done */
  voARP_Answered = 1, /* a request: the reply frame is in *Reply */
  voARP_Learnt = 2    /* a reply: its sender pair is in the tables */
};

VORN_API void vorn_arpInit(vorn_ArpContext *Ctx);
VORN_API void vorn_arpReset(vorn_ArpContext *Ctx);
VORN_API void vorn_arpDispose(vorn_ArpContext *Ctx);

VORN_API void vorn_arpAddResolution(vorn_ArpContext *Ctx, uint64_t Mac,
                                    uint32_t Ip);
/* 1 and *Mac written when Ip has an entry, else 0. */
VORN_API int vorn_arpResolveMAC(vorn_ArpContext *Ctx, uint32_t Ip,
                                uint64_t *Mac);
/* 1 and *Ip written when Mac has an entry, else 0. */
VORN_API int vorn_arpResolveIP(vorn_ArpContext *Ctx, uint64_t Mac,
                               uint32_t *Ip);
VORN_API uint64_t vorn_arpGetIPResolutionCount(vorn_ArpContext *Ctx);
/* The Index-th entry of the IP map in ascending IP order; Index must be
   below the count. */
VORN_API vorn_ArpResolution vorn_arpGetIPResolution(vorn_ArpContext *Ctx,
                                                    int Index);

VORN_API void vorn_arpMakeRequestPacket(vorn_ArpPacket *Out,
                                        uint64_t SenderMac, uint32_t SenderIp,
                                        uint32_t TargetIp);
VORN_API void vorn_arpMakeReplyPacket(vorn_ArpPacket *Out,
                                      const vorn_ArpPacket *Request,
                                      uint64_t SenderMac, uint32_t SenderIp);
VORN_API void vorn_arpSwapPacket(vorn_ArpPacket *Packet);

VORN_API uint64_t vorn_arpGetPacketSenderHwAddr(const vorn_ArpPacket *Packet);
VORN_API uint32_t vorn_arpGetPacketSenderProtAddr(const vorn_ArpPacket *Packet);
VORN_API uint64_t vorn_arpGetPacketTargetHwAddr(const vorn_ArpPacket *Packet);
VORN_API uint32_t vorn_arpGetPacketTargetProtAddr(const vorn_ArpPacket *Packet);

/* A broadcast request frame for TargetIp from the context's MAC and IP. */
VORN_API vorn_Buff vorn_arpMakeRequest(vorn_ArpContext *Ctx, uint32_t TargetIp);
/* The reply frame to Request (network order) from the context's MAC and IP. */
VORN_API vorn_Buff vorn_arpMakeReply(vorn_ArpContext *Ctx,
                                     const vorn_ArpPacket *Request);
/* Packet is in network order, Length bytes long (the frame's bytes after its
   Ethernet header). Returns one of the voARP_ results. */
VORN_API int vorn_arpHandlePacket(vorn_ArpContext *Ctx, uint64_t Length,
                                  const vorn_ArpPacket *Packet,
                                  vorn_Buff *Reply);

VORN_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(vorn_ArpPacket) == 28, "vorn_ArpPacket is 28 bytes");
#endif

#endif
