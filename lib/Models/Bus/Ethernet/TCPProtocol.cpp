//===- TCPProtocol.cpp - IPv4/TCP frame builders and one TCP endpoint -----===//
//
// Sequence numbers: SYN and SYN-ACK carry 1, every later segment carries
// next seq. Acknowledgements count the peer's last segment past its
// sequence number: its payload length, or 1 for a SYN or FIN without
// payload; a FIN after payload counts one more.
//
// Received frames come from the guest: every header read is bounded by the
// frame's length, and a frame too short for its headers is ignored.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/TCPProtocol.h"

#include "Ethernet/EthFrameCheck.h"
#include "vorn/Support/Checksums.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorn;

namespace {

constexpr uint32_t EthHeader = 14;
constexpr uint32_t IpHeader = 20;
constexpr uint32_t TcpHeader = 20;
constexpr uint32_t MinFrame = 64;
constexpr uint32_t FcsLength = 4;

uint16_t get16(const uint8_t *P) { return uint16_t(P[0] << 8 | P[1]); }
uint32_t get32(const uint8_t *P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 |
         P[3];
}
void put16(uint8_t *P, uint16_t V) {
  P[0] = uint8_t(V >> 8);
  P[1] = uint8_t(V);
}
void put32(uint8_t *P, uint32_t V) {
  put16(P, uint16_t(V >> 16));
  put16(P + 2, uint16_t(V));
}
void putMac(uint8_t *P, uint64_t Mac) {
  for (int i = 0; i < 6; ++i)
    P[i] = uint8_t(Mac >> (40 - 8 * i));
}

uint32_t sumPseudo(const TCPPseudoHeader *P) {
  return (P->Source >> 16) + (P->Source & 0xFFFF) + (P->Destination >> 16) +
         (P->Destination & 0xFFFF) + P->Protocol + P->Length;
}

} // namespace

void vorn::updateEthernetChecksum(vorn_EthFrame *Frame) {
  uint32_t len = vorn_buffLen(&Frame->Data);
  bus::ethernet::writeFrameCheckSequence(vorn_buffWritableData(&Frame->Data),
                                         len);
}

//===----------------------------------------------------------------------===//
// IPv4
//===----------------------------------------------------------------------===//

uint32_t ip::headerOffset(const uint8_t *Frame) {
  return get16(Frame + 12) == VlanEtherType ? EthHeader + 4 : EthHeader;
}

void ip::makeFrame(vorn_EthFrame *Frame, uint64_t DestinationMac,
                   uint64_t SourceMac, uint32_t DestinationIp,
                   uint32_t SourceIp, uint64_t PayloadLength) {
  uint64_t size = PayloadLength + IpHeader >= 46
                      ? PayloadLength + EthHeader + IpHeader + FcsLength
                      : MinFrame;
  Frame->Data = vorn_buffCreate(uint32_t(size));
  uint8_t *b = vorn_buffWritableData(&Frame->Data);
  memset(b, 0, size);
  putMac(b, DestinationMac);
  putMac(b + 6, SourceMac);
  put16(b + 12, EtherType);
  uint8_t *h = b + EthHeader;
  h[0] = 0x45;
  put16(h + 2, uint16_t(PayloadLength + IpHeader));
  h[8] = 32;
  h[9] = ProtocolTCP;
  put32(h + 12, SourceIp);
  put32(h + 16, DestinationIp);
  put16(h + 10, checksum(IpHeader, h));
}

void ip::makeFrameWithData(vorn_EthFrame *Frame, uint64_t DestinationMac,
                           uint64_t SourceMac, uint32_t DestinationIp,
                           uint32_t SourceIp, uint64_t PayloadLength,
                           const uint8_t *Payload) {
  makeFrame(Frame, DestinationMac, SourceMac, DestinationIp, SourceIp,
            PayloadLength);
  uint8_t *b = vorn_buffWritableData(&Frame->Data);
  if (PayloadLength)
    memcpy(b + EthHeader + IpHeader, Payload, PayloadLength);
  updateEthernetChecksum(Frame);
}

uint16_t ip::checksum(uint64_t HeaderLength, const uint8_t *Header) {
  return checksumWithout(0, Header, HeaderLength, 10);
}

bool ip::verify(uint64_t Length, const uint8_t *Header) {
  return foldChecksum(addChecksumWords(0, Header, Length)) == 0xFFFF;
}

uint32_t ip::parseAddr(const char *Text) {
  uint32_t addr = 0;
  const char *p = Text;
  if (!*p)
    return 0;
  for (int k = 0; k < 4; ++k) {
    char *end;
    unsigned long field = strtoul(p, &end, 10);
    if (*end != '.' && *end != '\0')
      return 0;
    addr |= uint32_t(field << (24 - 8 * k));
    if (*end == '\0')
      break;
    p = end + 1;
  }
  return addr;
}

const char *ip::addrToStr(uint32_t Addr) {
  thread_local char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", Addr >> 24, (Addr >> 16) & 0xFF,
           (Addr >> 8) & 0xFF, Addr & 0xFF);
  return text;
}

//===----------------------------------------------------------------------===//
// Checksums
//===----------------------------------------------------------------------===//

uint16_t tcp::checksum(const TCPPseudoHeader *Pseudo, uint64_t Length,
                       const uint8_t *Segment) {
  return checksumWithout(sumPseudo(Pseudo), Segment, Length, 16);
}

bool tcp::verify(const TCPPseudoHeader *Pseudo, uint64_t Length,
                 const uint8_t *Segment) {
  return foldChecksum(addChecksumWords(sumPseudo(Pseudo), Segment, Length)) ==
         0xFFFF;
}

uint16_t udp::checksum(const UDPPseudoHeader *Pseudo, uint64_t Length,
                       const uint8_t *Datagram) {
  return checksumWithout(sumPseudo(Pseudo), Datagram, Length, 6);
}

bool udp::verify(const UDPPseudoHeader *Pseudo, uint64_t Length,
                 const uint8_t *Datagram) {
  if (Length >= 8 && get16(Datagram + 6) == 0)
    return true;
  return foldChecksum(addChecksumWords(sumPseudo(Pseudo), Datagram, Length)) ==
         0xFFFF;
}

void tcp::updateTCPChecksum(vorn_EthFrame *Frame) {
  uint32_t len = vorn_buffLen(&Frame->Data);
  uint8_t *b = vorn_buffWritableData(&Frame->Data);
  uint32_t at = ip::headerOffset(b);
  const uint8_t *h = b + at;
  TCPPseudoHeader pseudo;
  pseudo.Source = get32(h + 12);
  pseudo.Destination = get32(h + 16);
  pseudo.Zero = 0;
  pseudo.Protocol = ip::ProtocolTCP;
  pseudo.Length = uint16_t(get16(h + 2) - IpHeader);
  uint8_t *segment = b + at + IpHeader;
  if (at + IpHeader + pseudo.Length + FcsLength <= len)
    put16(segment + 16, checksum(&pseudo, pseudo.Length, segment));
  updateEthernetChecksum(Frame);
}

//===----------------------------------------------------------------------===//
// Connection
//===----------------------------------------------------------------------===//

using tcp::Connection;

Connection::~Connection() {
  for (vorn_Buff &b : frames)
    vorn_buffDispose(&b);
}

vorn_EthFrame Connection::makeSegment(uint32_t Seq, uint32_t Ack,
                                      uint8_t Flags, uint16_t Window,
                                      uint64_t Length, const uint8_t *Data) {
  vorn_EthFrame f;
  memset(&f, 0, sizeof f);
  ip::makeFrame(&f, remoteMAC, localMAC, remoteIP, localIP,
                TcpHeader + Length);
  uint8_t *t = vorn_buffWritableData(&f.Data) + EthHeader + IpHeader;
  put16(t, localPort);
  put16(t + 2, remotePort);
  put32(t + 4, Seq);
  put32(t + 8, Ack);
  t[12] = 5 << 4;
  t[13] = Flags;
  put16(t + 14, Window);
  if (Length)
    memcpy(t + TcpHeader, Data, Length);
  updateTCPChecksum(&f);
  return f;
}

vorn_EthFrame Connection::makeSyn(uint64_t, const uint8_t *) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  lastSeqSent = 1;
  nextSeq = 2;
  return makeSegment(1, 0, SYN, window, 0, nullptr);
}

vorn_EthFrame Connection::makeSynAck(uint64_t, const uint8_t *) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  ackSent = lastSeqReceived + 1;
  lastSeqSent = 1;
  nextSeq = 1;
  return makeSegment(1, ackSent, SYN, window, 0, nullptr);
}

vorn_EthFrame Connection::makeAck(uint64_t Length, const uint8_t *Data) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  ackSent = uint32_t(lastPayloadLength ? lastPayloadLength : 1) +
            lastSeqReceived;
  lastSeqSent = nextSeq;
  nextSeq += uint32_t(Length);
  return makeSegment(lastSeqSent, ackSent, ACK, window, Length, Data);
}

// A peer in Established drops a segment without ACK, so data carries ACK
// and PSH with the acknowledgement last sent.
vorn_EthFrame Connection::makeData(uint64_t Length, const uint8_t *Data) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  lastSeqSent = nextSeq;
  nextSeq += uint32_t(Length);
  return makeSegment(lastSeqSent, ackSent, ACK | PSH, window, Length, Data);
}

vorn_EthFrame Connection::makeFin(uint64_t, const uint8_t *) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  lastSeqSent = nextSeq;
  nextSeq += 1;
  return makeSegment(lastSeqSent, 0, FIN, 0, 0, nullptr);
}

vorn_EthFrame Connection::makeRst(uint64_t, const uint8_t *) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  lastSeqSent = nextSeq;
  nextSeq += 1;
  return makeSegment(lastSeqSent, 0, RST, 0, 0, nullptr);
}

void Connection::pushFrame(vorn_Buff Frame) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  frames.push_back(Frame);
  if (framesAvailable)
    framesAvailable(*this);
}

vorn_Buff Connection::takeFirstFrame() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  vorn_Buff head = {0, 0, 0};
  if (!frames.empty()) {
    head = frames.front();
    frames.pop_front();
  }
  return head;
}

void Connection::setTCPWindow(uint16_t Window) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  window = Window;
}

void Connection::closeSocket() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  if (socket >= 0)
    ::close(socket);
  socket = -1;
}

bool Connection::acceptsFrames() const {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  if (socket >= 0)
    return true;
  return state == FinWait1 || state == FinWait2 || state == Closing;
}

bool Connection::wantsHostData() const {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  return socket >= 0 && (state == Established || state == CloseWait);
}

void Connection::connect() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  if (state != Closed) {
    fprintf(stderr, "connect in state not supporting it %u\n", state);
    return;
  }
  vorn_EthFrame syn = makeSyn(0, nullptr);
  state = SynSent;
  push(syn);
}

void Connection::listen() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  if (state != Closed) {
    fprintf(stderr, "listen in state not handling close %u\n", state);
    return;
  }
  state = Listen;
}

void Connection::close() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  switch (state) {
  case SynSent:
    state = Closed;
    closeSocket();
    return;
  case SynReceived:
  case Established: {
    vorn_EthFrame fin = makeFin(0, nullptr);
    state = FinWait1;
    push(fin);
    return;
  }
  case CloseWait: {
    vorn_EthFrame fin = makeFin(0, nullptr);
    state = LastAck;
    push(fin);
    return;
  }
  default:
    fprintf(stderr, "close in state not handling close %u\n", state);
  }
}

void Connection::send(uint64_t Length, const uint8_t *Data) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  if (state == Established) {
    push(makeData(Length, Data));
  } else if (state == Listen) {
    vorn_EthFrame syn = makeSyn(0, nullptr);
    state = SynSent;
    push(syn);
  }
}

void Connection::timeoutSynSentState() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  state = Closed;
  closeSocket();
}

void Connection::timeoutTimeWaitState() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  state = Closed;
  closeSocket();
}

void Connection::timeoutSynReceivedState() {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  vorn_EthFrame rst = makeRst(0, nullptr);
  state = Closed;
  push(rst);
  closeSocket();
}

void Connection::handleEstablished(const uint8_t *Bytes, uint32_t Tcp,
                                   uint8_t Flags, int32_t PayloadLength) {
  lastPayloadLength = PayloadLength;
  if (Flags & ACK)
    lastAckReceived = get32(Bytes + Tcp + 8);
  if (PayloadLength != 0 && socket >= 0) {
    uint32_t payload = Tcp + (Bytes[Tcp + 12] >> 4) * 4;
    ssize_t written = ::send(socket, Bytes + payload, size_t(PayloadLength),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)written;
  }
  if (Flags & FIN) {
    // One acknowledgement covers the payload and the FIN after it.
    lastPayloadLength = PayloadLength + 1;
    push(makeAck(0, nullptr));
    state = CloseWait;
    // The peer sends no more: the host client reads end of file.
    if (socket >= 0)
      shutdown(socket, SHUT_WR);
  } else if (PayloadLength != 0) {
    push(makeAck(0, nullptr));
  }
}

void Connection::handleFrame(vorn_EthFrame *Frame) {
  std::lock_guard<std::recursive_mutex> guard(frameMutex);
  const uint8_t *b = vorn_buffReadableData(&Frame->Data);
  uint32_t len = vorn_buffLen(&Frame->Data);
  if (len < EthHeader + 4)
    return;
  uint32_t at = ip::headerOffset(b);
  if (len < at + IpHeader)
    return;
  uint32_t ipLength = (b[at] & 0x0F) * 4u;
  uint32_t tcpAt = at + ipLength;
  if (ipLength < IpHeader || len < tcpAt + TcpHeader)
    return;
  uint32_t tcpLength = (b[tcpAt + 12] >> 4) * 4u;
  int32_t payloadLength =
      int32_t(get16(b + at + 2)) - int32_t(ipLength) - int32_t(tcpLength);
  if (tcpLength < TcpHeader || payloadLength < 0 ||
      tcpAt + tcpLength + uint32_t(payloadLength) > len)
    return;
  uint8_t flags = b[tcpAt + 13];
  lastSeqReceived = get32(b + tcpAt + 4);
  uint32_t ack = get32(b + tcpAt + 8);

  switch (state) {
  case Listen:
    if (flags & SYN) {
      push(makeSynAck(0, nullptr));
      state = SynReceived;
    }
    return;
  case SynSent:
    if ((flags & SYN) && (flags & ACK)) {
      lastAckReceived = ack;
      if (lastSeqReceived <= ackSent) {
        fprintf(stderr, "received SEQ <= sent ACK\n");
        return;
      }
      push(makeAck(0, nullptr));
      state = Established;
    } else if (flags & SYN) {
      push(makeSynAck(0, nullptr));
      state = SynReceived;
    }
    return;
  case SynReceived:
    if (flags & ACK) {
      lastAckReceived = ack;
      state = Established;
    } else if (flags & RST) {
      state = Listen;
    }
    return;
  case Established:
    handleEstablished(b, tcpAt, flags, payloadLength);
    return;
  case FinWait1:
    // The acknowledgement of the peer's FIN counts that segment alone, not
    // the payload of an earlier one.
    lastPayloadLength = payloadLength;
    if ((flags & ACK) && (flags & FIN)) {
      lastAckReceived = ack;
      push(makeAck(0, nullptr));
      state = TimeWait;
    } else if (flags & ACK) {
      lastAckReceived = ack;
      state = FinWait2;
    } else if (flags & FIN) {
      push(makeAck(0, nullptr));
      state = Closing;
    }
    break;
  case FinWait2:
    lastPayloadLength = payloadLength;
    if (flags & FIN) {
      push(makeAck(0, nullptr));
      state = TimeWait;
    }
    break;
  case CloseWait:
    fprintf(stderr, "received frame in closed wait state, ignoring\n");
    return;
  case Closing:
    if (flags & ACK)
      state = TimeWait;
    break;
  case LastAck:
    if (flags & ACK) {
      closeSocket();
      state = Closed;
    }
    return;
  case TimeWait:
    fprintf(stderr, "received frame in time wait state, ignoring\n");
    return;
  default:
    return;
  }
}
