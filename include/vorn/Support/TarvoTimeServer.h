//===- TarvoTimeServer.h - Simulated time sent as UDP datagrams -*- C++ -*-===//
//
// "TarvoTimeServer" objects send the simulated time of their time source,
// once per simulated "period", as a datagram of the header 0B 01 followed by
// "coarseTimeBytes" bytes of whole seconds and "fineTimeBytes" bytes of the
// binary fraction of the second, most significant first, to "hostname"
// (host or host:port, port 4765 by default) while "enable" is 1.
//
// Start-up does not register the class: a host program that wants it calls
// vorn::tarvo::init() once, after the object system is up.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_TARVOTIMESERVER_H
#define VORN_SUPPORT_TARVOTIMESERVER_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace tarvo {

/// Registers the class "TarvoTimeServer".
VORN_API void init();

/// The datagram for a time of \p secs seconds; returns its length.
VORN_API size_t fillDatagram(double secs, uint8_t coarseBytes,
                             uint8_t fineBytes, uint8_t (&datagram)[10]);

} // namespace tarvo
} // namespace vorn

#endif
