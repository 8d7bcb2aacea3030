//===- NATBridge.cpp - Host TCP ports forwarded into the simulated network ===//
//
// Host side: the server thread polls the listening sockets (once a second)
// and accepts a client only when the internal address has an ARP entry;
// the data thread polls the clients (every 100 ms) and hands what they
// send to their connections. A client at end of file, or whose socket
// fails, is closed and its connection sends FIN.
//
// Simulation side: frames from the link are handled on the simulation
// thread under the connection-list lock. Frames the connections queue are
// paced onto the link one per config.frameDelay by the "tcpframe" event.
// Host threads may not post events, so once start-nat has started them the
// event stays posted, one frame delay ahead, and takes what they queue.
// ARP frames leave through the "arp" event, one per post.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/NATBridge.h"

#include "BusRegistration.h"
#include "Ethernet/MacText.h"

#include "vorn/CmdError.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {
namespace bus {
namespace ethernet {
namespace {

// Starting address of a new bridge. create() puts it in both Mac and Arp.Mac, and set-mac later
// replaces the two together.
constexpr uint64_t DefaultMac = 0x112233445566ull;
constexpr uint32_t ArpFlags = 0x400;
// Upper bound on one recv() in readHostClient. A client that sent 3000 bytes is therefore drained
// over three poll rounds, since the socket stays readable until it is empty.
constexpr size_t HostReadSize = 1448;
// Also bounds how long the server thread can sit in poll() before it looks at the stop flag, and
// so how long dispose() may wait to join it.
constexpr int ServerWaitMs = 1000;
constexpr int DataWaitMs = 100;
/// Pause before a client whose target is still unresolved is tried again.
constexpr int UnresolvedRetryMs = 100;

// Byte offset of a bridge member. The property system uses it to reach the field inside an object
// it knows only by address, so the type tag passed beside it must match the field's width.
#define FIELD(Name) VORN_OFFSETOF(NATBridge, Name)

// The cast is valid because create() hands out &b->Super and the bridge is recovered from that
// same address. Super must therefore stay the first member of NATBridge.
NATBridge *self(void *Obj) { return static_cast<NATBridge *>(Obj); }

/// Set on the bridge's host threads: they must not post events directly.
thread_local bool OnHostThread = false;

// Declared ahead of its definition because connected() passes the table's address to the link,
// while the table itself needs connected().
extern PHYIface BridgePhyIface;

// The send slot is tested too, so a link object whose interface leaves it null counts as not
// connected.
bool linkConnected(const NATBridge &B) {
  return B.EthernetLink.Obj && B.EthernetLink.Iface &&
         B.EthernetLink.Iface->send;
}

// Wraps a buffer in a frame and passes it to the link. The buffer still belongs to the caller,
// which disposes it afterwards; without a link the frame is silently dropped.
void sendToLink(NATBridge &B, vorn_Buff Data, uint32_t Flags) {
  vorn_EthFrame frame;
  // Clears the fields not set below, so that the link does not read stack contents.
  memset(&frame, 0, sizeof frame);
  frame.Flags = Flags;
  frame.Data = Data;
  if (linkConnected(B))
    B.EthernetLink.Iface->send(B.EthernetLink.Obj, &frame);
}

// Returns the object's time source, or null when none is set. The error is logged once per bridge,
// since the pacing code would otherwise repeat it for frame after frame.
vorn_TimeSource *timeSource(NATBridge &B) {
  if (!B.Super.TimeSource && !B.State->missingTimeSourceLogged) {
    B.State->missingTimeSourceLogged = true;
    vorn_logError(&B, "NAT bridge has no time source: frames are not sent");
  }
  return B.Super.TimeSource;
}

//===----------------------------------------------------------------------===//
// Frame pacing and the two events
//===----------------------------------------------------------------------===//

void startPacing(NATBridge &B) {
  // Does nothing when the event is already posted, so callers may ask freely and still get one
  // frame per delay rather than several overlapping events.
  vorn_TimeSource *ts = timeSource(B);
  if (!ts || vorn_eventIsScheduled(B.TcpFrameEvent))
    return;
  // The delay is read afresh at every post, so a change of config.frameDelay takes effect with the
  // next posting and does not move one already pending.
  vorn_eventPostNanos(ts, B.TcpFrameEvent, int64_t(B.FrameDelay), voSE_Cpu);
}

// Callback of a connection that has queued a frame: moves one frame from the connection to the
// shared pacing queue, which then owns the buffer. It can run with connectionsLock held, so code
// that holds frameQueueLock must not go on to take connectionsLock.
void framesAvailable(NATBridge &B, tcp::Connection &C) {
  vorn_Buff frame = C.takeFirstFrame();
  if (!frame.data0)
    return;
  // Whether the queue was empty decides who posts the event. If frames were already waiting, an
  // earlier call or the event itself has seen to the posting.
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> guard(B.State->frameQueueLock);
    wasEmpty = B.State->frameQueue.empty();
    B.State->frameQueue.push_back(frame);
  }
  // A host thread may not post: the running pacing event finds the frame.
  if (wasEmpty && !OnHostThread)
    startPacing(B);
}

/// Sends the head of the frame queue. Once the host threads run, the event
/// stays posted one frame delay ahead, so that it takes what they queue.
void tcpFrameEvent(vorn_Event *Ev) {
  NATBridge &b = *self(Ev->Obj);
  vorn_Buff frame = {0, 0, 0};
  {
    std::lock_guard<std::mutex> guard(b.State->frameQueueLock);
    if (!b.State->frameQueue.empty()) {
      frame = b.State->frameQueue.front();
      b.State->frameQueue.pop_front();
    }
    // Decided while the lock is held, so a frame pushed earlier is counted here and a later one
    // finds the queue empty and leads to its own post. Before start-nat, three queued frames give
    // three runs: the first two post again, the third leaves the queue empty and pacing stops.
    if (!b.State->frameQueue.empty() || b.State->started)
      startPacing(b);
  }
  if (!frame.data0)
    return;
  // Sent after the lock is released, so a link that reacts at once and makes a connection queue
  // another frame does not block on frameQueueLock.
  sendToLink(b, frame, 0);
  vorn_buffDispose(&frame);
}

void dumpFrame(const vorn_Buff &Data) {
  const uint8_t *bytes = vorn_buffReadableData(&Data);
  uint32_t len = vorn_buffLen(&Data);
  for (uint32_t i = 0; i < len; ++i) {
    const char *separator = " ";
    if (i != 0 && i % 16 == 0)
      separator = "\n";
    else if (i != 0 && i % 8 == 0)
      separator = "  ";
    vorn_printf("%.2x%s", bytes[i], separator);
  }
  vorn_printf("\n");
}

void arpEvent(vorn_Event *Ev) {
  NATBridge &b = *self(Ev->Obj);
  vorn_logTrace(&b, "ARP event");
  vorn_Buff frame;
  {
    // The lock covers the removal alone. Were it held during sendToLink, a link that delivered an
    // ARP request straight back into receive() would reach queueArpFrame and wait for the same
    // lock.
    std::lock_guard<std::mutex> guard(b.State->arpQueueLock);
    if (b.State->outgoingARP.empty())
      return;
    frame = b.State->outgoingARP.front();
    b.State->outgoingARP.pop_front();
  }
  if (b.State->arpDumps)
    dumpFrame(frame);
  sendToLink(b, frame, ArpFlags);
  vorn_buffDispose(&frame);
}

// Takes ownership of the buffer; arpEvent disposes it after sending, or dispose() if it is still
// queued then. The frame is stored before the event is posted so that the event finds it. Without
// a time source it stays in the queue.
void queueArpFrame(NATBridge &B, vorn_Buff Frame) {
  {
    std::lock_guard<std::mutex> guard(B.State->arpQueueLock);
    B.State->outgoingARP.push_back(Frame);
  }
  if (vorn_TimeSource *ts = timeSource(B))
    vorn_eventPostImmediate(ts, B.ArpEvent, voSE_Machine);
}

//===----------------------------------------------------------------------===//
// Receive path
//===----------------------------------------------------------------------===//

uint16_t get16(const uint8_t *P) { return uint16_t(P[0] << 8 | P[1]); }
// Reads a big-endian value byte by byte, so neither alignment nor host byte order matters: C0 A8
// 00 01 gives 0xC0A80001. The first half is widened to unsigned before the shift to keep it out of
// the sign bit.
uint32_t get32(const uint8_t *P) {
  return uint32_t(get16(P)) << 16 | get16(P + 2);
}

// Finds the connection a TCP frame belongs to by its two addresses and two ports, and lets that
// connection handle it. A frame that matches none is dropped without an answer. The caller has
// already checked that 20 bytes of IP header are present.
void receiveTcp(NATBridge &B, vorn_EthFrame *Frame, const uint8_t *Bytes,
                uint32_t Len, uint32_t IpAt) {
  // The low four bits of the first IP byte count 32-bit words. For 0x45 that is 5 * 4 = 20 bytes,
  // so in an untagged frame the TCP header starts at 14 + 20 = 34.
  uint32_t tcpAt = IpAt + (Bytes[IpAt] & 0x0F) * 4u;
  // Covers the two port numbers, which are the TCP bytes read in this function.
  if (tcpAt + 4 > Len)
    return;
  uint32_t source = get32(Bytes + IpAt + 12);
  uint32_t destination = get32(Bytes + IpAt + 16);
  uint16_t sourcePort = get16(Bytes + tcpAt);
  uint16_t destinationPort = get16(Bytes + tcpAt + 2);
  // Held through handleFrame as well, so the data thread cannot read from or close the same
  // connection in the middle of a frame.
  std::lock_guard<std::mutex> guard(B.State->connectionsLock);
  for (auto &c : B.State->connections) {
    // The frame comes from the simulated target, so its source is the connection's remote side and
    // its destination is the local side, the bridge's own address.
    if (c->acceptsFrames() && c->remotePort == sourcePort &&
        c->localPort == destinationPort && c->remoteIP == source &&
        c->localIP == destination) {
      c->handleFrame(Frame);
      return;
    }
  }
}

// Entry point for frames arriving from the link. It checks the length before each read, skips a
// VLAN tag, then hands TCP to the connections and ARP to the ARP state; everything else is logged
// or ignored. The result is 0 even for dropped frames.
int receive(void *Obj, vorn_EthFrame *Frame) {
  NATBridge &b = *self(Obj);
  const uint8_t *bytes = vorn_buffReadableData(&Frame->Data);
  uint32_t len = vorn_buffLen(&Frame->Data);
  if (len < 14)
    return 0;
  uint32_t header = 14;
  uint16_t type = get16(bytes + 12);
  if (type == ip::VlanEtherType) {
    if (len < 18)
      return 0;
    // A tag puts four bytes in front of the real type, which moves from offset 12 to 16 and the
    // payload from 14 to 18. One tag is skipped; a second one would end up in the unknown-protocol
    // branch.
    header = 18;
    type = get16(bytes + 16);
  }
  if (type == ip::EtherType) {
    vorn_logTrace(&b, "Handling IPv4 frame");
    // Twenty bytes are the shortest IPv4 header. They cover the protocol byte at offset 9 and the
    // addresses at 12 to 19 that receiveTcp reads.
    if (len < header + 20)
      return 0;
    switch (bytes[header + 9]) {
    case ip::ProtocolICMP:
      vorn_logInfo(&b, "Received ICMP packet, not yet supported");
      break;
    case ip::ProtocolUDP:
      vorn_logInfo(&b, "Received UDP packet, not yet supported");
      break;
    case ip::ProtocolTCP:
      receiveTcp(b, Frame, bytes, len, header);
      break;
    default:
      break;
    }
  } else if (type == 0x0806) {
    // The length passed on leaves out the header and four trailing bytes: a 64-byte untagged frame
    // gives 64 - 14 - 4 = 46. A frame too short for both gives 0 instead of wrapping the unsigned
    // subtraction.
    vorn_logTrace(&b, "Handling ARP frame");
    // The bytes between the header and the frame check sequence.
    uint64_t length = len >= header + 4 ? len - header - 4 : 0;
    // Filled in when the packet is answered; the buffer then passes to the ARP queue, and the
    // reply leaves in a later event rather than from inside this call.
    vorn_Buff reply = {0, 0, 0};
    int result = vorn_arpHandlePacket(
        &b.Arp, length,
        reinterpret_cast<const vorn_ArpPacket *>(bytes + header), &reply);
    if (result == voARP_Invalid)
      vorn_logTargetError(&b, "ARP message is invalid, dropping frame");
    else if (result == voARP_Answered)
      queueArpFrame(b, reply);
  } else {
    vorn_logInfo(&b, "Dropping unknown protocol with ETH type = %.4x", type);
  }
  return 0;
}

//===----------------------------------------------------------------------===//
// PHYIface and StreamIface
//===----------------------------------------------------------------------===//

void connected(void *Obj, vorn_EthernetIfaceRef Link) {
  // Remembers the link and registers the bridge's current address with it, so that frames for that
  // address are routed here. addMAC is optional in the link's interface.
  NATBridge &b = *self(Obj);
  b.EthernetLink = Link;
  if (Link.Obj && Link.Iface && Link.Iface->addMAC)
    Link.Iface->addMAC(Link.Obj, {&b.Super, &BridgePhyIface}, b.Mac);
}
void disconnected(void *, vorn_EthernetIfaceRef) {}
void up(void *) {}
void down(void *) {}
// Forwards a frame from another object to the link unchanged and at once, bypassing the pacing
// queue.
int phySend(void *Obj, vorn_EthFrame *Frame) {
  NATBridge &b = *self(Obj);
  if (linkConnected(b))
    b.EthernetLink.Iface->send(b.EthernetLink.Obj, Frame);
  return 0;
}
// Agrees to whatever capabilities the other side offers.
uint32_t autoNegotiate(void *, uint32_t Capabilities) { return Capabilities; }
void autoNegotiateDone(void *, uint32_t) {}

// The initialisers are positional, so their order must follow the member order of PHYIface.
PHYIface BridgePhyIface = {connected,    disconnected, up,
                           down,         phySend,      receive,
                           autoNegotiate, autoNegotiateDone};

// Shape of the stream interface registered below. Its three functions are filled with one that
// does nothing, so callers can invoke any of them without a null test.
struct StreamIface {
  void (*streamConnected)(void *Obj);
  void (*streamDisconnected)(void *Obj);
  void (*streamReceive)(void *Obj);
};
void streamNothing(void *) {}
StreamIface BridgeStreamIface = {streamNothing, streamNothing, streamNothing};

//===----------------------------------------------------------------------===//
// Host threads
//===----------------------------------------------------------------------===//

bool makeNonBlocking(int Fd) {
  // The present flags are read first and kept, since F_SETFL replaces the whole set.
  int flags = fcntl(Fd, F_GETFL);
  return flags >= 0 && fcntl(Fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

/// Opens the listening sockets; false (logged) on the first failure.
bool openListeningSockets(NATBridge &B, std::vector<pollfd> &Listening) {
  NATState &s = *B.State;
  Listening.clear();
  // Listening gets one entry per mapping in the same order, and a failure ends the function, so
  // there are no gaps. serverThread relies on this when it uses one index for both lists.
  for (PortMap &map : s.portMaps) {
    unsigned port = map.externalPort;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
      vorn_logError(&B, "Could not create socket for external port %u", port);
      return false;
    }
    int one = 1;
    // Lets the port be bound again soon after an earlier run, while old connections on it are
    // still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Stored before the set-up can fail, so that disposal closes it.
    map.listeningSocket = fd;
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(map.externalPort);
    // Loopback unless start-nat was given all-interfaces, so by default clients on other machines
    // cannot reach the forwarded ports.
    addr.sin_addr.s_addr = htonl(s.allInterfaces ? INADDR_ANY : INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      vorn_logError(&B, "Could not bind socket for external port %u", port);
      return false;
    }
    if (::listen(fd, 1) != 0) {
      vorn_logError(&B, "Could not listen to socket for external port %u",
                    port);
      return false;
    }
    // A client may vanish between poll() and accept(). On a blocking socket accept() would then
    // wait, with portMapsLock held and the stop flag unseen.
    if (!makeNonBlocking(fd)) {
      vorn_logError(&B, "Could not make socket for %u non-blocking", port);
      return false;
    }
    Listening.push_back({fd, POLLIN, 0});
  }
  return true;
}

/// Accepts the waiting client of \p Map; false when its target is not
/// resolved yet.
bool serveListeningSocket(NATBridge &B, PortMap &Map) {
  // The target's address is looked up before accept(). Until it is known the client stays in the
  // listen backlog, not disconnected, and the next rounds try again.
  uint64_t mac;
  if (!vorn_arpResolveMAC(&B.Arp, Map.internalAddr, &mac)) {
    vorn_logError(&B, "Cannot resolve MAC address for %s with ARP",
                  ip::addrToStr(Map.internalAddr));
    return false;
  }
  vorn_logInfo(&B,
               "Resolved MAC address %.2x:%.2x:%.2x:%.2x:%.2x:%.2x for %s "
               "with ARP",
               unsigned(mac >> 40) & 0xFF, unsigned(mac >> 32) & 0xFF,
               unsigned(mac >> 24) & 0xFF, unsigned(mac >> 16) & 0xFF,
               unsigned(mac >> 8) & 0xFF, unsigned(mac) & 0xFF,
               ip::addrToStr(Map.internalAddr));
  sockaddr_in client;
  socklen_t clientLength = sizeof client;
  int fd = accept(Map.listeningSocket, reinterpret_cast<sockaddr *>(&client),
                  &clientLength);
  if (fd < 0) {
    // These three errors mean there is no client to take just now, so they are not logged. True is
    // returned because the return value speaks of resolution alone.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      vorn_logError(&B, "Accept for %u failed", unsigned(Map.externalPort));
    return true;
  }
  if (!makeNonBlocking(fd))
    vorn_logError(&B, "Could not make socket connection for %u non-blocking",
                  unsigned(Map.externalPort));
  // The local side is the bridge's address with the client's own port. A host client on port 50123
  // mapped to internal port 80 appears to the target as Ip:50123 talking to port 80, and
  // receiveTcp matches the answers on the same values in reverse. Addresses and window are set
  // here, so later set-ip, set-mac or windowSize changes leave this connection as it is.
  auto c = std::make_unique<tcp::Connection>();
  c->remoteIP = Map.internalAddr;
  c->remoteMAC = mac;
  c->remotePort = Map.internalPort;
  c->localMAC = B.Mac;
  c->localIP = B.Ip;
  c->localPort = ntohs(client.sin_port);
  c->socket = fd;
  c->setTCPWindow(B.WindowSize);
  c->owner = &B;
  // Installed before connect(), whose first frame needs a way to the pacing queue. The lambda
  // keeps a reference to the bridge, so the connection must not outlive it.
  c->framesAvailable = [&B](tcp::Connection &C) { framesAvailable(B, C); };
  // Taken before the move below, which leaves c empty.
  tcp::Connection *connection = c.get();
  {
    // Listing and connecting happen under one lock, so the simulation thread cannot look for the
    // connection before it is listed and started.
    std::lock_guard<std::mutex> guard(B.State->connectionsLock);
    B.State->connections.push_back(std::move(c));
    connection->connect();
  }
  return true;
}

void sleepUnlessStopped(NATState &S, int Ms) {
  // Sleeps in steps of 10 ms, so a 100 ms pause is ten steps and a stop request is noticed after
  // about one of them.
  for (int waited = 0; waited < Ms && !S.stop; waited += 10)
    usleep(10000);
}

// Opens the listening sockets once, then waits for clients until stop is set. If a socket cannot
// be opened the thread ends, and dispose() closes those already stored in the mappings.
void serverThread(NATBridge *B) {
  OnHostThread = true;
  NATState &s = *B->State;
  std::vector<pollfd> listening;
  {
    // Mappings must be in place by now: one added after the sockets are opened gets no listening
    // socket.
    std::lock_guard<std::mutex> guard(s.portMapsLock);
    if (!openListeningSockets(*B, listening))
      return;
  }
  while (!s.stop) {
    int ready = poll(listening.data(), nfds_t(listening.size()), ServerWaitMs);
    if (s.stop)
      break;
    if (ready < 0) {
      if (errno != EINTR)
        vorn_logError(B, "Select failed in NAT connection thread");
      continue;
    }
    if (ready == 0)
      continue;
    bool unresolved = false;
    {
      // Taken again because add-nat may append to the mappings meanwhile. Appending leaves the
      // existing indices alone, so entry i still belongs to mapping i. The lock is not held during
      // poll(), so add-nat and pmap need not wait out the timeout.
      std::lock_guard<std::mutex> guard(s.portMapsLock);
      for (size_t i = 0; i < listening.size(); ++i)
        if (listening[i].revents & POLLIN)
          unresolved |= !serveListeningSocket(*B, s.portMaps[i]);
    }
    // A waiting client stays readable: do not spin on it.
    if (unresolved)
      sleepUnlessStopped(s, UnresolvedRetryMs);
  }
}

/// Cuts \p Data before the first CR LF.
size_t cutAtCrlf(const uint8_t *Data, size_t Length) {
  // Written as i + 1 < Length so that the pair stays inside the data and a length of 0 does not
  // wrap. For "ls" followed by CR LF the length 4 becomes 2. A CR as the very last byte has no
  // partner in this read and is kept.
  for (size_t i = 0; i + 1 < Length; ++i)
    if (Data[i] == '\r' && Data[i + 1] == '\n')
      return i;
  return Length;
}

// Reads one chunk from a host client and passes it to the simulated connection. dataThread calls
// it with connectionsLock held, so nothing here may take that lock again.
void readHostClient(NATBridge &B, tcp::Connection &C) {
  uint8_t data[HostReadSize];
  ssize_t got = recv(C.socket, data, sizeof data, 0);
  // Readiness can be out of date by the time of the read; these errors leave the client open for
  // the next round.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return;
  if (got <= 0) {
    if (got < 0)
      vorn_logError(&B, "Receive error from port %u", unsigned(C.localPort));
    else
      vorn_logInfo(&B, "Empty data received from port %u",
                   unsigned(C.localPort));
    // The client is gone: stop reading it and close the simulated side.
    std::lock_guard<std::recursive_mutex> guard(C.frameMutex);
    // The host socket goes first so that it is no longer read; close() then ends the simulated
    // side. Frames this produces are queued from a host thread and wait for the running pacing
    // event.
    C.closeSocket();
    C.close();
    return;
  }
  size_t length = size_t(got);
  if (B.State->crlf)
    length = cutAtCrlf(data, length);
  C.send(length, data);
}

void dataThread(NATBridge *B) {
  OnHostThread = true;
  NATState &s = *B->State;
  std::vector<pollfd> clients;
  while (!s.stop) {
    // The list is rebuilt each round, so clients accepted or closed since the last one are picked
    // up without any signal between the threads.
    clients.clear();
    {
      std::lock_guard<std::mutex> guard(s.connectionsLock);
      for (auto &c : s.connections)
        if (c->wantsHostData())
          clients.push_back({c->socket, POLLIN, 0});
    }
    if (clients.empty()) {
      // With nothing to poll, a pause keeps the loop from spinning; a new client may wait about
      // 100 ms for its first read.
      sleepUnlessStopped(s, DataWaitMs);
      continue;
    }
    // connectionsLock is free during the wait, otherwise frames from the link would be held up for
    // as long as the host clients are silent.
    int ready = poll(clients.data(), nfds_t(clients.size()), DataWaitMs);
    if (s.stop)
      break;
    if (ready < 0) {
      if (errno != EINTR)
        vorn_logError(B, "Select failed in TCP data thread");
      continue;
    }
    if (ready == 0)
      continue;
    std::lock_guard<std::mutex> guard(s.connectionsLock);
    for (const pollfd &p : clients) {
      // POLLHUP and POLLERR are reported even though POLLIN alone was asked for. They are treated
      // as readable, so that recv() returns the end of file or the error and the client gets
      // closed.
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      for (auto &c : s.connections)
        if (c->socket == p.fd && c->wantsHostData())
          readHostClient(*B, *c);
    }
  }
}

//===----------------------------------------------------------------------===//
// Commands
//===----------------------------------------------------------------------===//

const char *stringArg(int Argc, const vorn_CmdArg *Argv, const char *Name) {
  // Gives an empty text for a missing option, so callers can pass the result on without a null
  // test.
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, Name);
  return arg && arg->String ? arg->String : "";
}

int addNat(vorn_Object *Obj, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  NATBridge &b = *self(Obj);
  uint32_t addr = ip::parseAddr(stringArg(Argc, Argv, "internal-addr"));
  if (addr == 0)
    return vorn_raiseCmdError(Interp, "IP could not be read");
  PortMap map;
  map.name = stringArg(Argc, Argv, "name");
  map.internalAddr = addr;
  map.internalPort = uint16_t(
      vorn_classCmdGetOptionAsInteger(Argc, Argv, "internal-port"));
  map.externalPort = uint16_t(
      vorn_classCmdGetOptionAsInteger(Argc, Argv, "external-port"));
  // The mapping is built before the lock is taken, so the server thread is held up just for the
  // append.
  std::lock_guard<std::mutex> guard(b.State->portMapsLock);
  b.State->portMaps.push_back(map);
  return 0;
}

int startNat(vorn_Object *Obj, void *, int Argc, const vorn_CmdArg *Argv) {
  NATBridge &b = *self(Obj);
  NATState &s = *b.State;
  // The threads are started once in the bridge's life; assigning to a std::thread that is still
  // joinable would terminate the program.
  if (s.started) {
    vorn_logWarning(&b, "NAT already started");
    return 0;
  }
  const vorn_CmdArg *all = vorn_classCmdGetOption(Argc, Argv, "all-interfaces");
  // Set before the server thread exists, since that thread reads it when binding.
  s.allInterfaces = all && all->Integer != 0;
  // From here on tcpFrameEvent posts itself again even with an empty queue. The first post must
  // come from this thread, before the host threads start, because they cannot post one themselves.
  s.started = true;
  startPacing(b);
  s.serverThread = std::thread(serverThread, &b);
  s.dataThread = std::thread(dataThread, &b);
  return 0;
}

int doArpRequest(vorn_Object *Obj, void *Interp, int Argc,
                 const vorn_CmdArg *Argv) {
  NATBridge &b = *self(Obj);
  uint32_t addr = ip::parseAddr(stringArg(Argc, Argv, "ip"));
  if (addr == 0)
    return vorn_raiseCmdError(Interp, "IP could not be read");
  // A usable answer comes back through receive() into the same ARP state that serveListeningSocket
  // consults before accepting a client.
  queueArpFrame(b, vorn_arpMakeRequest(&b.Arp, addr));
  return 0;
}

int setIp(vorn_Object *Obj, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  NATBridge &b = *self(Obj);
  const char *text = stringArg(Argc, Argv, "ip");
  uint32_t addr = ip::parseAddr(text);
  if (addr == 0)
    return vorn_raiseCmdError(Interp,
                              "IP contained non digits and . characters");
  vorn_logConfigInfo(&b, "IP set to %s %.12x", text, addr);
  // The address is held twice, for new connections and for the ARP code, and the two must stay
  // equal. Open connections keep the one they were created with.
  b.Ip = addr;
  b.Arp.Ip = addr;
  return 0;
}

int setMac(vorn_Object *Obj, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  NATBridge &b = *self(Obj);
  const char *text = stringArg(Argc, Argv, "mac");
  // Checked separately so that a wrong length and a wrong digit give different messages;
  // calculateMAC returns -1 for both.
  if (!hasMacTextLength(text))
    return vorn_raiseCmdError(Interp, "MAC is not valid");
  int64_t mac = calculateMAC(text);
  if (mac < 0)
    return vorn_raiseCmdError(Interp, "MAC contained non hex characters");
  vorn_logConfigInfo(&b, "mac set to %s %.12lx", text, (unsigned long)mac);
  // The link routes the bridge's frames by its address: move the route.
  if (b.EthernetLink.Obj && b.EthernetLink.Iface) {
    vorn_PHYIfaceRef phy = {&b.Super, &BridgePhyIface};
    // Needs the old address, so b.Mac is updated after the route has been moved. Assigning it
    // first would ask the link to remove the new address and leave the old route in place.
    if (b.EthernetLink.Iface->removeMAC)
      b.EthernetLink.Iface->removeMAC(b.EthernetLink.Obj, phy, b.Mac);
    if (b.EthernetLink.Iface->addMAC)
      b.EthernetLink.Iface->addMAC(b.EthernetLink.Obj, phy, uint64_t(mac));
  }
  b.Mac = uint64_t(mac);
  b.Arp.Mac = uint64_t(mac);
  return 0;
}

int printPortMaps(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  NATBridge &b = *self(Obj);
  vorn_printf("Name             From            To\n");
  vorn_printf("---------------- --------------- ----------------\n");
  // Keeps add-nat and the server thread from changing the mappings while they are printed.
  std::lock_guard<std::mutex> guard(b.State->portMapsLock);
  for (const PortMap &map : b.State->portMaps)
    vorn_printf("%-16s %s:%-5u %s:%u\n", map.name.c_str(),
                b.State->allInterfaces ? "0.0.0.0" : "localhost",
                unsigned(map.externalPort), ip::addrToStr(map.internalAddr),
                unsigned(map.internalPort));
  return 0;
}

int printArp(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  NATBridge &b = *self(Obj);
  vorn_printf("ARP Resolutions\n");
  uint64_t count = vorn_arpGetIPResolutionCount(&b.Arp);
  for (uint64_t i = 0; i < count; ++i) {
    vorn_ArpResolution r = vorn_arpGetIPResolution(&b.Arp, int(i));
    vorn_printf("%.d.%d.%d.%d %.2x:%.2x:%.2x:%.2x:%.2x:%.2x\n",
                int(r.Ip >> 24), int(r.Ip >> 16 & 0xFF), int(r.Ip >> 8 & 0xFF),
                int(r.Ip & 0xFF), unsigned(r.Mac >> 40 & 0xFF),
                unsigned(r.Mac >> 32 & 0xFF), unsigned(r.Mac >> 24 & 0xFF),
                unsigned(r.Mac >> 16 & 0xFF), unsigned(r.Mac >> 8 & 0xFF),
                unsigned(r.Mac & 0xFF));
  }
  return 0;
}

int enableCrlf(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  // Takes effect with the next chunk readHostClient reads. The flag is per bridge and applies to
  // all its clients.
  self(Obj)->State->crlf = true;
  return 0;
}

int enableArpDumps(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  // Dumps are printed by arpEvent, so they show ARP frames being sent and not those received.
  self(Obj)->State->arpDumps = true;
  return 0;
}

//===----------------------------------------------------------------------===//
// Life cycle
//===----------------------------------------------------------------------===//

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The bridge is plain zeroed memory and no constructor runs for it. Members that need one live
  // in NATState, made with new. Settings not assigned below, such as AckDelay and
  // MaxRetransmissions, start at 0.
  NATBridge *b = static_cast<NATBridge *>(calloc(1, sizeof(NATBridge)));
  if (!b)
    return nullptr;
  b->State = new NATState;
  vorn_arpInit(&b->Arp);
  // Both events must exist before a command or a frame can post them; they carry the bridge as the
  // object their handlers get back.
  b->ArpEvent = vorn_eventPublish("arp", b, arpEvent);
  b->TcpFrameEvent = vorn_eventPublish("tcpframe", b, tcpFrameEvent);
  b->Mac = DefaultMac;
  // The bridge answers ARP with the address the link routes to it.
  b->Arp.Mac = DefaultMac;
  b->FinTimeout = 30;
  b->AckDelayTimeout = 200;
  b->RetransmissionTimeout = 1000;
  // In nanoseconds: 1 ms between frames, hence at most 1000 TCP frames per simulated second.
  b->FrameDelay = 1000000;
  b->WindowSize = 10000;
  return &b->Super;
}

// Queued buffers are owned by the queue, so each is disposed before the entries are dropped.
void releaseAll(std::deque<vorn_Buff> &Queue) {
  for (vorn_Buff &buff : Queue)
    vorn_buffDispose(&buff);
  Queue.clear();
}

void dispose(void *Obj) {
  NATBridge *b = self(Obj);
  NATState &s = *b->State;
  // The threads use the bridge, its sockets and its lists, so they are stopped and joined before
  // anything is released. Joining is also required because destroying a joinable std::thread in
  // NATState would terminate the program.
  s.stop = true;
  if (s.dataThread.joinable())
    s.dataThread.join();
  if (s.serverThread.joinable())
    s.serverThread.join();
  // A pending event would otherwise run its handler on freed memory.
  vorn_eventDeschedule(b->ArpEvent);
  vorn_eventDeschedule(b->TcpFrameEvent);
  vorn_arpDispose(&b->Arp);
  // No lock is needed any more: the host threads have ended and the events are withdrawn.
  releaseAll(s.outgoingARP);
  releaseAll(s.frameQueue);
  // Mappings that never got a socket are skipped; descriptors of 0 or below count as none.
  for (PortMap &map : s.portMaps)
    if (map.listeningSocket > 0)
      ::close(map.listeningSocket);
  for (auto &c : s.connections)
    c->closeSocket();
  // NATState came from new and the bridge from calloc, so they are released in different ways, the
  // state first because the bridge holds the pointer to it.
  delete b->State;
  free(b);
}

void *command(vorn_Class *Cls, const char *Name, const char *Doc,
              vorn_ClassCommandFunc Func) {
  return vorn_createClassCmd(Cls, Name, Doc, Func);
}

} // namespace

// Registers the class with its properties, interfaces and commands. If the class cannot be
// registered, nothing else is attempted.
void registerNATBridge() {
  vorn_Class *cls = vorn_registerClass("NATBridge", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "config.ipv4.tcp.finTimeout", FIELD(FinTimeout),
                   voTY_U32, 1, nullptr, nullptr,
                   "2 Maximum Segment Lifetime in seconds. Controls waiting "
                   "after FIN reception.");
  vorn_addProperty(cls, "config.ipv4.tcp.ackDelay", FIELD(AckDelay), voTY_U32,
                   1, nullptr, nullptr,
                   "ACK delay (how many packets between acks): 0 = immediate "
                   "(every packet is acked)");
  vorn_addProperty(cls, "config.ipv4.tcp.ackDelayTimeout",
                   FIELD(AckDelayTimeout), voTY_U32, 1, nullptr, nullptr,
                   "ACK delay timeout in ms, if ACKs are not sent immediately, "
                   "a timeout is set to ensure acks within a maximum time "
                   "window");
  vorn_addProperty(cls, "config.ipv4.tcp.retransmissionTimeout",
                   FIELD(RetransmissionTimeout), voTY_U32, 1, nullptr, nullptr,
                   "Retransmission timeout in ms");
  vorn_addProperty(cls, "config.ipv4.tcp.maxRetransmissions",
                   FIELD(MaxRetransmissions), voTY_U32, 1, nullptr, nullptr,
                   "Number of retransmissions to do before giving up.");
  vorn_addProperty(cls, "config.ipv4.tcp.roundTripTime", FIELD(RoundTripTime),
                   voTY_U32, 1, nullptr, nullptr, "Measured round-trip time.");
  vorn_addProperty(cls, "config.ipv4.nat.externalSegmentSize",
                   FIELD(ExternalSegmentSize), voTY_U32, 1, nullptr, nullptr,
                   "Max size of data read from external ports and forwarded "
                   "in single frames.");
  vorn_addProperty(cls, "config.frameDelay", FIELD(FrameDelay), voTY_U64, 1,
                   nullptr, nullptr, "Delay for each frame in nanoseconds.");
  vorn_addProperty(cls, "config.ipv4.tcp.windowSize", FIELD(WindowSize),
                   voTY_U16, 1, nullptr, nullptr, "Base TCP window size");
  vorn_addInterfaceReference(cls, "ethernetLink", FIELD(EthernetLink),
                             "vorn::EthernetIface", 1, 0, nullptr, nullptr,
                             "Ethernet link.");

  void *cmd = command(cls, "add-nat", "Add NAT mapping", addNat);
  // The name serves as a label that pmap prints; it does not select a device or a socket.
  vorn_classCmdAddParam(cmd, "name", voCOK_String, 1, "Name of TAP device");
  vorn_classCmdAddParam(cmd, "internal-addr", voCOK_String, 1,
                        "IP address of target");
  vorn_classCmdAddParam(cmd, "internal-port", voCOK_Int, 1,
                        "Internal port (VORN network)");
  vorn_classCmdAddParam(cmd, "external-port", voCOK_Int, 1,
                        "External port (real network)");
  cmd = command(cls, "start-nat", "Create stat NAT server", startNat);
  // May be left out: startNat treats a missing value like 0 and listens on loopback.
  vorn_classCmdAddParam(cmd, "all-interfaces", voCOK_Int, 0,
                        "1: listen on every network interface, not only on "
                        "127.0.0.1");
  cmd = command(cls, "do-arp-request", "Send an ARP request message",
                doArpRequest);
  vorn_classCmdAddParam(cmd, "ip", voCOK_String, 1,
                        "IP address to query MAC address for");

  vorn_addInterface(cls, "StreamIface", "vorn::streamIface",
                    &BridgeStreamIface, 0, "TCP stream interface");
  // The same table that connected() and set-mac give to the link, so frames reach this bridge the
  // same way whichever side makes the connection.
  vorn_addInterface(cls, "PHYIface", "vorn::PHYIface", &BridgePhyIface, 0,
                    "PHY interface for Ethernet frames");

  cmd = command(cls, "set-ip", "Set IP address", setIp);
  vorn_classCmdAddParam(cmd, "ip", voCOK_String, 1, "IP address to set");
  cmd = command(cls, "set-mac", "Set MAC address", setMac);
  vorn_classCmdAddParam(cmd, "mac", voCOK_String, 1, "MAC address to set");
  command(cls, "pmap", "Print port maps", printPortMaps);
  command(cls, "parp", "Print ARP resolutions", printArp);
  command(cls, "enable-crlf-substitution",
          "Enable CRLF substitution on incoming packets, replaces CRLF "
          "sequences with '\\0' which can simplify protocol debugging using "
          "Telnet",
          enableCrlf);
  command(cls, "enable-arp-dumps", "Enable ARP frame dumps", enableArpDumps);
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
