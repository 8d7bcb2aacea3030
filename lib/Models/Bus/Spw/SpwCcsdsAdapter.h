//===- SpwCcsdsAdapter.h - SpaceWire packets over host UDP ------*- C++ -*-===//
//
// One SpaceWire port on the simulation side, two host UDP sockets on the
// other. A packet that reaches the port while the link runs leaves as one
// datagram without its first two bytes; a datagram received on the local
// port enters as a data packet: the target address bytes, the protocol
// identifier, then the datagram's bytes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_SPW_SPWCCSDSADAPTER_H
#define VORN_MODELS_BUS_SPW_SPWCCSDSADAPTER_H

#include "vorn/SpwPortIface.h"
#include "vorn/Support/Sockets.h"

#include <cstdint>

namespace vorn {
namespace bus {
namespace spw {

/// The largest datagram taken whole; longer ones are cut to it.
constexpr uint32_t AdapterDatagramSize = 1024;

struct SpwCcsdsAdapter {
  vorn_Object Super;
  vorn_SpwPortIfaceRef port;
  int32_t linkState; ///< a vorn_SpwLinkState
  uint16_t rxUdpPort;
  uint16_t txUdpPort;
  char *txHost; ///< owned copy
  uint8_t targetAddr[16];
  uint8_t targetAddrLength;
  uint8_t protocolId;
  uint8_t enabled;
  uint32_t countRx;
  uint32_t countTx;
  int64_t LinkStateEvent;
  bool LinkStateEventPending; ///< posted and not yet run
  UDPSocket *TxSocket; ///< null while the UDP side is stopped
  UDPSocket *RxSocket;
  char *rxHost; ///< owned copy: the local address the receive port binds
  /// Posted while the UDP side runs, so that the time source dispatches,
  /// and so runs the receive callbacks, at least once per its period.
  int64_t ReceiveTickEvent;
};

/// Simulated nanoseconds between two runs of the receive tick: the longest
/// a datagram waits for its callback on a time source with nothing else
/// posted.
constexpr int64_t AdapterReceiveTickNs = 100000;

} // namespace spw
} // namespace bus
} // namespace vorn

#endif
