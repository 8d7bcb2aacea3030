//===- GPIO.cpp - The general-purpose I/O block ----------------------------===//
//
// Sixteen pins, pin n at bit 0x80000000 >> n of every register. Incoming
// edges on input pins set the data and event bits and raise the pin's
// interrupt when unmasked; a pin turned into an output raises its outgoing
// signal. The low sixteen register bits are storage only.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include "vorn/SignalIface.h"

#include <array>
#include <cstddef>
#include <utility>

namespace vorn {
namespace p2020 {
namespace gpio {
namespace {

// Models the pins as six 32-bit words that bus accesses and incoming signals both change. Bus
// accesses are decoded to a word index and writes go through writeRegister, where a change of
// direction can drive outgoing signals. Incoming edges arrive through a table with one pair of
// functions per pin and end in pinRaise or pinLower, which ignore pins set as outputs. init
// publishes the class, its signal and interrupt connections, the register bank and two views of
// the data register.
constexpr unsigned PinCount = 16;
constexpr unsigned RegisterCount = 6;

// Super has to stay the first member: create hands out its address, and self casts that address
// straight back to GPIO.
struct GPIO {
  vorn_Object Super;
  vorn_IfaceRef IrqCtrl;
  vorn_IfaceRef OutSignals[PinCount];
  uint32_t Regs[RegisterCount]; ///< GPDIR, GPODR, GPDAT, GPIER, GPIMR, GPICR
};

// The values are both indexes into Regs and bus offsets divided by 4, so GPIMR, 4, is found at
// 0x10. Reordering them would move the registers.
enum { GPDIR, GPODR, GPDAT, GPIER, GPIMR, GPICR };

GPIO *self(void *Obj) { return static_cast<GPIO *>(Obj); }
uint32_t pinBit(unsigned N) { return 0x80000000u >> N; }

void writeRegister(GPIO *G, unsigned R, uint32_t V) {
  switch (R) {
  case GPDIR: {
    // Picks the pins that change from input to output, so the old value must be read before V is
    // stored. With 0x80000000 stored and 0xC0000000 written, only pin 1 is raised. Turning a pin
    // back into an input signals nothing.
    uint32_t rising = V & ~G->Regs[GPDIR];
    for (unsigned n = 0; n < PinCount; ++n) {
      const vorn_IfaceRef &out = G->OutSignals[n];
      // Pins with nothing connected are passed over.
      if ((rising & pinBit(n)) && out.Obj && out.Iface)
        static_cast<vorn_SignalIface *>(out.Iface)->raise(out.Obj);
    }
    G->Regs[GPDIR] = V;
    break;
  }
  case GPIER:
    G->Regs[GPIER] = V >= 0xFFFF0000u ? 0 : V;
    break;
  default:
    G->Regs[R] = V;
    break;
  }
}

// Accepts the aligned offsets 0 to 0x14, so 0x08 gives 2. On failure *R is not written, and
// callers must not use it.
bool decode(GPIO *G, uint64_t Offset, unsigned *R) {
  if (Offset % 4 != 0 || Offset > 0x14) {
    vorn_logError(G, "Unknown register at offset 0x%x", unsigned(Offset));
    return false;
  }
  *R = unsigned(Offset / 4);
  return true;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  GPIO *g = self(Obj);
  Mt->Cycles = 0;
  unsigned r;
  // A rejected offset leaves Mt->Value as it was.
  if (decode(g, Mt->Offset, &r))
    Mt->Value = g->Regs[r];
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  GPIO *g = self(Obj);
  Mt->Cycles = 0;
  unsigned r;
  if (decode(g, Mt->Offset, &r))
    writeRegister(g, r, uint32_t(Mt->Value));
}

// Pin 3 uses bit 0x10000000. The previous level is not compared, so a second raise without a lower
// in between signals again.
void pinRaise(GPIO *G, unsigned N) {
  vorn_logDebugFunc(G, "sigRaise for signal %d was called", int(N));
  uint32_t b = pinBit(N);
  if (G->Regs[GPDIR] & b)
    return;
  // A set GPICR bit suppresses both the event and the interrupt for a rising edge; the data bit
  // below still follows the pin.
  if (!(G->Regs[GPICR] & b)) {
    if (G->Regs[GPIMR] & b)
      raiseIrq(G->IrqCtrl, uint8_t(N));
    G->Regs[GPIER] |= b;
  }
  G->Regs[GPDAT] |= b;
}

void pinLower(GPIO *G, unsigned N) {
  vorn_logDebugFunc(G, "sigLower for signal %d was called", int(N));
  uint32_t b = pinBit(N);
  if (G->Regs[GPDIR] & b)
    return;
  // Unlike a rising edge, this one does not depend on GPICR. The interrupt is raised and lowered
  // at once, so the line is left low.
  if (G->Regs[GPIMR] & b) {
    raiseIrq(G->IrqCtrl, uint8_t(N));
    lowerIrq(G->IrqCtrl, uint8_t(N));
  }
  G->Regs[GPIER] |= b;
  G->Regs[GPDAT] &= ~b;
}

// A signal function receives just the object, so the pin number is compiled into a separate
// function for each pin.
template <unsigned N> void raisePin(void *Obj) { pinRaise(self(Obj), N); }
template <unsigned N> void lowerPin(void *Obj) { pinLower(self(Obj), N); }

// Expands N to 0 through 15, so that entry n holds the two functions of pin n.
template <size_t... N>
constexpr std::array<vorn_SignalIface, PinCount>
signalTables(std::index_sequence<N...>) {
  return {{{raisePin<N>, lowerPin<N>}...}};
}
std::array<vorn_SignalIface, PinCount> SignalTables =
    signalTables(std::make_index_sequence<PinCount>());

// Clearing GPDIR makes the pins inputs again. The words are set directly, so no signal or
// interrupt is sent.
void reset(void *Obj, int) {
  for (uint32_t &r : self(Obj)->Regs)
    r = 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  GPIO *g = newRecord<GPIO>();
  return g ? &g->Super : nullptr;
}

// Masks out the output pins and moves the upper half down, which puts pin 0 at bit 15. With GPDAT
// 0xC0000000 and GPDIR 0x40000000 this gives 0x8000, and outputData gives 0x4000.
vorn_Propval inputData(void *Obj, int) {
  GPIO *g = self(Obj);
  return vorn_unsignedPropval(
      voTY_U16, (g->Regs[GPDAT] & ~g->Regs[GPDIR]) >> 16);
}
vorn_Propval outputData(void *Obj, int) {
  GPIO *g = self(Obj);
  return vorn_unsignedPropval(voTY_U16,
                              (g->Regs[GPDAT] & g->Regs[GPDIR]) >> 16);
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

// Offset serves twice, as the position within Regs and as the bus offset, which works because the
// words are stored in bus order.
template <uint32_t Offset>
void addRegister(vorn_RegisterBank *Bank, const char *Name) {
  vorn_addRegister(Bank, Name, uint32_t(offsetof(GPIO, Regs) + Offset),
                   voTY_U32, 1, busWriter<memWrite, Offset>,
                   busReader<memRead, Offset>, "", Offset, 0);
}

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("GPIO", create, freeRecord);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "outSignals", VORN_OFFSETOF(GPIO, OutSignals),
                             "SignalIface", int(PinCount), 0, nullptr, nullptr,
                             "");
  vorn_requireInterface(cls, "outSignals", "SignalIface");
  // The stride is the size of one table entry, so index n selects the functions of pin n.
  vorn_addInterfaceArray(cls, "SignalIface", "SignalIface", SignalTables.data(),
                         PinCount, sizeof(vorn_SignalIface),
                         "Incomming signals");
  vorn_addInterfaceReference(cls, "irqCtrl", VORN_OFFSETOF(GPIO, IrqCtrl),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr, "");
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface, "",
                             "", "");
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  addRegister<0x00>(bank, "GPDIR");
  addRegister<0x04>(bank, "GPODR");
  addRegister<0x08>(bank, "GPDAT");
  addRegister<0x0C>(bank, "GPIER");
  addRegister<0x10>(bank, "GPIMR");
  addRegister<0x14>(bank, "GPICR");
  vorn_addPseudoProperty(cls, "inputData", voTY_U16, 1, nullptr, inputData,
                         nullptr, nullptr, "Input data register.");
  vorn_addPseudoProperty(cls, "outputData", voTY_U16, 1, nullptr, outputData,
                         nullptr, nullptr, "Output data register.");
}

} // namespace gpio
} // namespace p2020
} // namespace vorn
