//===- SparcPassThrough.h - Memory paths of a processor without translation ===//
//
// The slow memory paths of a SPARC processor while no MMU translates: the
// physical address is the virtual one and the access goes straight to the
// "memAccessL2" space, or for PassThroughL1 to "memAccess". A path that
// gets a host page back fills the ATC set of the transaction's mode (flag
// bit 5) so that the next access hits.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_PASSTHROUGH_SPARCPASSTHROUGH_H
#define VORN_TARGET_SPARC_PASSTHROUGH_SPARCPASSTHROUGH_H

#include "Target/Sparc/SparcVariantContract.h"

#endif
