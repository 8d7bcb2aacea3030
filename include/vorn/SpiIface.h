//===- SpiIface.h - SPI bus, master and slaves -------------------*- C++ -*-===//
//
// One SPI master controller talks to chip-selected slaves through a bus.
// The master opens a line for a chip by raising its alert, sends bytes to
// the slave; the slave answers through the bus to the master, which closes
// the line. Lowering the alert closes it as well, and the bus tells the
// master the line closed.
//
// A slave's object record holds its chip number in the second byte after
// its vorn_Object header; the bus finds slaves by that byte. The first slot
// of a slave's interface receives the data the master sends.
//
// Every operation takes the implementing object as its first parameter.
// The records cross plug-in borders: the operation order is frozen.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SPIIFACE_H
#define VORN_SPIIFACE_H

#include "vorn/Object.h"

#include <stdint.h>

namespace vorn {

/// Implemented by an SPI bus ("SpiBusIface").
struct SpiBusIface {
  void (*raiseAlert)(void *Bus, uint8_t Chip);
  void (*lowerAlert)(void *Bus, uint8_t Chip);
  /// Delivers a slave's answer to the master and closes the line.
  void (*sendToMaster)(void *Bus, const uint8_t *Data, uint32_t Length);
  /// Delivers the master's bytes to the slave with that chip number; Skip
  /// and ReceiveLength are passed on to the slave.
  void (*sendToSlave)(void *Bus, const uint8_t *Data, uint32_t Length,
                      uint32_t Skip, uint8_t Chip, uint32_t ReceiveLength);
};

/// Implemented by an SPI master controller.
struct SpiMasterDeviceIface {
  void (*spiMasterInSlaveOut)(void *Master, const uint8_t *Data,
                              uint32_t Length);
  void (*raiseAlert)(void *Master, uint8_t Chip);
  void (*lowerAlert)(void *Master, uint8_t Chip);
};

/// The receiving slot of a slave.
struct SpiSlaveDeviceIface {
  void (*receive)(void *Slave, const uint8_t *Data, uint32_t Length,
                  uint32_t Skip, uint32_t ReceiveLength);
};

/// The start of a slave's record.
struct SpiSlaveHeader {
  vorn_Object Super;
  uint8_t Reserved;
  uint8_t ChipNumber;
};

} // namespace vorn

#endif
