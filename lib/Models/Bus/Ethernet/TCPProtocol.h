//===- TCPProtocol.h - IPv4/TCP frame builders and one TCP endpoint -*- C++ -*-//
//
// A minimal IPv4/TCP stack for the NAT bridge: builders of Ethernet frames
// carrying IPv4 and TCP, the Internet checksums, dotted-address conversion,
// and tcp::Connection, one endpoint on the simulated network whose outgoing
// frames wait in a queue for the owner to put on the link and whose
// incoming payload goes to a host socket.
//
// Frames built here carry no VLAN tag: Ethernet header at byte 0, IPv4
// header (20 bytes) at 14, TCP header (20 bytes) at 34, payload at 54, zero
// padding up to 60 bytes, then the frame check sequence. Readers of
// received frames skip an IEEE 802.1Q tag.
//
// The stack does no retransmission, reordering or window management and
// sends no options; its initial sequence number is always 1.
//
// Threads: the owner's host threads call connect and send, the simulation
// thread calls handleFrame and takes frames. One recursive lock per
// connection is held for every push, take and sequence update, and across
// the frames-available callback, which may take the frame straight back.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_BUS_ETHERNET_TCPPROTOCOL_H
#define VORN_BUS_ETHERNET_TCPPROTOCOL_H

#include "vorn/EthernetIface.h"

#include <deque>
#include <functional>
#include <mutex>
#include <stdint.h>

namespace vorn {

/// The pseudo-header the TCP and UDP checksums cover; values in host order.
struct TCPPseudoHeader {
  uint32_t Source;
  uint32_t Destination;
  uint8_t Zero;
  uint8_t Protocol;
  uint16_t Length; ///< segment or datagram length
};
using UDPPseudoHeader = TCPPseudoHeader;

/// Recomputes the frame check sequence of \p Frame in place.
void updateEthernetChecksum(vorn_EthFrame *Frame);

namespace ip {

constexpr uint16_t EtherType = 0x0800;
constexpr uint16_t VlanEtherType = 0x8100;
constexpr uint8_t ProtocolICMP = 1;
constexpr uint8_t ProtocolTCP = 6;
constexpr uint8_t ProtocolUDP = 17;

/// Offset of the IPv4 header in a received frame: 14, or 18 behind a VLAN
/// tag.
uint32_t headerOffset(const uint8_t *Frame);

/// Fills \p Frame's Data with a new zeroed buffer holding the Ethernet and
/// IPv4 headers for an IP payload of \p PayloadLength bytes; the payload
/// and the frame check sequence are left to the caller.
void makeFrame(vorn_EthFrame *Frame, uint64_t DestinationMac,
               uint64_t SourceMac, uint32_t DestinationIp, uint32_t SourceIp,
               uint64_t PayloadLength);
/// As makeFrame, with \p Payload copied after the IPv4 header and the frame
/// check sequence set.
void makeFrameWithData(vorn_EthFrame *Frame, uint64_t DestinationMac,
                       uint64_t SourceMac, uint32_t DestinationIp,
                       uint32_t SourceIp, uint64_t PayloadLength,
                       const uint8_t *Payload);

/// The IPv4 header checksum; the checksum word at byte 10 is skipped.
uint16_t checksum(uint64_t HeaderLength, const uint8_t *Header);
/// True when the header's words, checksum included, sum to 0xFFFF.
bool verify(uint64_t HeaderLength, const uint8_t *Header);

/// Up to four dotted decimal fields; 0 when the text cannot be read.
uint32_t parseAddr(const char *Text);
/// The dotted form, in a per-thread buffer valid until the next call.
const char *addrToStr(uint32_t Addr);

} // namespace ip

namespace tcp {

constexpr uint8_t FIN = 0x01;
constexpr uint8_t SYN = 0x02;
constexpr uint8_t RST = 0x04;
constexpr uint8_t PSH = 0x08;
constexpr uint8_t ACK = 0x10;

/// The TCP checksum; the checksum word at segment byte 16 is skipped.
uint16_t checksum(const TCPPseudoHeader *Pseudo, uint64_t Length,
                  const uint8_t *Segment);
/// True when the sum with the checksum word included folds to 0xFFFF.
bool verify(const TCPPseudoHeader *Pseudo, uint64_t Length,
            const uint8_t *Segment);
/// Recomputes the TCP checksum of a frame built here, then its frame
/// check sequence.
void updateTCPChecksum(vorn_EthFrame *Frame);

class Connection {
public:
  enum State : uint32_t {
    Listen = 0,
    SynSent = 1,
    SynReceived = 2,
    Established = 3,
    FinWait1 = 4,
    FinWait2 = 5,
    CloseWait = 6,
    Closing = 7,
    LastAck = 8,
    TimeWait = 9,
    Closed = 10
  };
  using FramesAvailable = std::function<void(Connection &)>;

  Connection() = default;
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  /// Releases the queued frames; the socket stays open.
  ~Connection();

  void connect();
  void listen();
  void close();
  /// Host data to the peer: one data segment in Established.
  void send(uint64_t Length, const uint8_t *Data);
  void handleFrame(vorn_EthFrame *Frame);

  void pushFrame(vorn_Buff Frame);
  /// The head of the queue, or a record naming no block when it is empty.
  vorn_Buff takeFirstFrame();
  void setTCPWindow(uint16_t Window);
  void closeSocket();

  void timeoutSynSentState();
  void timeoutTimeWaitState();
  void timeoutSynReceivedState();

  vorn_EthFrame makeSyn(uint64_t Length, const uint8_t *Data);
  vorn_EthFrame makeSynAck(uint64_t Length, const uint8_t *Data);
  vorn_EthFrame makeAck(uint64_t Length, const uint8_t *Data);
  vorn_EthFrame makeData(uint64_t Length, const uint8_t *Data);
  vorn_EthFrame makeFin(uint64_t Length, const uint8_t *Data);
  vorn_EthFrame makeRst(uint64_t Length, const uint8_t *Data);

  /// True when a received frame for this connection's addresses belongs
  /// to it: while its host socket is open, and after the host side closed
  /// while its own FIN is still being answered.
  bool acceptsFrames() const;
  /// True when the host socket should be read: the connection is
  /// Established or CloseWait and the socket is open.
  bool wantsHostData() const;

  uint32_t state = Closed;
  uint64_t remoteMAC = 0;
  uint32_t remoteIP = 0;
  uint64_t localMAC = 0;
  uint32_t localIP = 0;
  uint16_t remotePort = 0;
  uint16_t localPort = 0;
  uint32_t ackSent = 0;
  uint32_t lastSeqSent = 0;
  uint32_t nextSeq = 0;
  int32_t lastPayloadLength = 0;
  uint32_t lastAckReceived = 0;
  uint32_t lastSeqReceived = 0;
  uint16_t window = 10000;
  /// Guards the queue and every sequence field; recursive because the
  /// callback runs with it held and may take the frame it was told of.
  mutable std::recursive_mutex frameMutex;
  std::deque<vorn_Buff> frames;
  int socket = -1;
  void *owner = nullptr;
  FramesAvailable framesAvailable;

private:
  vorn_EthFrame makeSegment(uint32_t Seq, uint32_t Ack, uint8_t Flags,
                            uint16_t Window, uint64_t Length,
                            const uint8_t *Data);
  void handleEstablished(const uint8_t *Bytes, uint32_t Tcp, uint8_t Flags,
                         int32_t PayloadLength);
  void push(vorn_EthFrame Frame) { pushFrame(Frame.Data); }
};

} // namespace tcp

namespace udp {

/// The UDP checksum; the checksum word at datagram byte 6 is skipped.
uint16_t checksum(const UDPPseudoHeader *Pseudo, uint64_t Length,
                  const uint8_t *Datagram);
/// True when the checksum field is 0, else as tcp::verify.
bool verify(const UDPPseudoHeader *Pseudo, uint64_t Length,
            const uint8_t *Datagram);

} // namespace udp

} // namespace vorn

#endif
