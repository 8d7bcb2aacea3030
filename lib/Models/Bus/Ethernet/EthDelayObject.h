//===- EthDelayObject.h - Delaying the frames of one device ----*- C++ -*-===//
//
// A delay object stands in the link's MAC table for the PHY of one device:
// frames the link hands to it reach that PHY a fixed simulated time later,
// in arrival order; every other PHY operation passes straight through.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_ETHDELAYOBJECT_H
#define VORN_MODELS_BUS_ETHERNET_ETHDELAYOBJECT_H

#include "vorn/EthernetIface.h"

namespace vorn {
namespace bus {
namespace ethernet {

/// Whether \p Obj is an object of class "EthDelayObject".
bool isEthDelayObject(vorn_Object *Obj);

/// Puts \p DelayObject (an EthDelayObject) in front of \p Phy with a delay
/// of \p Seconds and returns the reference the link routes to instead.
vorn_PHYIfaceRef connectDelayObject(vorn_Object *DelayObject,
                                    vorn_PHYIfaceRef Phy, double Seconds);

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
