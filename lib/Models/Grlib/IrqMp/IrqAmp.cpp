//===- IrqAmp.cpp - The IRQ(A)MP interrupt controller class ---------------===//
//
// Class "IRQAMP": its registers, the decoding of the repeated register
// window and the registration. Reads decode bits 11:0 of the offset, so
// every internal controller reads the same state; writes take the
// controller number C from bits 15:12. A write to the mask or force register
// of processor n is accepted only when n is one of the processors driven and
// C is the controller ICSELR assigns to n; a refused write changes nothing.
//
// The processor 0 force at 0x008, the error mode status at 0x018, the
// reserved word at 0x01C and the asymmetric control at 0x020 are bus-only:
// they have no register name.
//
//===----------------------------------------------------------------------===//

#include "IrqAmp.h"

#include "GrlibDevice.h"
#include "InterruptRegisterFields.h"
#include "RegisterTable.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SignalIface.h"

#include <cstddef>
#include <cstdlib>

namespace {

using namespace vorn::grlib;
using vorn::grlib::IrqAmp;

// Applied to the offset before lookup, so offset 0x3084 reaches the register at 0x084; its bits
// 15:12, here 3, count only for writes.
constexpr uint32_t WindowMask = 0xFFF;
constexpr uint32_t MaskBase = 0x040;
constexpr uint32_t ForceBase = 0x080;

// --- Controller selection --------------------------------------------------

/// The controller ICSELR assigns to processor N.
unsigned controllerOf(const IrqAmp &Dev, unsigned N) {
  // Fields are packed from the top: processor 0 sits in bits 31:28 of word 0, and processor 9 uses
  // word 1 with a shift of 24, bits 27:24. N must be below 16, as there are just two words.
  return (Dev.Icselr[N / 8] >> (28 - 4 * (N % 8))) & 0xF;
}

/// The bits of ICSELR word W that hold fields of processors driven.
uint32_t selectMask(const IrqAmp &Dev, unsigned W) {
  unsigned count = cpuCount(Dev.Irq);
  // Word 0 holds processors 0 to 7 and word 1 those from 8 up. With 10 processors word 0 has 8
  // fields and word 1 has 2.
  unsigned fields =
      W == 0 ? (count < 8 ? count : 8) : (count > 8 ? count - 8 : 0);
  if (fields == 0)
    return 0;
  // Four fields give ~(0xFFFFFFFF >> 16) = 0xFFFF0000. Eight fields are handled apart, since
  // shifting a 32-bit value by 32 is undefined.
  return fields >= 8 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (4 * fields));
}

void writeSelect(void *Obj, unsigned W, uint32_t V) {
  IrqAmp &dev = *irqAmp(Obj);
  // The lock is tested at each write and the old word is kept. It lasts until reset or until a
  // write to 0x020 with bit 0 clear.
  if (dev.AsmpCtrl & 1) {
    vorn_logTargetError(&dev, "Wrote to ICSELR%u but ASMPCTRL.L is set", W);
    return;
  }
  // Fields of processors that are not driven are stored as 0, whatever was written.
  dev.Icselr[W] = V & selectMask(dev, W);
}

/// Whether processor N's mask (or force) may be written through
/// controller C; logs the refusal.
bool mayWriteThrough(IrqAmp &Dev, bool IsMask, unsigned N, unsigned C,
                     uint32_t V, uint32_t Offset) {
  unsigned count = cpuCount(Dev.Irq);
  // The table has MaxIrqCpus mask and force slots whatever the configured count, so N can name a
  // processor that is not driven. This test comes first so that the controller comparison is made
  // for driven processors only.
  if (N >= count) {
    if (IsMask)
      vorn_logTargetError(&Dev,
                          "Wrote %.8x to MASK of processor %d (offset 0x%.3x) "
                          "but IRQ controller is configured for %d processors.",
                          V, int(N), Offset, int(count));
    else
      vorn_logTargetError(&Dev,
                          "Wrote to FORCE of processor %d but IRQ controller "
                          "is configured for %d processors.",
                          int(N), int(count));
    return false;
  }
  // After a reset ICSELR is 0, so every processor belongs to controller 0 and only the first copy
  // of the window can write masks and forces.
  unsigned assigned = controllerOf(Dev, N);
  if (C == assigned)
    return true;
  vorn_logTargetError(&Dev,
                      IsMask ? "Wrote to MASK of processor %d using irq ctrl "
                               "%d assigned to processor %d."
                             : "Wrote to FORCE of processor %d using irq ctrl "
                               "%d assigned to processor %d.",
                      int(N), int(C), int(assigned));
  return false;
}

// --- Registers -------------------------------------------------------------

/// Bits 31:17 of the value clear force bits, bits 15:1 set them.
void writeForce(void *Obj, unsigned N, uint32_t V) {
  IrqAmp &dev = *irqAmp(Obj);
  uint32_t &force = dev.Irq.Force[N];
  force = (V | (force & ~(V >> 16))) & 0xFFFE;
  // Must follow the store: evaluate gets only the device and N, so it can see the new force word
  // only through the record.
  evaluate(dev, N);
}

// The processor count is merged in at read time and never stored in AsmpCtrl. Four processors with
// L set read as 0x30000001.
uint32_t asmpCtrlWord(const IrqAmp &Dev) {
  return (uint32_t(cpuCount(Dev.Irq) - 1) << 28) | Dev.AsmpCtrl;
}

// Byte offset of a member within IrqAmp, used by both the register table and the properties.
#define FIELD(Name) VORN_OFFSETOF(IrqAmp, Name)

// Field lists are passed on without a length, so the entry with a null name has to stay last.
inline constexpr vorn_FieldInfo SelectFields[] = {
    {"ICSEL",
     "Interrupt controller of each of eight processors, 4 bits "
     "each from the first processor down",
     0xFFFFFFFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo CounterFields[] = {
    {"TCNT", "Timestamp counter", 0xFFFFFFFF, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};
// These masks repeat StampSetsShift, StampS1, StampS2, StampKeep and StampLine from IrqAmp.h;
// change both together.
inline constexpr vorn_FieldInfo StampControlFields[] = {
    {"TSTAMP", "Number of timestamp register sets", 0xF8000000, 0, 0},
    {"S1", "Assertion stamp taken; writing 1 clears it", 0x04000000, 0, 1},
    {"S2", "Acknowledge stamp taken; writing 1 clears it", 0x02000000, 0, 1},
    {"KS", "Keep the first stamp until S1 or S2 is cleared", 0x00000020, 0, 1},
    {"TSISEL", "Interrupt line stamped", 0x0000001F, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo StampFields[] = {
    {"TASSERTION", "Cycle count at the stamp", 0xFFFFFFFF, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};
// Bit 16+n resets processor n and bit n boots it: 0x00040002 resets processor 2 and boots
// processor 1, provided both are driven.
inline constexpr vorn_FieldInfo ProcessorBootFields[] = {
    {"RESET", "Reset processor n", 0xFFFF0000, 0, 1},
    {"BOOT", "Boot processor n", 0x0000FFFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};

// The numbers after the description are offset, count and stride. The four timestamp registers
// interleave with stride 0x10, so ITSTMPC of set 2 is at 0x104 + 0x20 = 0x124. Entry order
// matters, because the mask and force entries are also picked out by position.
constexpr vorn::device::RegisterSpec Registers[] = {
    {"irqLevel", "Interrupt level", 0x000, 1, 4, FIELD(Irq.Level), nullptr,
     writeLevel<IrqAmp>, true, 0, LevelFields},
    {"irqPending", "Interrupt pending", 0x004, 1, 4, FIELD(Irq.Pending),
     nullptr, writePending<IrqAmp>, false, 0, PendingFields},
    {"irqClear", "Interrupt clear", 0x00C, 1, 4, FIELD(Irq.Clear), nullptr,
     writeClear<IrqAmp>, false, 0, ClearFields},
    {"mpStatus", "Multiprocessor status", 0x010, 1, 4, FIELD(MpStatusSlot),
     readMpStatus, writeMpStatus, false, 0, MpStatusFields},
    {"broadcast", "Broadcast", 0x014, 1, 4, FIELD(Irq.Broadcast), nullptr,
     writeBroadcast<IrqAmp>, false, 0, BroadcastFields},
    {"ICSELR", "Interrupt controller select", 0x024, 2, 4, FIELD(Icselr),
     nullptr, writeSelect, false, 0, SelectFields},
    {"mask", "Processor interrupt mask", MaskBase, MaxIrqCpus, 4,
     FIELD(Irq.Mask), nullptr, writeMask<IrqAmp>, false, 0, MaskFields},
    {"force", "Processor interrupt force", ForceBase, MaxIrqCpus, 4,
     FIELD(Irq.Force), nullptr, writeForce, false, 0, ProcessorForceFields},
    {"extIntAck", "Extended interrupt acknowledge", 0x0C0, MaxIrqCpus, 4,
     FIELD(Irq.ExtIntAck), nullptr, writeExtIntAck<IrqAmp>, false, 0,
     ExtIntAckFields},
    {"ITCNT", "Interrupt timestamp counter", 0x100, TimestampSets, 0x10,
     FIELD(ItCnt), readTimestampCounter, writeTimestampCounter, false, 0,
     CounterFields},
    {"ITSTMPC", "Interrupt timestamp control", 0x104, TimestampSets, 0x10,
     FIELD(ItStmpC), nullptr, writeTimestampControl, false, 0,
     StampControlFields},
    {"ITSTAMPAS", "Interrupt assertion timestamp", 0x108, TimestampSets, 0x10,
     FIELD(ItStampAs), nullptr, writeAssertStamp, false, 0, StampFields},
    {"ITSTAMPAC", "Interrupt acknowledge timestamp", 0x10C, TimestampSets, 0x10,
     FIELD(ItStampAc), nullptr, writeAckStamp, false, 0, StampFields},
    {"bootAddress", "Boot addresses", 0x200, MaxIrqCpus, 4, FIELD(BootAddress),
     readBootAddress, writeBootAddress, false, 0xC0000000, BootAddressFields},
    {"PBOOT", "Processor boot register", 0x240, 1, 4, FIELD(PBoot),
     readProcessorBoot, writeProcessorBoot, false, 0, ProcessorBootFields},
    {"interruptMap", "Interrupt map", 0x300, 8, 4, FIELD(Irq.InterruptMap),
     nullptr, nullptr, false, 0, InterruptMapFields},
};

using Table = vorn::device::RegisterTable<Registers>;
// Positions of "mask" and "force" in Registers. memWrite recognises the two by these addresses, so
// an entry inserted ahead of them without adjusting the indices would move the controller check to
// other registers.
const vorn::device::RegisterSpec &MaskSpec = Registers[6];
const vorn::device::RegisterSpec &ForceSpec = Registers[7];

// --- Bus -------------------------------------------------------------------

const char *initiatorName(const vorn_MemTransaction *Mt) {
  // Both the initiator and its name may be null; the result is printed with %s, so a fallback
  // string is needed.
  const char *name =
      Mt->Initiator ? vorn_nameForObject(Mt->Initiator) : nullptr;
  return name ? name : "unknown";
}

/// The bus-only words; false when Offset is not one of them.
bool readBusOnly(IrqAmp &Dev, uint32_t Offset, uint32_t &Value) {
  switch (Offset) {
  case 0x008:
    // The same word that the force register of processor 0 shows at 0x080.
    Value = Dev.Irq.Force[0];
    return true;
  case 0x018:
    if (Dev.HasErrorModeStatusRegister) {
      // Polls the processors for their halted state instead of returning a stored word, and
      // refreshes ErrStat on the way.
      Value = readErrorMode(Dev);
    } else {
      vorn_logTargetWarning(&Dev, "Read error mode status register, but it is "
                                  "disabled in the IRQAMP configuration.");
      // A disabled register still counts as decoded, so the caller does not log it as unknown too.
      Value = 0;
    }
    return true;
  case 0x01C:
    Value = 0;
    return true;
  case 0x020:
    Value = asmpCtrlWord(Dev);
    return true;
  default:
    return false;
  }
}

// Returns true when the offset is one of the bus-only words, even if the write was refused or
// ignored; memWrite then skips the table.
bool writeBusOnly(IrqAmp &Dev, uint32_t Offset, unsigned Controller,
                  uint32_t V) {
  switch (Offset) {
  case 0x008:
    // This address is tied to controller 0 itself. ICSELR is not consulted, unlike for the force
    // register at 0x080.
    if (Controller != 0) {
      vorn_logTargetError(&Dev,
                          "Attempt to write to IFORCE0 using interrupt "
                          "controller %d",
                          int(Controller));
      return true;
    }
    // Replaces the whole word, with no clear half. With force 0x0006, writing 0x0008 here leaves
    // 0x0008, while the same write at 0x080 gives 0x000E.
    Dev.Irq.Force[0] = V & 0xFFFE;
    evaluate(Dev, 0);
    return true;
  case 0x018:
    if (Dev.HasErrorModeStatusRegister)
      writeErrorMode(Dev, V);
    else
      vorn_logTargetWarning(&Dev, "Write error mode status register, but it "
                                  "is disabled in the IRQAMP configuration.");
    return true;
  case 0x01C:
    return true;
  case 0x020:
    // Only the low two bits are kept; the processor count in bits 31:28 cannot be changed from the
    // bus.
    Dev.AsmpCtrl = V & 3;
    return true;
  default:
    return false;
  }
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  IrqAmp &dev = *irqAmp(Obj);
  Mt->Cycles = 0;
  uint32_t offset = uint32_t(Mt->Offset) & WindowMask;
  uint32_t value = 0;
  // The bus-only words go first because the table has no slots for them. If neither knows the
  // offset, value is still 0 and the read completes with that.
  if (!readBusOnly(dev, offset, value)) {
    if (const vorn::device::RegisterSlot *slot = Table::map().find(offset))
      value = vorn::device::RegisterMap::read(&dev, *slot);
    else
      vorn_logError(&dev, "read unknown register @ 0x%.8x", uint32_t(Mt->Pa));
  }
  Mt->Value = value;
  // The offset is logged unmasked, so the trace shows which copy of the window was used.
  if (dev.TraceReads)
    vorn_logInfo(&dev, "%s read [0x%.8x] -> 0x%.8x", initiatorName(Mt),
                 uint32_t(Mt->Offset), value);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  IrqAmp &dev = *irqAmp(Obj);
  Mt->Cycles = 0;
  uint32_t value = uint32_t(Mt->Value);
  // Traced before decoding, so refused and unknown writes appear too, with the value as written
  // and not as stored.
  if (dev.TraceWrites)
    vorn_logInfo(&dev, "%s wrote [0x%.8x] <- 0x%.8x", initiatorName(Mt),
                 uint32_t(Mt->Offset), value);
  uint32_t offset = uint32_t(Mt->Offset) & WindowMask;
  // Taken from the unmasked offset. A write to 0x3084 gives controller 3 and offset 0x084, the
  // force of processor 1, and passes only if ICSELR0 bits 27:24 hold 3.
  unsigned controller = unsigned(Mt->Offset >> 12) & 0xF;
  if (writeBusOnly(dev, offset, controller, value))
    return;
  const vorn::device::RegisterSlot *slot = Table::map().find(offset);
  // Unknown offsets are dropped without a message, whereas memRead logs an error for them.
  if (!slot)
    return;
  bool isMask = slot->Spec == &MaskSpec;
  // The check has to sit here, since the register writers receive only the object, index and value
  // and cannot tell which controller was used.
  if ((isMask || slot->Spec == &ForceSpec) &&
      !mayWriteThrough(dev, isMask, slot->Index, controller, value, offset))
    return;
  vorn::device::RegisterMap::write(&dev, *slot, value);
}

// --- Lifecycle -------------------------------------------------------------

void reset(void *Obj, int) {
  // Also run by create on a new record. The assignments below leave the configuration bytes, the
  // interrupt counters and the legacy control flag as they are.
  IrqAmp &dev = *irqAmp(Obj);
  InterruptState &s = dev.Irq;
  s.Pending = 0;
  s.Broadcast = 0;
  dev.Reserved = 0;
  dev.AsmpCtrl = 0;
  // Stored directly, so the ICSELR lock does not get in the way; all processors return to
  // controller 0.
  dev.Icselr[0] = dev.Icselr[1] = 0;
  for (unsigned n = 0; n < MaxIrqCpus; ++n) {
    s.Mask[n] = s.Force[n] = s.ExtIntAck[n] = 0;
    // Keeps address bits 29:3, sets the top two bits and clears the low three: 0x40001001 becomes
    // 0xC0001000, and a new record gets 0xC0000000. As this bypasses writeBootAddress, no
    // processor is told of the address or restarted.
    dev.BootAddress[n] = 0xC0000000u | (dev.BootAddress[n] & 0x3FFFFFF8u);
  }
  resetTimestamps(dev);
  identityMap(s);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The zeroed memory leaves references unconnected and optional registers disabled, so only
  // nonzero defaults are set below.
  IrqAmp *dev = static_cast<IrqAmp *>(std::calloc(1, sizeof(IrqAmp)));
  if (!dev)
    return nullptr;
  dev->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x00D, 3, 0);
  dev->Pnp.Bar = 0x0000FFF1;
  dev->Irq.NCpu = 1;
  dev->InterruptLogMask = ~uint64_t(0);
  reset(dev, 0);
  // Super must stay the first member: irqAmp casts the object pointer straight back to the record,
  // and dispose frees that same pointer.
  return &dev->Super;
}

// Pairs with the calloc in create. No destructor runs, so a member that owns memory would need its
// own release here.
void dispose(void *Obj) { std::free(Obj); }

// --- Properties and interfaces ---------------------------------------------

void writeNumberOfTimeStamps(void *Obj, vorn_Propval Val, int) {
  // A plain byte store would not be enough, because the count also appears in the TSTAMP field of
  // the control words.
  setNumberOfTimeStamps(*irqAmp(Obj), vorn_asUnsigned(Val));
}
// The value is ignored and the byte keeps its old content.
void writeExperimentalDisableExtIrqBit(void *Obj, vorn_Propval, int) {
  vorn_logWarning(Obj, "config.experimentalDisableExtIrqBit is deprecated, the "
                       "issue it works around is fixed. The property has no "
                       "effect and will be removed later.");
}
// Reading the property has effects: it polls the processors, updates ErrStat and logs a line. It
// does so even when config.hasErrorModeStatusRegister is 0, which gates only the bus access.
vorn_Propval readErrStat(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U32, readErrorMode(*irqAmp(Obj)));
}
// Asks each connected processor whose bit is set to enter halted mode. ErrStat itself changes only
// at the next read.
void writeErrStat(void *Obj, vorn_Propval Val, int) {
  writeErrorMode(*irqAmp(Obj), uint32_t(vorn_asUnsigned(Val)));
}

// While the flag is set, mpStatus, bootAddress and PBOOT read 0 and ignore writes.
// config.legacyCpuControlDisabled is the same byte, so the latest change from either side holds.
void legacyDisable(void *Obj) { irqAmp(Obj)->LegacyCpuControlDisabled = 1; }
void legacyEnable(void *Obj) { irqAmp(Obj)->LegacyCpuControlDisabled = 0; }

// The second callback is deliberately empty; calling it changes nothing in the controller.
vorn_IrqCtrlIface IrqIface = {externalRaiseInterrupt<IrqAmp>,
                              [](void *, uint8_t) {}};
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, mapApbDevice<IrqAmp>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {apbPnpOf<IrqAmp>};
vorn_SignalIface LegacyDisableIface = {legacyDisable, legacyEnable};

void addU8(vorn_Class *Cls, const char *Name, int Offset,
           vorn_PropWriter Writer = nullptr, const char *Doc = "") {
  vorn_addProperty(Cls, Name, Offset, voTY_U8, 1, Writer, nullptr, Doc);
}

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("IRQAMP", create, dispose);
  // Without a class there is nothing to attach to, so no property, interface or command is added.
  if (!cls)
    return;
  addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  addU8(cls, "config.nCpu", FIELD(Irq.NCpu), writeNCpu<IrqAmp>);
  addU8(cls, "config.enExtIrq", FIELD(Irq.EnExtIrq));
  // One counter per processor, incremented by IrqAmp::signalled.
  vorn_addProperty(cls, "raisedInterrupts", FIELD(RaisedInterrupts), voTY_U64,
                   MaxIrqCpus, nullptr, nullptr, "");
  vorn_addProperty(cls, "irqSignalStatus", FIELD(Irq.SignalStatus), voTY_U16,
                   MaxIrqCpus, nullptr, nullptr, "");
  vorn_addProperty(cls, "acknowledgedInterrupts", FIELD(AcknowledgedInterrupts),
                   voTY_U64, MaxIrqCpus, nullptr, nullptr, "");
  addU8(cls, "config.logInterrupts", FIELD(Irq.LogInterrupts));
  vorn_addProperty(cls, "config.interruptLogMask", FIELD(InterruptLogMask),
                   voTY_U64, 1, nullptr, nullptr, "");
  addU8(cls, "config.traceReads", FIELD(TraceReads));
  addU8(cls, "config.traceWrites", FIELD(TraceWrites));
  addU8(cls, "config.bootReg", FIELD(BootReg), nullptr,
        "Enable boot address registers");
  addU8(cls, "config.irqMapping", FIELD(Irq.IrqMapping), nullptr,
        "Enable interrupt mapping");
  addU8(cls, "config.experimentalDisableExtIrqBit",
        FIELD(ExperimentalDisableExtIrqBit), writeExperimentalDisableExtIrqBit,
        "Disable setting the shared ext-irq bit when raising interrupts "
        "(deprecated)");
  addU8(cls, "config.hasErrorModeStatusRegister",
        FIELD(HasErrorModeStatusRegister), nullptr,
        "Enable error mode status register");
  addU8(cls, "config.hasProcessorBootRegister", FIELD(HasProcessorBootRegister),
        nullptr, "Enable processor boot register");
  addU8(cls, "config.numberOfTimeStamps", FIELD(NumberOfTimeStamps),
        writeNumberOfTimeStamps, "Number of timestamp registers");
  addU8(cls, "config.legacyCpuControlDisabled",
        FIELD(LegacyCpuControlDisabled));
  // Both accessors are given, so a read reports the processors' current state and not what was
  // last written.
  vorn_addProperty(cls, "ERRSTAT", FIELD(ErrStat), voTY_U32, 1, writeErrStat,
                   readErrStat, "Error mode status register");
  vorn_addProperty(cls, "irqTimestampMap", FIELD(IrqTimestampMap), voTY_U32,
                   BusLines, nullptr, nullptr,
                   "Auxiliary helper properties to map IRQ numbers to "
                   "timestamp counters");
  Table::publish(cls);

  addRoutingInterfaces<IrqAmp>(cls, &IrqIface,
                               "Upstream interrupt controllers");
  // Entry N belongs to processor N and is used by writeBootAddress. If it is left unconnected, a
  // boot address write still stores the value but logs an error.
  vorn_addInterfaceReference(
      cls, "dynamicReset", FIELD(DynamicReset),
      "vorn::DynamicResetAddressIface", MaxIrqCpus, 0, nullptr, nullptr,
      "Dynamic reset address interface (typically implemented by CPU)");
  vorn_addPort(cls, "irqCtrl", "IrqClientIface", "irq port");
  addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  vorn_addInterface(cls, "LegacyDisableIface", "SignalIface",
                    &LegacyDisableIface, 0,
                    "Signal interface to toggle legacy mode.");

  addRaiseExternalIrqCmd<IrqAmp>(cls);
}
