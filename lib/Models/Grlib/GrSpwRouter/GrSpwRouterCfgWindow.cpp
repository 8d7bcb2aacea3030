//===- GrSpwRouterCfgWindow.cpp - The AHB configuration window ------------===//
//
// The router's configuration registers as a memory-mapped slave. Offsets
// are relative to the mapping; per-port ranges address the word holding
// the offset, registers from 0xA00 on only whole aligned words. While bit 0
// of the configuration write enable register is 0 every write but to that
// register is refused.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Logging.h"

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Turns AHB accesses into reads and updates of the router's register arrays. Both handlers check
// that the port is enabled, then pass the offset to readRegister or writeRegister, which first ask
// decode for a register group and index and fall back to a switch over exact offsets. Writes to
// port control and status continue into the hooks of the port's kind, selected by the type bits in
// PortStatus. The values stored here steer the routing code directly, so a write takes effect with
// the next packet that reads them.
constexpr uint32_t CtrlStaticRouting = 1u << 21;

GrSpwRouter *self(void *Obj) { return static_cast<GrSpwRouter *>(Obj); }

// Port 0 counts as valid, and the highest valid port equals the count itself: with 8 SpaceWire and
// 4 AMBA ports, 12 passes and 13 is reported.
bool portValid(GrSpwRouter *R, unsigned Port) {
  if (Port <= portCount(R))
    return true;
  vorn_logError(R, "Access to an invalid port %u", Port);
  return false;
}

/// Reports a port type that has no register writes; false for those.
bool writablePortType(GrSpwRouter *R, unsigned Port) {
  switch (portType(R, Port)) {
  case PortTypeSpw:
  case PortTypeAmba:
    return true;
  case PortTypeFifo:
    vorn_logError(R, "Fifo port not handled");
    return false;
  // The type is a two-bit field and the cases above cover 0 to 2, so the value here can be nothing
  // but 3, which is why the message prints a literal.
  default:
    vorn_logDebugFunc(R,
                      "Unexpeted field value %u in register PortStatus[%u].pt "
                      "field",
                      3u, Port);
    vorn_logError(R, "Unknown port type");
    return false;
  }
}

void portCtrlWrite(GrSpwRouter *R, unsigned Port, uint32_t V) {
  if (!portValid(R, Port))
    return;
  // Bit 21 is writable in the port masks, so clearing it in V also clears a bit set earlier.
  // Routing tests just that bit, so this keeps window writes from turning static routing on when
  // the feature is off.
  if (!R->StaticRoutingEnabled)
    V &= ~CtrlStaticRouting;
  // Port 0 is handled before the type check because its hook does not depend on the type bits in
  // its status register.
  if (Port == 0) {
    grSpwRouterCfgPortPortCtrlRegWr(R, 0, V);
    return;
  }
  if (!writablePortType(R, Port))
    return;
  if (portType(R, Port) == PortTypeSpw)
    grSpwRouterSpwPortPortCtrlRegWr(R, Port, V);
  else
    grSpwRouterAmbaPortPortCtrlRegWr(R, Port, V);
}

void portStatusWrite(GrSpwRouter *R, unsigned Port, uint32_t V) {
  if (!portValid(R, Port))
    return;
  if (Port == 0) {
    grSpwRouterCfgPortPortStatusRegWr(R, 0, V);
    return;
  }
  if (!writablePortType(R, Port))
    return;
  if (portType(R, Port) == PortTypeSpw)
    grSpwRouterSpwPortPortStatusRegWr(R, Port, V);
  else
    grSpwRouterAmbaPortPortStatusRegWr(R, Port, V);
}

/// The register groups of the window below 0xA00.
enum class Range { None, PhysSetup, LogicalSetup, Routing, Ctrl, Status, Timer, Ctrl2 };

/// An offset belongs to a range from the offset of its first word to the
/// offset of its last word; Index is the word's number within the group's
/// register array (address or port).
Range decode(uint64_t Offset, unsigned &Index) {
  struct Span {
    uint64_t First, Last, Base;
    Range Kind;
  };
  // Base is subtracted before dividing by 4: offset 0x48C gives (0x48C - 0x480) / 4 = 3, the
  // routing entry of logical address 35. Both setup groups keep base 0 because PortSetup is
  // indexed by the full address, so 0x080 gives 32. Offsets between the spans, such as 0x400,
  // yield None.
  static const Span spans[] = {
      {0x004, 0x07C, 0x000, Range::PhysSetup},
      {0x080, 0x3FC, 0x000, Range::LogicalSetup},
      {0x480, 0x7FC, 0x480, Range::Routing},
      {0x800, 0x800, 0x800, Range::Ctrl},
      {0x804, 0x87C, 0x800, Range::Ctrl},
      {0x880, 0x880, 0x880, Range::Status},
      {0x884, 0x8FC, 0x880, Range::Status},
      {0x900, 0x97C, 0x900, Range::Timer},
      {0x980, 0x980, 0x980, Range::Ctrl2},
      {0x984, 0x9FC, 0x980, Range::Ctrl2},
  };
  for (const Span &s : spans)
    if (Offset >= s.First && Offset <= s.Last) {
      Index = unsigned((Offset - s.Base) / 4);
      return s.Kind;
    }
  return Range::None;
}

void invalidOffset(GrSpwRouter *R, uint64_t Offset) {
  vorn_logError(R, "Invalid IO offset 0x%x", unsigned(Offset));
}

/// The register at Offset, or 0 with its report.
uint32_t readRegister(GrSpwRouter *R, uint64_t Offset) {
  unsigned i = 0;
  switch (decode(Offset, i)) {
  case Range::PhysSetup:
    // In this group the index is a port number from 1 to 31, so it is checked against the
    // configured ports.
    if (i > portCount(R)) {
      vorn_logDebugFunc(R, "Access to invalid port %u", i);
      return 0;
    }
    return R->PortSetup[i];
  // The index is a logical address from 32 to 255 here, not a port, so the port count does not
  // apply.
  case Range::LogicalSetup:
    return R->PortSetup[i];
  case Range::Routing:
    return R->RoutingTable[i];
  case Range::Ctrl:
    return portValid(R, i) ? R->PortCtrl[i] : 0;
  case Range::Status:
    return portValid(R, i) ? R->PortStatus[i] : 0;
  case Range::Timer:
    return portValid(R, i) ? R->TimerReload[i] : 0;
  case Range::Ctrl2:
    return portValid(R, i) ? R->PortCtrl2[i] : 0;
  case Range::None:
    break;
  }
  switch (Offset) {
  case 0xA00:
    return R->RouterCfgSt;
  case 0xA04:
    vorn_logTargetWarning(R, "TimeCode register not implemented");
    return 0;
  case 0xA08:
    return R->VersionInstanceId;
  case 0xA0C:
    vorn_logTargetWarning(R, "Initialization divisor register not implemented");
    return 0;
  case 0xA10:
    return R->CfgWriteEnable;
  case 0xA14:
    vorn_logTargetWarning(R,
                          "Timer prescaler reload register not implemented");
    return 0;
  default:
    invalidOffset(R, Offset);
    return 0;
  }
}

void writeRegister(GrSpwRouter *R, uint64_t Offset, uint32_t V) {
  unsigned i = 0;
  switch (decode(Offset, i)) {
  case Range::PhysSetup:
    if (i > portCount(R)) {
      vorn_logDebugFunc(R, "Access to invalid port %u", i);
      return;
    }
    // The port's own bit is forced on, so a path address keeps its own port as a possible output:
    // writing 0x10 for port 3 stores 0x18, ports 3 and 4. Bit 0 of the value selects packet
    // distribution, so 0x11 stores 0x19 and sends to both.
    R->PortSetup[i] = V | 1u << i;
    return;
  case Range::LogicalSetup:
    R->PortSetup[i] = V;
    return;
  case Range::Routing:
    // Bits 2:0 are writable. Routing reads bit 2 as the entry enable and bit 0 as header deletion.
    R->RoutingTable[i] = (R->RoutingTable[i] & ~7u) | (V & 7u);
    return;
  case Range::Ctrl:
    portCtrlWrite(R, i, V);
    return;
  case Range::Status:
    portStatusWrite(R, i, V);
    return;
  case Range::Timer:
    if (portValid(R, i))
      R->TimerReload[i] = (R->TimerReload[i] & ~0x3FFu) | (V & 0x3FFu);
    return;
  case Range::Ctrl2: {
    if (!portValid(R, i))
      return;
    // For ports other than 0 the six writable bits are the ones static routing reads: bit 0
    // selects table lookup and bits 5:1 hold the port or address.
    uint32_t mask = i == 0 ? 0xFFFF8000u : 0x3Fu;
    R->PortCtrl2[i] = (R->PortCtrl2[i] & ~mask) | (V & mask);
    return;
  }
  case Range::None:
    break;
  }
  // Reached when decode found no group. The cases compare the whole offset, so 0xA01 is reported
  // as invalid instead of being rounded down to 0xA00.
  switch (Offset) {
  case 0xA00:
    grSpwRouterConfigStatWrite(R, V);
    return;
  case 0xA04:
    vorn_logTargetWarning(R, "TimeCode register not implemented");
    return;
  case 0xA08:
    // Only the low byte can be written; the upper 24 bits keep their value.
    R->VersionInstanceId = (R->VersionInstanceId & ~0xFFu) | (V & 0xFFu);
    return;
  case 0xA0C:
    vorn_logTargetWarning(R, "Initialization divisor register not implemented");
    return;
  case 0xA10:
    R->CfgWriteEnable = (R->CfgWriteEnable & ~1u) | (V & 1u);
    return;
  case 0xA14:
    vorn_logTargetWarning(R,
                          "Timer prescaler reload register not implemented");
    return;
  default:
    invalidOffset(R, Offset);
  }
}

} // namespace

void ahbConfigPortMemIfaceRead(void *Obj, vorn_MemTransaction *Mt) {
  GrSpwRouter *R = self(Obj);
  if (!R->AhbCfgEnabled) {
    vorn_logError(R,
                  "Received read transaction on AHB configuration port "
                  "(offset 0x%x), but the port is disabled.",
                  unsigned(Mt->Offset));
    return;
  }
  if (Mt->Size != 2)
    vorn_logError(R, "Invalid read transaction of size %d", int(Mt->Size));
  vorn_logDebugFunc(R, "IO read at address 0x%x", unsigned(Mt->Offset));
  Mt->Value = readRegister(R, Mt->Offset);
  Mt->Cycles = 0;
}

void ahbConfigPortMemIfaceWrite(void *Obj, vorn_MemTransaction *Mt) {
  GrSpwRouter *R = self(Obj);
  if (!R->AhbCfgEnabled) {
    vorn_logError(R,
                  "Received write transaction on AHB configuration port "
                  "(offset 0x%x), but the port is disabled.",
                  unsigned(Mt->Offset));
    return;
  }
  if (Mt->Size != 2)
    vorn_logError(R, "Invalid write transaction of size %d", int(Mt->Size));
  uint32_t v = uint32_t(Mt->Value);
  vorn_logDebugFunc(R, "IO write at address 0x%x data 0x%x",
                    unsigned(Mt->Offset), v);
  // The enable register itself is exempt, because otherwise a router whose enable bit is 0 could
  // not be unlocked through this window. After writing 1 to 0xA10 the other registers accept
  // writes until 0 is written there.
  if (Mt->Offset != 0xA10 && !(R->CfgWriteEnable & 1u)) {
    vorn_logWarning(R, "Write to configuration area disabled. Write one to "
                       "configuration write enable register to enable");
    return;
  }
  writeRegister(R, Mt->Offset, v);
}

} // namespace spw
} // namespace grlib
} // namespace vorn
