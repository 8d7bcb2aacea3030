//===- Leon2Interrupts.cpp - Mask, priority, pending and force registers --===//
//
// Fifteen interrupts with a mask bit and a priority bit each. The block
// presents to the processor every unmasked high-priority interrupt and the
// low-priority ones numbered below the lowest high-priority one, raising and
// lowering exactly the levels that changed since the last evaluation.
//
//===----------------------------------------------------------------------===//

#include "Leon2SoC.h"

#include "vorn/CmdError.h"
#include "vorn/Commands.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"

#include <string_view>

namespace vorn {
namespace leon2 {
namespace {

// Keeps the interrupt state in IrqPend, IrqForce, IrqMask and InputBits, and turns changes to it
// into raise and lower calls on the connected processor. External lines are first translated to
// internal numbers, then share raiseInterrupt and lowerInterrupt with the internal interface and
// the commands. These end in updateInterrupts, which compares the levels to present with
// IrqSignalStatus and passes on the difference. The processor's acknowledge comes back through
// ackInterrupt, which drops the source and evaluates again.
constexpr uint8_t Leon2ExternalLines[] = {4, 5, 6, 7, 10, 12, 13, 15};
constexpr uint8_t ColeExternalLines[] = {4, 5, 6, 7, 10, 12, 13, 14, 15};

// Must equal the length of the table internalOfLine picks for the same behaviour, because that
// lookup has no bounds check of its own.
unsigned externalLineCount(const Leon2SoC *Dev) {
  return Dev->Behaviour == Leon2 ? 8 : 9;
}

const char *controllerName(const Leon2SoC *Dev) {
  return Dev->IrqControl.Obj && Dev->IrqControl.Obj->Name
             ? Dev->IrqControl.Obj->Name
             : "<none>";
}

// Bits must not be 0, for which __builtin_clz is undefined; 0x90 gives 7.
unsigned highestBit(uint32_t Bits) { return 31u - unsigned(__builtin_clz(Bits)); }

void raiseAtCpu(Leon2SoC *Dev, unsigned Level) {
  if (Dev->IrqControl.Obj && Dev->IrqControl.Iface)
    Dev->IrqControl.Iface->raiseInterrupt(Dev->IrqControl.Obj, uint8_t(Level));
}

/// The refusal of an external line beyond the behaviour's lines; true when
/// the line is refused.
bool refuseLine(Leon2SoC *Dev, uint8_t Line, bool Raise) {
  unsigned count = externalLineCount(Dev);
  // Lines count from 0, so a count of 8 accepts 0 to 7.
  if (Line < count)
    return false;
  const char *what = Raise ? "raise" : "lower";
  const char *behaviour = Dev->Behaviour == Leon2  ? ""
                          : Dev->Behaviour == Cole ? " for COLE"
                                                   : " for CREOLE";
  vorn_logSimError(Dev, "external %s irq %d ignored%s, extint count = %d", what,
                   int(Line), behaviour, int(count));
  return true;
}

// Call only after refuseLine has accepted the line.
uint8_t internalOfLine(const Leon2SoC *Dev, uint8_t Line) {
  return Dev->Behaviour == Leon2 ? Leon2ExternalLines[Line]
                                 : ColeExternalLines[Line];
}

/// A change of external line \p Line, passed on as its internal interrupt.
void externalLineChange(void *Obj, uint8_t Line, bool Raise) {
  Leon2SoC *dev = self(Obj);
  if (refuseLine(dev, Line, Raise))
    return;
  uint8_t irq = internalOfLine(dev, Line);
  if (dev->Behaviour != Creole && dev->LogInterrupts)
    vorn_logInfo(dev,
                 Raise ? "ext interrupt raised %d (internal = %d)"
                       : "ext interrupt lowered %d (internal = %d)",
                 int(Line), int(irq));
  if (Raise)
    raiseInterrupt(dev, irq);
  else
    lowerInterrupt(dev, irq);
}

void externalRaiseInterrupt(void *Obj, uint8_t Line) {
  externalLineChange(Obj, Line, true);
}

void externalLowerInterrupt(void *Obj, uint8_t Line) {
  externalLineChange(Obj, Line, false);
}

void ackInterrupt(void *Obj, uint8_t Level) {
  Leon2SoC *dev = self(Obj);
  if (dev->LogInterrupts)
    vorn_logInfo(dev, "ack irq %d from %s", int(Level), controllerName(dev));
  // The remainder keeps the shift below the word's width: level 33 would select bit 1.
  uint32_t bit = 1u << (Level % 32);
  // A forced interrupt is consumed before a pending one. If a level is both, the first acknowledge
  // clears the force bit and the level stays presented until a second clears the pending bit.
  // Level-triggered inputs still held are latched again at once.
  if (dev->IrqForce & bit)
    dev->IrqForce &= ~bit;
  else
    dev->IrqPend = (dev->IrqPend & ~bit) | (dev->LevelMask & dev->InputBits);
  updateInterrupts(dev);
  freezeCachesOnInterrupt(dev);
}

/// The irq argument of a class command: the last one given, or false.
bool irqArgument(int Argc, const vorn_CmdArg *Argv, int64_t &Irq) {
  bool found = false;
  for (int i = 0; i < Argc; ++i) {
    if (Argv[i].Name && std::string_view(Argv[i].Name) == "irq") {
      Irq = Argv[i].Integer;
      found = true;
    }
  }
  return found;
}

/// Raises or lowers an internal interrupt, given by number 1 to 31.
template <void (*Change)(void *, uint8_t)>
int internalIrqCmd(vorn_Object *Obj, void *Interp, int Argc,
                   const vorn_CmdArg *Argv) {
  // Starts at -1 so that a missing argument fails the range check too.
  int64_t irq = -1;
  if (!irqArgument(Argc, Argv, irq) || irq < 1 || irq > 31)
    return vorn_raiseCmdError(Interp,
                              "invalid interrupt number %d, valid is [1, 31]",
                              int(irq));
  Change(Obj, uint8_t(irq));
  return 0;
}

int raiseExternalIrqCmd(vorn_Object *Obj, void *Interp, int Argc,
                        const vorn_CmdArg *Argv) {
  Leon2SoC *dev = self(Obj);
  int64_t irq = -1;
  // The limit follows the behaviour, 7 for Leon2 and 8 otherwise. Checking it here gives the user
  // a command error before refuseLine could log one.
  int64_t last = int64_t(externalLineCount(dev)) - 1;
  if (!irqArgument(Argc, Argv, irq) || irq < 0 || irq > last)
    return vorn_raiseCmdError(
        Interp, "invalid external interrupt number %d, valid is [0, %d]",
        int(irq), int(last));
  externalRaiseInterrupt(dev, uint8_t(irq));
  return 0;
}

} // namespace

// Callers of the first table use external line numbers from 0, those of the second the interrupt
// numbers themselves.
vorn_IrqCtrlIface ExternalIrqTable = {externalRaiseInterrupt,
                                      externalLowerInterrupt};
vorn_IrqCtrlIface InternalIrqTable = {raiseInterrupt, lowerInterrupt};
vorn_IrqClientIface IrqClientTable = {ackInterrupt, updateInterrupts};

void raiseInterrupt(void *Obj, uint8_t Irq) {
  Leon2SoC *dev = self(Obj);
  uint32_t bit = 1u << (Irq % 32);
  // Only level-triggered lines are remembered as held; for others the pending bit set next is the
  // sole record.
  dev->InputBits |= bit & dev->LevelMask;
  dev->IrqPend |= bit | gpioLevelTerm(dev);
  updateInterrupts(dev);
}

void lowerInterrupt(void *Obj, uint8_t Irq) {
  Leon2SoC *dev = self(Obj);
  uint32_t bit = 1u << (Irq % 32);
  dev->InputBits &= ~bit;
  // The bit is cleared last, so it goes even if gpioLevelTerm supplies it. InputBits was cleared
  // before, so updateInterrupts does not latch it again from there.
  dev->IrqPend = (dev->IrqPend | gpioLevelTerm(dev)) & ~bit;
  updateInterrupts(dev);
}

void updateInterrupts(void *Obj) {
  Leon2SoC *dev = self(Obj);
  dev->IrqPend |= dev->LevelMask & dev->InputBits;
  // The low half of IrqMask enables interrupts, the high half holds their priority bits.
  uint32_t active = (dev->IrqPend | dev->IrqForce) & dev->IrqMask;
  // With IrqMask 0x002000A8 and interrupts 3, 5 and 7 pending, high is 0x20 (5) and low 0x88 (3
  // and 7). The lowest high-priority bit less one is 0x1F, which leaves 3 in low; present becomes
  // 0x28 and 7 is held back.
  uint32_t high = (dev->IrqMask >> 16) & active & 0xFFFF;
  uint32_t low = (~dev->IrqMask >> 16) & active & 0xFFFF;
  if (high)
    low &= (high & -high) - 1;
  uint16_t present = uint16_t(high | low);
  uint16_t changed = uint16_t(present ^ dev->IrqSignalStatus);
  // Changes are passed on from the highest level down; bit 0 is skipped because level 0 is no
  // interrupt.
  for (unsigned n = 15; n >= 1; --n) {
    if (!(changed & (1u << n)))
      continue;
    bool raise = present & (1u << n);
    if (dev->LogInterrupts)
      vorn_logInfo(dev, raise ? "raising irq %d for %s" : "lowering irq %d for %s",
                   int(n), controllerName(dev));
    if (dev->IrqControl.Obj && dev->IrqControl.Iface) {
      if (raise)
        dev->IrqControl.Iface->raiseInterrupt(dev->IrqControl.Obj, uint8_t(n));
      else
        dev->IrqControl.Iface->lowerInterrupt(dev->IrqControl.Obj, uint8_t(n));
    }
  }
  // The reference for the next comparison; without it an unchanged level would be raised again.
  dev->IrqSignalStatus = present;
}

void irqPendWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  // Software reaches bits 15:1; the others keep their value. A held level-triggered input comes
  // back in updateInterrupts, so writing 0 does not remove it.
  dev->IrqPend = (Value & 0xFFFE) | (dev->IrqPend & 0xFFFF0001u);
  updateInterrupts(dev);
}

void irqForceWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  dev->IrqForce = (Value & 0xFFFE) | (dev->IrqForce & 0xFFFF0001u);
  uint32_t requested = dev->IrqForce | dev->IrqPend;
  uint32_t high = (dev->IrqMask >> 16) & requested & 0xFFFF;
  // Bit 0 is left out of the test, so a high-priority bit 0 alone does not hide the low-priority
  // requests.
  uint32_t candidates =
      (high & ~1u) ? high : ((~dev->IrqMask >> 16) & requested & 0xFFFF);
  candidates &= ~1u; // level 0 is no interrupt
  // Just the highest candidate is raised, 0x28 giving level 5; the test also keeps 0 away from
  // highestBit.
  if (candidates)
    raiseAtCpu(dev, highestBit(candidates));
}

void irqClearWrite(void *Obj, unsigned, uint32_t Value) {
  Leon2SoC *dev = self(Obj);
  // Ones clear: with 0x30 pending, writing 0x10 leaves 0x20.
  dev->IrqPend &= ~Value & 0xFFFE;
}

uint32_t irqClearRead(void *, unsigned) { return 0; }

void registerInterruptCommands(vorn_Class *Cls) {
  const struct {
    const char *Name;
    const char *Doc;
    vorn_ClassCommandFunc Func;
  } commands[] = {
      {"raiseInternalIrq", "Raise internally numbered interrupts",
       internalIrqCmd<raiseInterrupt>},
      {"lowerInternalIrq", "Lower internally numbered interrupts",
       internalIrqCmd<lowerInterrupt>},
      {"raiseExternalIrq", "Raise externally numbered interrupts",
       raiseExternalIrqCmd},
  };
  for (const auto &c : commands) {
    void *cmd = vorn_createClassCmd(Cls, c.Name, c.Doc, c.Func);
    // The parameter name must stay the one irqArgument searches for.
    vorn_classCmdAddParam(cmd, "irq", voCOK_Int, 1, "Interrupt number");
  }
}

} // namespace leon2
} // namespace vorn
