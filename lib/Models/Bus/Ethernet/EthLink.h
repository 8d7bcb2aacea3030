//===- EthLink.h - A shared Ethernet medium routing by address -*- C++ -*-===//
//
// An EthernetLink knows its PHYs only through the addresses they register
// (the MAC table, one owner per address) and through the promiscuous list
// (in order, duplicates allowed). A frame is delivered inside the sender's
// call: a broadcast to every table entry but the one of its own source
// address, any other frame to every promiscuous PHY and then to the owner of
// its destination unless that owner is promiscuous already. Every frame is
// captured first (when a capture is open) and notified after delivery.
//
// Walks over the table and the list run over copies: a receiver may add or
// remove addresses, or send again, while a frame is being delivered.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_ETHLINK_H
#define VORN_MODELS_BUS_ETHERNET_ETHLINK_H

#include "Ethernet/EthCapture.h"

#include "vorn/EthernetIface.h"

#include <string>

namespace vorn {
namespace bus {
namespace ethernet {

/// The name of the interface type a PHY reference must carry.
constexpr const char *PHYIfaceType = "vorn::PHYIface";

/// Whether \p Ref names an object and a table published as a PHYIface.
bool isPHYIface(const vorn_PHYIfaceRef &Ref);

/// The link's operations, for the global commands. \p Link must be an
/// EthernetLink (see isEthernetLink).
bool isEthernetLink(vorn_Object *Obj);
/// False, with nothing connected, when a scheduler runs \p Phy and the
/// link's other ends on different threads (vorn_joinOnOneThread).
bool linkConnect(vorn_Object *Link, vorn_PHYIfaceRef Phy);
void linkDisconnect(vorn_Object *Link, vorn_PHYIfaceRef Phy);
EthCapture::OpenResult linkEnableCapture(vorn_Object *Link,
                                         const std::string &Path,
                                         bool NamedPipe);

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
