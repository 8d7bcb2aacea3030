//===- GrAmbaPort.cpp - Registers of the router's AMBA ports --------------===//
//
// The APB register window of each AMBA port, the register write rules it
// shares with the per-port properties, the plug-and-play words, and the
// registration of the 16 ports' interfaces and properties. Register
// accesses to a port at or above the configured AMBA port count are
// refused with an error.
//
//===----------------------------------------------------------------------===//

#include "GrSpwRouter/GrSpwRouter.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Properties.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace vorn {
namespace grlib {
namespace spw {

namespace {

// Bus transactions and named properties reach a port's registers by two routes that meet in
// decode(), which yields the field and its write rule; readReg() and writeReg() then apply them. A
// property write therefore obeys the same masks and triggers the same actions as a bus write.
// Callbacks receive just the router object, so templates carry the port number, and all port state
// lives in the router's AmbaPorts array. Changing the base address or interrupt property rebuilds
// the plug-and-play words.
GrSpwRouter *self(void *Obj) { return static_cast<GrSpwRouter *>(Obj); }

// Tests the array bound as well as the configured count, so an oversized count cannot lead past
// the end of AmbaPorts. Callers must stop when it returns false; the error is already logged.
bool configured(GrSpwRouter *R, unsigned Index) {
  if (Index < GRSPWROUTER_MAX_AMBA_PORT && Index < R->AmbaPortsNum)
    return true;
  vorn_logError(R, "(AMBA port %u) Access to an AMBA port that is not "
                   "configured",
                Index);
  return false;
}

// --- Register write rules -----------------------------------------------------

void ctrlWr(GrSpwRouter *R, GrAmbaPort *P, uint32_t V) {
  // Writable are bits 3 to 6, 8, 10, 11, 16 and 17; the others keep the value they got at reset.
  // The store comes first, so a reset hook called below has the last word on the register.
  P->Ctrl = (P->Ctrl & ~0x00030D78u) | (V & 0x00030D78u);
  if (V & 0x40u) {
    if (P->Reset) {
      vorn_logTrace(R, "Amba port triggering a reset");
      P->Reset(R, P);
    } else {
      vorn_logWarning(R, "Unable to reset: reset function not provided");
    }
  }
  // Tests the written value and not the register, so the request is still honoured when the reset
  // above has just rewritten Ctrl.
  if (V & 0x10u) {
    // The delay is two byte times: 100 ns per byte gives 200 ns. The doubling is done in 64 bits,
    // so it cannot wrap.
    uint64_t delay = 2 * uint64_t(uint32_t(P->NsPerByte));
    vorn_logDebugFunc(R, "(AMBA port %u) Time-code transmission scheduled in "
                         "%lu ns",
                      unsigned(P->Index), static_cast<unsigned long>(delay));
    // Without a time source there is no queue to post to, and the time-code event is left out.
    if (R->Super.TimeSource)
      vorn_eventPostNanos(R->Super.TimeSource, P->TimecodeEvent,
                          int64_t(delay), voSE_Cpu);
  }
}
void statusWr(GrSpwRouter *, GrAmbaPort *P, uint32_t V) {
  // Writing a 1 clears bits 0, 7 and 8, and the other bits ignore the write. Status 0x181 written
  // with 0x80 becomes 0x101.
  P->Status &= ~(V & 0x181u);
}
void defaultAddrWr(GrSpwRouter *, GrAmbaPort *P, uint32_t V) {
  P->DefaultAddr = V & 0xFFFFu;
}
void destKeyWr(GrSpwRouter *, GrAmbaPort *P, uint32_t V) {
  P->DestKey = V & 0xFFu;
}
void timeWr(GrSpwRouter *, GrAmbaPort *P, uint32_t V) { P->Time = V & 0xFFu; }

// Three kinds of bits share this register: plain ones in mask 0xFA1F, ones cleared by writing a 1
// in mask 0x1E0, and the rest, which a write leaves alone. Register 0x60 written with 0x41 becomes
// 0x61 after the first step and 0x21 after the second.
void dmaCtrlWr(GrSpwRouter *R, GrAmbaPort *P, unsigned C, uint32_t V) {
  uint32_t &r = P->DmaCtrl[C];
  r = (r & ~0x0000FA1Fu) | (V & 0x0000FA1Fu);
  r &= ~(V & 0x000001E0u);
  // Each write with bit 0 set starts a transmission, even if the bit was set before. The register
  // is updated first, so the transmission code sees the new settings.
  if (V & 1u) {
    vorn_logDebugFunc(R, "(AMBA port %u) Starting transmission.",
                      unsigned(P->Index));
    ambaPortStartTransmission(R, P, uint8_t(C));
  }
}
void dmaRxMaxLenWr(GrSpwRouter *, GrAmbaPort *P, unsigned C, uint32_t V) {
  uint32_t &r = P->DmaRxMaxLen[C];
  // Bits 2 to 24 are writable, so software sets the length in steps of four bytes: 0x1003 written
  // over zero stores 0x1000.
  r = (r & 0xFE000003u) | (V & 0x01FFFFFCu);
}
void dmaTxTableAddrWr(GrSpwRouter *, GrAmbaPort *P, unsigned C, uint32_t V) {
  uint32_t &r = P->DmaTxDescTableAddr[C];
  // The low four bits keep their old value, so the table position moves in steps of 16 bytes.
  r = (V & 0xFFFFFFF0u) | (r & 0xFu);
}
void dmaRxTableAddrWr(GrSpwRouter *R, GrAmbaPort *P, unsigned C, uint32_t V) {
  uint32_t &r = P->DmaRxDescTableAddr[C];
  // One more address bit is writable here than for the transmit table: the position moves in steps
  // of 8 bytes, and three low bits are kept.
  r = (V & 0xFFFFFFF8u) | (r & 0x7u);
  vorn_logDebugFunc(R,
                    "(AMBA port %u) Rx Table Address Register [%d] write value "
                    "= 0x%.8x. It is now 0x%.8x",
                    unsigned(P->Index), int(C), V, r);
}
void dmaChAddrWr(GrSpwRouter *, GrAmbaPort *P, unsigned C, uint32_t V) {
  P->DmaChannelAddr[C] = V & 0xFFFFu;
}

/// One register of the window: its field and write rule.
struct Register {
  // Exactly one of Field and Array is set, and the matching one of Write and WriteChannel goes
  // with it. readReg() and writeReg() each test one member of a pair and use the other without a
  // check, so a new entry must fill both halves alike.
  uint32_t GrAmbaPort::*Field = nullptr;
  uint32_t (GrAmbaPort::*Array)[AmbaPortChannels] = nullptr;
  void (*Write)(GrSpwRouter *, GrAmbaPort *, uint32_t) = nullptr;
  void (*WriteChannel)(GrSpwRouter *, GrAmbaPort *, unsigned, uint32_t) =
      nullptr;
};

/// The register at Offset, with its channel; false for holes, unaligned
/// offsets and offsets above 0x90.
bool decode(uint64_t Offset, Register &Reg, unsigned &Channel) {
  // 0x90 is the last register of channel 3: 0x20 + 3 * 0x20 + 0x10. The limit therefore also keeps
  // Channel within 0 to 3, and more channels would need a higher one.
  if (Offset % 4 || Offset > 0x90)
    return false;
  switch (Offset) {
  case 0x00:
    Reg = {&GrAmbaPort::Ctrl, nullptr, ctrlWr, nullptr};
    return true;
  case 0x04:
    Reg = {&GrAmbaPort::Status, nullptr, statusWr, nullptr};
    return true;
  case 0x08:
    Reg = {&GrAmbaPort::DefaultAddr, nullptr, defaultAddrWr, nullptr};
    return true;
  case 0x10:
    Reg = {&GrAmbaPort::DestKey, nullptr, destKeyWr, nullptr};
    return true;
  case 0x14:
    Reg = {&GrAmbaPort::Time, nullptr, timeWr, nullptr};
    return true;
  default:
    break;
  }
  // Catches the holes at 0x0C, 0x18 and 0x1C, and keeps the unsigned subtraction below from
  // wrapping.
  if (Offset < 0x20)
    return false;
  // Each channel takes 0x20 bytes. Offset 0x4C gives 0x2C, so channel 1 and remainder 0x0C, its
  // receive descriptor table address. Port registers return earlier and leave Channel as the
  // caller set it.
  Channel = unsigned((Offset - 0x20) / 0x20);
  switch ((Offset - 0x20) % 0x20) {
  case 0x00:
    Reg = {nullptr, &GrAmbaPort::DmaCtrl, nullptr, dmaCtrlWr};
    return true;
  case 0x04:
    Reg = {nullptr, &GrAmbaPort::DmaRxMaxLen, nullptr, dmaRxMaxLenWr};
    return true;
  case 0x08:
    Reg = {nullptr, &GrAmbaPort::DmaTxDescTableAddr, nullptr, dmaTxTableAddrWr};
    return true;
  case 0x0C:
    Reg = {nullptr, &GrAmbaPort::DmaRxDescTableAddr, nullptr, dmaRxTableAddrWr};
    return true;
  case 0x10:
    Reg = {nullptr, &GrAmbaPort::DmaChannelAddr, nullptr, dmaChAddrWr};
    return true;
  default:
    return false;
  }
}

// Reg must come from a successful decode(); a default one has neither member set. C is ignored for
// the single registers.
uint32_t readReg(GrAmbaPort *P, const Register &Reg, unsigned C) {
  return Reg.Field ? P->*Reg.Field : (P->*Reg.Array)[C];
}
void writeReg(GrSpwRouter *R, GrAmbaPort *P, const Register &Reg, unsigned C,
              uint32_t V) {
  // The two rule types differ in the channel argument, so single registers are written without C.
  if (Reg.Write)
    Reg.Write(R, P, V);
  else
    Reg.WriteChannel(R, P, C, V);
}

// --- Plug-and-play words ------------------------------------------------------

void updatePnp(GrAmbaPort *P) {
  // The word is rebuilt from constants and current settings, so repeated calls do not add up. Bits
  // 10 and 11 are carried over from the old word.
  P->Pnp.Config =
      0x0108A000u + uint32_t(P->Interrupt) + (P->Pnp.Config & 0x00000C00u);
  // Address bits 8 to 19 move to bits 20 to 31: base 0x80000900 gives 0x00900000, and with the
  // constant 0x0090FFF0. The parts added do not overlap, apart from which bits 0 to 3 and 16 to 19
  // keep their old value.
  P->Pnp.Bar = ((P->BaseAddr << 12) & 0xFFF00000u) + 0x0000FFF0u +
               (P->Pnp.Bar & 0x000F000Fu);
}

// --- Per-port accessors ---------------------------------------------------------

template <unsigned N> GrAmbaPort *portOf(void *Obj) {
  return &self(Obj)->AmbaPorts[N];
}

vorn_Propval u32(uint32_t V) { return vorn_unsignedPropval(voTY_U32, V); }

/// Writer and reader of a whole register, for property registration.
template <unsigned N, uint64_t Offset> struct RegProp {
  // Runs the full write rule, so setting a DMA control property with bit 0 set starts a
  // transmission just as a bus write does.
  static void wr(void *Obj, vorn_Propval Val, int Idx) {
    GrSpwRouter *R = self(Obj);
    Register reg;
    unsigned c = 0;
    // The result is not tested because registerPort() instantiates this with valid offsets. For
    // channel registers the offset is that of channel 0, and Idx picks the channel in place of c.
    decode(Offset, reg, c);
    if (!configured(R, N) || Idx < 0 ||
        (reg.Array && unsigned(Idx) >= AmbaPortChannels))
      return;
    writeReg(R, portOf<N>(Obj), reg, reg.Array ? unsigned(Idx) : 0,
             uint32_t(vorn_asUnsigned(Val)));
  }
  // A port that is not configured, or an index out of range, reads as zero.
  static vorn_Propval rd(void *Obj, int Idx) {
    GrSpwRouter *R = self(Obj);
    Register reg;
    unsigned c = 0;
    decode(Offset, reg, c);
    if (!configured(R, N) || Idx < 0 ||
        (reg.Array && unsigned(Idx) >= AmbaPortChannels))
      return u32(0);
    return u32(readReg(portOf<N>(Obj), reg, reg.Array ? unsigned(Idx) : 0));
  }
};

template <unsigned N> void memIfRead(void *Obj, vorn_MemTransaction *Mt) {
  ambaPortMemIfRead(self(Obj), N, Mt);
}
template <unsigned N> void memIfWrite(void *Obj, vorn_MemTransaction *Mt) {
  ambaPortMemIfWrite(self(Obj), N, Mt);
}
// Hands out the live record, so changes made later by updatePnp() show through the same pointer.
// No check against the configured port count is made.
template <unsigned N> vorn_ApbPnp *apbPnpIfGetPnp(void *Obj) {
  return &portOf<N>(Obj)->Pnp;
}
// Goes through updatePnp(), because the base address is also encoded in the port's plug-and-play
// word and both must agree.
template <unsigned N> void setBaseAddr(void *Obj, vorn_Propval Val, int) {
  GrAmbaPort *P = portOf<N>(Obj);
  P->BaseAddr = uint32_t(vorn_asUnsigned(Val));
  updatePnp(P);
}
// The number is cut to eight bits before it is stored and added into the configuration word.
template <unsigned N> void setIrq(void *Obj, vorn_Propval Val, int) {
  GrAmbaPort *P = portOf<N>(Obj);
  P->Interrupt = uint8_t(vorn_asUnsigned(Val));
  updatePnp(P);
}
// Reports the error and stores nothing, so a configuration that still sets the old reference gets
// a message and the port's Memory field stays as it was.
void writeMemoryProp(void *Obj, vorn_Propval, int) {
  vorn_logConfigError(Obj, "The 'memory' property has been removed as of VORN "
                           "3. Use the 'memAccess' property with a "
                           "'MemAccessIface' instead.");
}

// The pack expansion makes element N call the functions built for port N, so the array index and
// the port number cannot drift apart.
template <unsigned... N>
std::array<vorn_MemAccessIface, sizeof...(N)>
makeMemIfaces(std::integer_sequence<unsigned, N...>) {
  return {{{nullptr, memIfRead<N>, memIfWrite<N>, nullptr, nullptr, nullptr,
            nullptr}...}};
}
template <unsigned... N>
std::array<vorn_ApbIface, sizeof...(N)>
makePnpIfaces(std::integer_sequence<unsigned, N...>) {
  return {{{apbPnpIfGetPnp<N>}...}};
}

// Static storage, because registration passes the address of these tables to the class and not to
// a single router object.
std::array<vorn_MemAccessIface, GRSPWROUTER_MAX_AMBA_PORT>
    AmbaPortsMemAccessIfaces = makeMemIfaces(
        std::make_integer_sequence<unsigned, GRSPWROUTER_MAX_AMBA_PORT>());
std::array<vorn_ApbIface, GRSPWROUTER_MAX_AMBA_PORT> AmbaPortsApbPnpIfaces =
    makePnpIfaces(
        std::make_integer_sequence<unsigned, GRSPWROUTER_MAX_AMBA_PORT>());

template <unsigned N> void registerPort(vorn_Class *Cls) {
  const std::string pre = "ambaPort" + std::to_string(N);
  // Properties are addressed by their byte offset from the router object, so the offset of a port
  // field is the array's offset, plus N whole ports, plus the field's offset within the port.
  const int base = int(offsetof(GrSpwRouter, AmbaPorts) +
                       N * sizeof(GrAmbaPort));
  auto at = [base](size_t FieldOffset) { return base + int(FieldOffset); };
  struct RegDecl {
    const char *Suffix;
    size_t Field;
    int Count;
    vorn_PropWriter Wr;
    vorn_PropReader Rd;
    const char *Doc;
  };
  // Each row names the field twice, by offset and through the bus offset given to RegProp, and
  // both must mean the same register. The count of 4 on the DMA rows has to match
  // AmbaPortChannels.
  const RegDecl regs[] = {
      {"regs.portCtrl", offsetof(GrAmbaPort, Ctrl), 1, RegProp<N, 0x00>::wr,
       RegProp<N, 0x00>::rd, "Amba ports control registers"},
      {"regs.portStatus", offsetof(GrAmbaPort, Status), 1, RegProp<N, 0x04>::wr,
       RegProp<N, 0x04>::rd, "Amba port status registers"},
      {"regs.defaultAddr", offsetof(GrAmbaPort, DefaultAddr), 1,
       RegProp<N, 0x08>::wr, RegProp<N, 0x08>::rd,
       "Amba port default address registers"},
      {"regs.destKey", offsetof(GrAmbaPort, DestKey), 1, RegProp<N, 0x10>::wr,
       RegProp<N, 0x10>::rd, "Amba port destination key registers"},
      {"regs.time", offsetof(GrAmbaPort, Time), 1, RegProp<N, 0x14>::wr,
       RegProp<N, 0x14>::rd, "Amba port time registers"},
      {"regs.dmaCtrl", offsetof(GrAmbaPort, DmaCtrl), 4, RegProp<N, 0x20>::wr,
       RegProp<N, 0x20>::rd, "Amba port dma control registers"},
      {"regs.dmaRxMaxLen", offsetof(GrAmbaPort, DmaRxMaxLen), 4,
       RegProp<N, 0x24>::wr, RegProp<N, 0x24>::rd,
       "Amba port dma receive max length registers"},
      {"regs.dmaTxDescTableAddr", offsetof(GrAmbaPort, DmaTxDescTableAddr), 4,
       RegProp<N, 0x28>::wr, RegProp<N, 0x28>::rd,
       "Amba port dma transfer descriptor table address registers"},
      {"regs.dmaRxDescTableAddr", offsetof(GrAmbaPort, DmaRxDescTableAddr), 4,
       RegProp<N, 0x2C>::wr, RegProp<N, 0x2C>::rd,
       "Amba port dma receive descriptor table address registers"},
      {"regs.dmaChannelAddr", offsetof(GrAmbaPort, DmaChannelAddr), 4,
       RegProp<N, 0x30>::wr, RegProp<N, 0x30>::rd,
       "Amba port dma channel address registers"},
  };
  for (const RegDecl &r : regs)
    vorn_addProperty(Cls, (pre + r.Suffix).c_str(), at(r.Field), voTY_U32,
                     r.Count, r.Wr, r.Rd, r.Doc);
  // Stays registered so that setting it reaches writeMemoryProp() and its message; DMA accesses
  // are configured through the reference that follows.
  vorn_addInterfaceReference(
      Cls, (pre + ".memory").c_str(), at(offsetof(GrAmbaPort, Memory)),
      "MemoryIface", 1, 0, writeMemoryProp, nullptr,
      "Memory used by the amba port for DMA accesses (deprecated)");
  vorn_addInterfaceReference(Cls, (pre + ".memAccess").c_str(),
                             at(offsetof(GrAmbaPort, MemAccess)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Memory used by the amba port for DMA accesses");
  vorn_addInterfaceReference(Cls, (pre + ".irqCtrl").c_str(),
                             at(offsetof(GrAmbaPort, IrqCtrl)), "IrqCtrlIface",
                             1, 0, nullptr, nullptr,
                             "Irq controller used by the amba port to raise "
                             "IRQs");
  struct Plain {
    const char *Suffix;
    size_t Field;
    vorn_Type Kind;
    vorn_PropWriter Wr;
    const char *Doc;
  };
  // Base address and interrupt have a writer because the plug-and-play words depend on them. The
  // other rows pass none, so no rule of this code runs when they are set.
  const Plain plain[] = {
      {"config.baseAddr", offsetof(GrAmbaPort, BaseAddr), voTY_U32,
       setBaseAddr<N>, "Base address"},
      {"config.interrupt", offsetof(GrAmbaPort, Interrupt), voTY_U8, setIrq<N>,
       "Interrupt number"},
      {"config.realCrcCheck", offsetof(GrAmbaPort, RealCrcCheck), voTY_U8,
       nullptr, "If 1, the real CRC value will be calculated and check"},
      {"config.infiniteSpeed", offsetof(GrAmbaPort, InfiniteSpeed), voTY_U8,
       nullptr, "If 1, the pack will be sent immediately"},
      {"config.nsPerByte", offsetof(GrAmbaPort, NsPerByte), voTY_U64, nullptr,
       "Ns it takes to transfer each byte"},
      {"internal.txType", offsetof(GrAmbaPort, TxType), voTY_U8, nullptr,
       "Scheduled transmission type (dma engine/rmap)"},
      {".internal.txCurrChan", offsetof(GrAmbaPort, TxCurrChan), voTY_U8,
       nullptr, "Channel scheduled for transmission"},
      {"internal.txFlags", offsetof(GrAmbaPort, TxFlags), voTY_U32, nullptr,
       "Flags for the scheduled dma engine transfer"},
      {"internal.txHAddr", offsetof(GrAmbaPort, TxHAddr), voTY_U32, nullptr,
       "Header address for the scheduled dma engine transfer"},
      {"internal.txDLength", offsetof(GrAmbaPort, TxDLength), voTY_U32, nullptr,
       "Data length for the scheduled dma engine transfer"},
      {"internal.txDAddr", offsetof(GrAmbaPort, TxDAddr), voTY_U32, nullptr,
       "Data address for the scheduled dma engine transfer"},
      {"config.logTxPkt", offsetof(GrAmbaPort, LogTxPkt), voTY_U8, nullptr,
       "Log Packet transmitted from port"},
      {"config.logRxPkt", offsetof(GrAmbaPort, LogRxPkt), voTY_U8, nullptr,
       "Log Packet received by the port"},
      {"config.logTxHeader", offsetof(GrAmbaPort, LogTxHeader), voTY_U8,
       nullptr, "Log Packet transmitted from port"},
      {"config.logRxHeader", offsetof(GrAmbaPort, LogRxHeader), voTY_U8,
       nullptr, "Log Packet received by the port"},
  };
  for (const Plain &p : plain)
    vorn_addProperty(Cls, (pre + p.Suffix).c_str(), at(p.Field), p.Kind, 1,
                     p.Wr, nullptr, p.Doc);
}

// The comma fold registers the ports one after another in ascending order.
template <unsigned... N>
void registerPorts(vorn_Class *Cls, std::integer_sequence<unsigned, N...>) {
  (registerPort<N>(Cls), ...);
}

} // namespace

// Assigns the fields directly and not through the write rules, so a reset cannot start a
// transmission or call the reset hook again. Base address, interrupt, plug-and-play words and
// references are left alone.
void ambaPortResetRegisters(GrAmbaPort *P) {
  // The bits above 17 set here are outside the mask of ctrlWr(), so a register write cannot change
  // them afterwards.
  P->Ctrl = 0xB8010000u;
  P->Status = 0;
  P->DefaultAddr = 0xFE;
  P->DestKey = 0;
  P->Time = 0;
  for (unsigned c = 0; c < AmbaPortChannels; ++c) {
    // Bits 2 to 4 survive; bit 0, which starts a transmission when written, is cleared together
    // with the status bits.
    P->DmaCtrl[c] &= 0x1Cu;
    P->DmaRxMaxLen[c] &= 0x01FFFFFFu;
    // Keeps the 1 KiB aligned table base and returns the position to the first descriptor:
    // 0x40001230 becomes 0x40001000.
    P->DmaTxDescTableAddr[c] &= ~0x3FFu;
    P->DmaRxDescTableAddr[c] &= ~0x3FFu;
    P->DmaChannelAddr[c] &= 0xFFFFu;
  }
}

void ambaPortMemIfRead(GrSpwRouter *R, unsigned Index,
                       vorn_MemTransaction *Mt) {
  vorn_logDebugFunc(R, "IO read on AMBA port %u at address 0x%lx size %u",
                    Index, static_cast<unsigned long>(Mt->Offset),
                    unsigned(Mt->Size));
  // Has to come before AmbaPorts is indexed, because Index may lie above the configured count.
  if (!configured(R, Index))
    return;
  if (Mt->Size != 2)
    vorn_logError(R, "Invalid read transaction of size %d", int(Mt->Size));
  Register reg;
  // Starts at zero because decode() sets the channel for DMA registers only.
  unsigned c = 0;
  if (!decode(Mt->Offset, reg, c)) {
    vorn_logError(R, "Invalid IO read offset 0x%lx",
                  static_cast<unsigned long>(Mt->Offset));
    return;
  }
  Mt->Value = readReg(&R->AmbaPorts[Index], reg, c);
}

void ambaPortMemIfWrite(GrSpwRouter *R, unsigned Index,
                        vorn_MemTransaction *Mt) {
  vorn_logDebugFunc(R,
                    "IO write on AMBA port %u at address 0x%lx size %u data "
                    "0x%lx",
                    Index, static_cast<unsigned long>(Mt->Offset),
                    unsigned(Mt->Size), static_cast<unsigned long>(Mt->Value));
  if (!configured(R, Index))
    return;
  if (Mt->Size != 2)
    vorn_logError(R, "Invalid write transaction of size %d", int(Mt->Size));
  Register reg;
  unsigned c = 0;
  if (!decode(Mt->Offset, reg, c)) {
    vorn_logError(R, "Invalid IO write offset 0x%lx",
                  static_cast<unsigned long>(Mt->Offset));
    return;
  }
  // The value is cut to the 32 bits of a register, and the write rule then decides which of them
  // are stored and whether an action follows.
  writeReg(R, &R->AmbaPorts[Index], reg, c, uint32_t(Mt->Value));
}

// Registers the interface arrays for the maximum number of ports, whatever count a router is
// configured with, because the class is described before that count matters. Accesses to surplus
// ports are turned away later by configured().
void ambaPortRegisterProperties(vorn_Class *Cls) {
  vorn_addInterfaceArray(Cls, "ambaPortMemAccessIface", "MemAccessIface",
                         AmbaPortsMemAccessIfaces.data(),
                         AmbaPortsMemAccessIfaces.size(),
                         sizeof(vorn_MemAccessIface),
                         "Amba port memory access interface");
  vorn_addInterfaceArray(Cls, "ambaPortApbIface", "ApbIface",
                         AmbaPortsApbPnpIfaces.data(),
                         AmbaPortsApbPnpIfaces.size(), sizeof(vorn_ApbIface),
                         "Apb interface");
  // The sequence length must equal that of the two interface arrays, so that each port gets both
  // its interfaces and its properties.
  registerPorts(Cls,
                std::make_integer_sequence<unsigned, GRSPWROUTER_MAX_AMBA_PORT>());
}

} // namespace spw
} // namespace grlib
} // namespace vorn
