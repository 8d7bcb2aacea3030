//===- NATBridge.h - Host TCP ports forwarded into the simulated network -*- C++ -*-//
//
// A NATBridge stands on an Ethernet link as a PHY. The user maps host TCP
// ports to an internal IPv4 address and port (add-nat) and starts it
// (start-nat); for each host client it opens a tcp::Connection to the
// internal address, relays the client's data into it as frames and writes
// the payload of the target's frames back to the client. It answers the
// target's ARP requests and learns the target's MAC through ARP.
//
// Threads: a server thread accepts host clients and a data thread reads
// them; both reach the simulation only through the frame queue, which the
// bridge's pacing event empties. The simulation thread runs the link side and
// the "arp" and "tcpframe" events. Lock order: port maps, connection list,
// a connection's own lock, the frame queue (innermost); the ARP queue lock
// is taken alone.
//
// Host ports are bound to 127.0.0.1 unless start-nat is given
// all-interfaces=1.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_BUS_ETHERNET_NATBRIDGE_H
#define VORN_BUS_ETHERNET_NATBRIDGE_H

#include "Ethernet/TCPProtocol.h"

#include "vorn/ArpResolver.h"
#include "vorn/EthernetIface.h"
#include "vorn/Object.h"

#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace bus {
namespace ethernet {

struct PortMap {
  std::string name;
  uint16_t externalPort = 0;
  uint32_t internalAddr = 0;
  uint16_t internalPort = 0;
  int listeningSocket = 0; ///< 0 until the server thread opens it
};

/// What the bridge keeps beside its property record: host threads, locks
/// and queues.
struct NATState {
  std::mutex connectionsLock;
  std::list<std::unique_ptr<tcp::Connection>> connections;
  std::mutex portMapsLock;
  std::vector<PortMap> portMaps;
  std::mutex arpQueueLock;
  std::deque<vorn_Buff> outgoingARP;
  std::mutex frameQueueLock;
  std::deque<vorn_Buff> frameQueue;
  std::thread serverThread;
  std::thread dataThread;
  std::atomic<bool> stop{false};
  bool started = false;
  bool allInterfaces = false;
  bool crlf = false;
  bool arpDumps = false;
  bool missingTimeSourceLogged = false;
};

/// The object's record: header, properties and the link reference.
struct NATBridge {
  vorn_Object Super;
  uint32_t Ip;
  uint64_t Mac;
  uint32_t FinTimeout;
  uint32_t AckDelay;
  uint32_t AckDelayTimeout;
  uint32_t RetransmissionTimeout;
  uint32_t MaxRetransmissions;
  uint32_t RoundTripTime;
  uint32_t ExternalSegmentSize;
  uint64_t FrameDelay;
  uint16_t WindowSize;
  vorn_ArpContext Arp;
  vorn_EthernetIfaceRef EthernetLink;
  int64_t ArpEvent;
  int64_t TcpFrameEvent;
  NATState *State;
};

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
