//===- ArpResolver.cpp - Address resolution for one Ethernet endpoint -----===//
//
// The tables are two std::maps behind one mutex: the NAT bridge learns and
// answers on the simulation thread while its host thread resolves.
//
//===----------------------------------------------------------------------===//

#include "vorn/ArpResolver.h"

#include "Ethernet/EthFrameCheck.h"

#include "vorn/Buffer.h"

#include <iterator>
#include <map>
#include <mutex>
#include <string.h>

namespace {

constexpr uint16_t HardwareEthernet = 1;
constexpr uint16_t ProtocolIPv4 = 0x0800;
constexpr uint16_t EtherTypeArp = 0x0806;
constexpr uint16_t OperationRequest = 1;
constexpr uint16_t OperationReply = 2;
constexpr uint32_t FrameLength = 64;
constexpr uint32_t HeaderLength = 14;
constexpr uint64_t Broadcast = 0xFFFFFFFFFFFFull;

struct ArpTables {
  std::mutex Lock;
  std::map<uint32_t, uint64_t> MacOfIp;
  std::map<uint64_t, uint32_t> IpOfMac;
};

ArpTables &tables(vorn_ArpContext *Ctx) {
  return *static_cast<ArpTables *>(Ctx->Tables);
}

uint16_t swap16(uint16_t V) { return uint16_t((V >> 8) | (V << 8)); }

void putMac(uint8_t *Out, uint64_t Mac) {
  for (int i = 0; i < 6; ++i)
    Out[i] = uint8_t(Mac >> (40 - 8 * i));
}

uint64_t getMac(const uint8_t *In) {
  uint64_t mac = 0;
  for (int i = 0; i < 6; ++i)
    mac = (mac << 8) | In[i];
  return mac;
}

void putIp(uint8_t *Out, uint32_t Ip) {
  for (int i = 0; i < 4; ++i)
    Out[i] = uint8_t(Ip >> (24 - 8 * i));
}

uint32_t getIp(const uint8_t *In) {
  uint32_t ip = 0;
  for (int i = 0; i < 4; ++i)
    ip = (ip << 8) | In[i];
  return ip;
}

void fillCommon(vorn_ArpPacket *Out, uint16_t Operation) {
  memset(Out, 0, sizeof *Out);
  Out->HardwareType = HardwareEthernet;
  Out->ProtocolType = ProtocolIPv4;
  Out->HardwareLength = 6;
  Out->ProtocolLength = 4;
  Out->Operation = Operation;
}

/// A 64-byte frame carrying \p Packet (host order) to \p Destination.
vorn_Buff makeFrame(const vorn_ArpContext *Ctx, uint64_t Destination,
                    vorn_ArpPacket Packet) {
  vorn_arpSwapPacket(&Packet);
  vorn_Buff frame = vorn_buffCreate(FrameLength);
  uint8_t *bytes = vorn_buffWritableData(&frame);
  memset(bytes, 0, FrameLength);
  putMac(bytes, Destination);
  putMac(bytes + 6, Ctx->Mac);
  bytes[12] = uint8_t(EtherTypeArp >> 8);
  bytes[13] = uint8_t(EtherTypeArp);
  memcpy(bytes + HeaderLength, &Packet, sizeof Packet);
  vorn::bus::ethernet::writeFrameCheckSequence(bytes, FrameLength);
  return frame;
}

} // namespace

void vorn_arpInit(vorn_ArpContext *Ctx) { Ctx->Tables = new ArpTables; }

void vorn_arpReset(vorn_ArpContext *Ctx) {
  ArpTables &t = tables(Ctx);
  std::lock_guard<std::mutex> guard(t.Lock);
  t.MacOfIp.clear();
  t.IpOfMac.clear();
}

void vorn_arpDispose(vorn_ArpContext *Ctx) {
  delete static_cast<ArpTables *>(Ctx->Tables);
  Ctx->Tables = nullptr;
}

void vorn_arpAddResolution(vorn_ArpContext *Ctx, uint64_t Mac, uint32_t Ip) {
  ArpTables &t = tables(Ctx);
  std::lock_guard<std::mutex> guard(t.Lock);
  t.MacOfIp[Ip] = Mac;
  t.IpOfMac[Mac] = Ip;
}

int vorn_arpResolveMAC(vorn_ArpContext *Ctx, uint32_t Ip, uint64_t *Mac) {
  ArpTables &t = tables(Ctx);
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.MacOfIp.find(Ip);
  if (it == t.MacOfIp.end())
    return 0;
  *Mac = it->second;
  return 1;
}

int vorn_arpResolveIP(vorn_ArpContext *Ctx, uint64_t Mac, uint32_t *Ip) {
  ArpTables &t = tables(Ctx);
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.IpOfMac.find(Mac);
  if (it == t.IpOfMac.end())
    return 0;
  *Ip = it->second;
  return 1;
}

uint64_t vorn_arpGetIPResolutionCount(vorn_ArpContext *Ctx) {
  ArpTables &t = tables(Ctx);
  std::lock_guard<std::mutex> guard(t.Lock);
  return t.MacOfIp.size();
}

vorn_ArpResolution vorn_arpGetIPResolution(vorn_ArpContext *Ctx, int Index) {
  ArpTables &t = tables(Ctx);
  std::lock_guard<std::mutex> guard(t.Lock);
  vorn_ArpResolution r = {0, 0};
  if (Index < 0 || size_t(Index) >= t.MacOfIp.size())
    return r;
  auto it = std::next(t.MacOfIp.begin(), Index);
  r.Mac = it->second;
  r.Ip = it->first;
  return r;
}

void vorn_arpMakeRequestPacket(vorn_ArpPacket *Out, uint64_t SenderMac,
                               uint32_t SenderIp, uint32_t TargetIp) {
  fillCommon(Out, OperationRequest);
  putMac(Out->SenderHwAddr, SenderMac);
  putIp(Out->SenderProtAddr, SenderIp);
  putIp(Out->TargetProtAddr, TargetIp);
}

void vorn_arpMakeReplyPacket(vorn_ArpPacket *Out, const vorn_ArpPacket *Request,
                             uint64_t SenderMac, uint32_t SenderIp) {
  vorn_ArpPacket request = *Request;
  fillCommon(Out, OperationReply);
  putMac(Out->SenderHwAddr, SenderMac);
  putIp(Out->SenderProtAddr, SenderIp);
  memcpy(Out->TargetHwAddr, request.SenderHwAddr, 6);
  memcpy(Out->TargetProtAddr, request.SenderProtAddr, 4);
}

void vorn_arpSwapPacket(vorn_ArpPacket *Packet) {
  Packet->HardwareType = swap16(Packet->HardwareType);
  Packet->ProtocolType = swap16(Packet->ProtocolType);
  Packet->Operation = swap16(Packet->Operation);
}

uint64_t vorn_arpGetPacketSenderHwAddr(const vorn_ArpPacket *Packet) {
  return getMac(Packet->SenderHwAddr);
}

uint32_t vorn_arpGetPacketSenderProtAddr(const vorn_ArpPacket *Packet) {
  return getIp(Packet->SenderProtAddr);
}

uint64_t vorn_arpGetPacketTargetHwAddr(const vorn_ArpPacket *Packet) {
  return getMac(Packet->TargetHwAddr);
}

uint32_t vorn_arpGetPacketTargetProtAddr(const vorn_ArpPacket *Packet) {
  return getIp(Packet->TargetProtAddr);
}

vorn_Buff vorn_arpMakeRequest(vorn_ArpContext *Ctx, uint32_t TargetIp) {
  vorn_ArpPacket packet;
  vorn_arpMakeRequestPacket(&packet, Ctx->Mac, Ctx->Ip, TargetIp);
  return makeFrame(Ctx, Broadcast, packet);
}

vorn_Buff vorn_arpMakeReply(vorn_ArpContext *Ctx,
                            const vorn_ArpPacket *Request) {
  vorn_ArpPacket reply;
  vorn_arpMakeReplyPacket(&reply, Request, Ctx->Mac, Ctx->Ip);
  return makeFrame(Ctx, vorn_arpGetPacketSenderHwAddr(Request), reply);
}

int vorn_arpHandlePacket(vorn_ArpContext *Ctx, uint64_t Length,
                         const vorn_ArpPacket *Packet, vorn_Buff *Reply) {
  if (Length < sizeof(vorn_ArpPacket))
    return voARP_Invalid;
  // The packet lies inside a received frame: copy it out rather than rely
  // on its alignment.
  vorn_ArpPacket packet;
  memcpy(&packet, Packet, sizeof packet);
  const uint8_t *op = reinterpret_cast<const uint8_t *>(&packet.Operation);
  uint16_t operation = uint16_t(op[0] << 8 | op[1]);
  if (operation != OperationRequest && operation != OperationReply)
    return voARP_Invalid;
  vorn_arpAddResolution(Ctx, vorn_arpGetPacketSenderHwAddr(&packet),
                        vorn_arpGetPacketSenderProtAddr(&packet));
  if (operation == OperationReply)
    return voARP_Learnt;
  *Reply = vorn_arpMakeReply(Ctx, &packet);
  return voARP_Answered;
}
