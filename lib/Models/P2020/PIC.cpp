//===- PIC.cpp - Selection, acknowledge and the PIC register window --------===//
//
// Every source raised as a normal interrupt is pending on both cores; each
// core is signalled for the highest-priority pending, unmasked source above
// what it has in service and above its task priority, when that source is
// routed to it. Critical routing bypasses the pending sets.
//
//===----------------------------------------------------------------------===//

#include "PIC.h"

#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/Commands.h"
#include "vorn/CpuIface.h"

#include <cstddef>
#include <cstdio>

namespace vorn {
namespace p2020 {
namespace pic {
namespace {

// --- Source sets ---------------------------------------------------------

void add(uint64_t *Set, unsigned S) { Set[S / 64] |= uint64_t(1) << (S % 64); }
// The mask is built in 64 bits before the complement, so clearing one source leaves the other 63
// bits of its word alone. Source 70, for example, is bit 6 of word 1.
void remove(uint64_t *Set, unsigned S) {
  Set[S / 64] &= ~(uint64_t(1) << (S % 64));
}

// A core's set is 128 bits wide and takes two neighbouring words of IPR: core 0 has words 0 and 1,
// core 1 has words 2 and 3. The returned pointer aliases the record, so add and remove change the
// live state. ISR is laid out the same way.
uint64_t *pending(PIC *P, unsigned C) { return &P->IPR[2 * C]; }
uint64_t *inService(PIC *P, unsigned C) { return &P->ISR[2 * C]; }

// Priority is bits 16 to 19 of a VPR, so it ranges from 0 to 15: 0x000A1234 gives 10. The low 16
// bits are the vector that evaluate copies to IACK.
unsigned priorityOf(uint32_t Vpr) { return (Vpr >> 16) & 0xF; }

/// The highest priority whose set meets A (and not B when given), or -1;
/// Lowest gets the lowest source number at that priority.
int highest(const PIC *P, const uint64_t *A, const uint64_t *Without,
            unsigned *Lowest) {
  // The scan looks at PrioritySets rather than at each VPR, so a source is found only under the
  // priority it is filed at. writeVpr has to keep those sets in step with Vpr.
  for (int p = 15; p >= 0; --p) {
    for (unsigned w = 0; w < 2; ++w) {
      uint64_t bits = A[w] & P->PrioritySets[p][w];
      if (Without)
        bits &= ~Without[w];
      // The test also guards __builtin_ctzll, whose result is undefined for zero. Word 0 is tried
      // before word 1, which is what makes the reported source the lowest at that priority.
      if (bits) {
        if (Lowest)
          *Lowest = w * 64 + unsigned(__builtin_ctzll(bits));
        return p;
      }
    }
  }
  // -1 lies below priority 0, so callers can compare results directly and an empty set loses to
  // any source found.
  return -1;
}

// Input 0 of a core's controller carries normal requests; raiseSource uses input 1 for critical
// ones. currentInt mirrors the state of input 0, one bit per core, so line and bit must change
// together.
void signalCore(PIC *P, unsigned C) {
  raiseIrq(P->irqCtrl[C], 0);
  P->currentInt |= uint8_t(1u << C);
}
void withdrawCore(PIC *P, unsigned C) {
  lowerIrq(P->irqCtrl[C], 0);
  P->currentInt &= uint8_t(~(1u << C));
}

// Run after a change to a core's pending or in-service set. It can raise the core's request but
// does not withdraw one; acknowledge does that.
void evaluate(PIC *P, unsigned C) {
  unsigned n = 0;
  int l = highest(P, pending(P, C), P->MaskSet, &n);
  int u = highest(P, inService(P, C), nullptr, nullptr);
  // Equal priority does not preempt: with a source of priority 5 in service, a pending 5 waits and
  // a pending 6 goes on. The test also covers the idle case, where both results are -1, so n is
  // not used unless a source was found.
  if (u >= l)
    return;
  // The candidate is latched before the task priority and routing tests, so IRR and IACK can name
  // a source for which the core has not been signalled.
  P->IRR[C] = n;
  P->IACK[C] = P->Vpr[n] & 0xFFFF;
  // The task priority must be strictly lower than the source's. A CTPR of 15 therefore holds back
  // everything, and a source of priority 0 is not signalled even with a CTPR of 0.
  if ((P->CTPR[C] & 0xF) >= priorityOf(P->Vpr[n]))
    return;
  // Bits 0 and 1 of the destination register select cores 0 and 1. This is where routing takes
  // effect for normal interrupts, since raiseSource adds the source to both pending sets.
  if (!(P->Dr[n] & (1u << C)))
    return;
  signalCore(P, C);
}

// Moves the highest pending source into service and returns its vector. It changes state, so each
// call stands for one interrupt taken and needs a matching endOfInterrupt. The 0x00A0 register
// read, the IACK property and the ackIrq command all end up here.
uint32_t acknowledge(PIC *P, unsigned C) {
  if (P->logInterrupts)
    vorn_logTrace(P, "Acknowledging interrupt %d for cpu %d", 0, int(C));
  withdrawCore(P, C);
  unsigned n = 0;
  // With nothing pending, the spurious vector is returned and no source enters service, so such an
  // acknowledge leaves nothing for endOfInterrupt to retire.
  if (highest(P, pending(P, C), nullptr, &n) < 0) {
    withdrawCore(P, C);
    return P->SVR;
  }
  // An edge source is used up by the acknowledge. A level source stays pending until lowerSource
  // removes it, so it can be signalled again after the end of interrupt while its line is still
  // up.
  if (!(P->Vpr[n] & VprLevel))
    remove(pending(P, C), n);
  // The source must be in service before evaluate runs. If it has priority 5, what is still
  // pending is at most 5, so evaluate returns early and leaves IACK as it was. Without this step,
  // a level source would be signalled again at once and a lower one could replace the vector about
  // to be returned.
  add(inService(P, C), n);
  evaluate(P, C);
  return P->IACK[C];
}

// The caller names no source: the highest-priority one in service is retired. This fits nested
// handlers, where the one that preempted last finishes first. With nothing in service, only the
// evaluation is done.
void endOfInterrupt(PIC *P, unsigned C) {
  unsigned n = 0;
  if (highest(P, inService(P, C), nullptr, &n) >= 0) {
    remove(inService(P, C), n);
    P->Vpr[n] &= ~VprActivity;
  }
  // Retiring a source lowers the bar for the pending ones. If a level source of priority 5 is
  // still raised and nothing else is in service, the comparison is now -1 against 5 and the core
  // can be signalled again.
  evaluate(P, C);
}

// Dropping the line matters for level sources only. An edge source stays pending after its line
// falls and is cleared by acknowledge instead.
void lowerSource(PIC *P, unsigned S) {
  if (!(P->Vpr[S] & VprLevel))
    return;
  if (P->logInterrupts)
    vorn_logError(P, "Lowering level sensitive interrupt %d", int(S));
  // Both cores are handled because raiseSource made the source pending on both, whatever its
  // destination register says.
  for (unsigned c = 0; c < 2; ++c) {
    remove(pending(P, c), S);
    evaluate(P, c);
  }
}

// LastCTPR keeps the value last written by any core, which is what a read of the shared offset
// 0x0080 returns; CTPR holds the value per core.
void writeCtpr(PIC *P, unsigned C, uint32_t Value) {
  P->LastCTPR = Value;
  P->CTPR[C] = Value;
}

void resetCore(PIC *P, unsigned C) {
  // 15 is the highest priority a VPR can hold, so a core just reset is not signalled until
  // software lowers its task priority.
  P->CTPR[C] = 15;
  P->IACK[C] = 0;
  P->EOI[C] = 0;
  // The cpu reference may be unconnected. The register state is then still reset and the request
  // bit still cleared, without a call into a core.
  const vorn_IfaceRef &cpu = P->cpu[C];
  if (cpu.Obj && cpu.Iface)
    static_cast<vorn_CpuIface *>(cpu.Iface)->reset(cpu.Obj, 0);
  // The request bit clears itself once the reset is done, so PIR must be stored before this runs,
  // as writePir does.
  P->PIR &= ~(1u << C);
}

// A request for core 1 is acted on only when nCpu is 2; otherwise its bit stays set. With one
// core, writing 3 resets core 0 and leaves PIR reading 2.
void writePir(PIC *P, uint32_t Value) {
  P->PIR = Value;
  if (Value & 1)
    resetCore(P, 0);
  if ((Value & 2) && P->nCpu == 2)
    resetCore(P, 1);
}

void reset(void *Obj, int);

// Bit 31 requests a reset of the whole controller. reset sets GCR to 0, so neither that bit nor
// the others written with it can be read back.
void writeGcr(PIC *P, uint32_t Value) {
  P->GCR = Value;
  if (Value & 0x80000000u)
    reset(P, 0);
}

/// The core that made the access: 0, 1, or -1 for none.
int coreOf(const PIC *P, const vorn_MemTransaction *Mt) {
  // Accesses with no CPU behind them get -1. Callers use this to avoid acknowledging or ending an
  // interrupt on behalf of a core that did not ask.
  if (!Mt->Initiator || Mt->InitiatorType != voIT_Cpu)
    return -1;
  // Any CPU initiator other than the one connected as cpu[0] counts as core 1.
  return Mt->Initiator == P->cpu[0].Obj ? 0 : 1;
}

// --- Register window -----------------------------------------------------

/// A per-source register family: VPR at Base + 0x20 n, DR 0x10 after it.
struct Family {
  uint32_t Base;
  unsigned Count;
  unsigned FirstSource;
};
// Each entry maps a run of addresses to a run of source numbers. Offset 0x10270 is 0x70 into the
// internal family, which gives the DR of source FirstInternal + 3. The register properties in init
// repeat these bases, so both must change together.
const Family Families[] = {
    {0x10000, ExternalCount, FirstExternal},
    {0x10200, InternalCount, FirstInternal},
    {0x11600, 8, 0},
    {0x11C00, 8, FirstMsi},
};

/// Source and register (false VPR, true DR) at Offset of a family.
bool familyRegister(uint64_t Offset, unsigned *S, bool *IsDr) {
  for (const Family &f : Families) {
    if (Offset < f.Base || Offset >= f.Base + 0x20 * f.Count)
      continue;
    uint64_t rel = Offset - f.Base;
    // Offsets between the two registers of a source are refused, not rounded down. 0x10004 lies in
    // the external family but matches neither register.
    if (rel % 0x20 != 0 && rel % 0x20 != 0x10)
      return false;
    *S = f.FirstSource + unsigned(rel / 0x20);
    *IsDr = rel % 0x20 == 0x10;
    return true;
  }
  return false;
}

// A register that is one field with no side effect. The pointer to member lets one constant table
// serve every PIC object.
struct PlainRegister {
  uint32_t Offset;
  uint32_t PIC::*Field;
  const char *ReadOnly; ///< write message, null when stored
};
const PlainRegister PlainRegisters[] = {
    {0x0000, &PIC::BRR1, "Trying to write read-only Block revision register! "},
    {0x0010, &PIC::BRR2, "Trying to write read-only Block revision register! "},
    {0x1000, &PIC::FRR,
     "Trying to write read-only Feature reporting register! "},
    {0x1080, &PIC::VIR,
     "Trying to write read-only Vendor identification register! "},
    {0x10E0, &PIC::SVR, nullptr},
    {0x1308, &PIC::ERQSR,
     "Trying to write read-only External interrupt summary register! "},
};

// Looks up both kinds of summary register and sets Message only on a match. 0x1340, for example,
// is 0x1320 + 0x20 and gives CISR[1]. Reads use the returned pointer; writes use just the message,
// as these registers are read-only.
uint32_t *summaryRegister(PIC *P, uint64_t Offset, const char **Message) {
  static const char *irq = "Trying to write read-only IRQ_OUT_B summary "
                           "register! ";
  static const char *crit = "Trying to write read-only Critical summary "
                            "register! ";
  // Each critical summary register sits 0x20 above its IRQ_OUT_B one.
  static const uint64_t irqOffsets[3] = {0x1310, 0x1320, 0x1324};
  for (unsigned i = 0; i < 3; ++i) {
    if (Offset == irqOffsets[i]) {
      *Message = irq;
      return &P->IRQSR[i];
    }
    if (Offset == irqOffsets[i] + 0x20) {
      *Message = crit;
      return &P->CISR[i];
    }
  }
  return nullptr;
}

// Four groups of three masks, 0x20 apart. For 0x1384 the distance from 0x1350 is 0x34, so m is 1
// and the remainder 0x14 selects PMMR2[1]. Gaps inside a group give null.
uint32_t *perfMonitorMask(PIC *P, uint64_t Offset) {
  if (Offset < 0x1350 || Offset >= 0x1350 + 0x20 * 4)
    return nullptr;
  unsigned m = unsigned(Offset - 0x1350) / 0x20;
  switch ((Offset - 0x1350) % 0x20) {
  case 0x00:
    return &P->PMMR0[m];
  case 0x10:
    return &P->PMMR1[m];
  case 0x14:
    return &P->PMMR2[m];
  default:
    return nullptr;
  }
}

/// Per-core block 0x20000 + 0x1000 c: core and offset inside it.
bool perCore(uint64_t Offset, unsigned *C, uint32_t *Rel) {
  // The core comes from the address here, not from the initiator: 0x21080 is core 1 at offset
  // 0x80, whoever makes the access.
  if (Offset < 0x20000 || Offset >= 0x22000)
    return false;
  *C = unsigned(Offset - 0x20000) / 0x1000;
  *Rel = uint32_t(Offset - 0x20000) % 0x1000;
  return true;
}

/// The read of Offset; false for an unknown register.
bool readRegister(PIC *P, const vorn_MemTransaction *Mt, uint32_t *V) {
  // Decoding uses the offset within the block; Pa appears only in log messages. The helpers are
  // tried in turn, each claiming its own offsets, and a false result makes memRead log the access.
  uint64_t off = Mt->Offset;
  int core = coreOf(P, Mt);
  for (const PlainRegister &r : PlainRegisters)
    if (r.Offset == off) {
      *V = P->*r.Field;
      return true;
    }
  const char *msg;
  if (uint32_t *r = summaryRegister(P, off, &msg)) {
    *V = *r;
    return true;
  }
  if (uint32_t *r = perfMonitorMask(P, off)) {
    *V = *r;
    return true;
  }
  unsigned s, c;
  bool isDr;
  if (familyRegister(off, &s, &isDr)) {
    *V = isDr ? P->Dr[s] : P->Vpr[s];
    return true;
  }
  uint32_t rel;
  if (perCore(off, &c, &rel)) {
    switch (rel) {
    // The IPI dispatch registers read as zero; their effect is on the write side.
    case 0x40: case 0x50: case 0x60: case 0x70:
      *V = 0;
      return true;
    case 0x80:
      *V = P->CTPR[c];
      return true;
    // The answer is the core making the access, not the block's c. An access without a core reads
    // 0x1F.
    case 0x90:
      *V = core < 0 ? 0x1F : uint32_t(core);
      return true;
    case 0xA0:
      *V = c == 1 ? P->IACK[1] : 0;
      return true;
    case 0xB0:
      *V = 0;
      return true;
    default:
      return false;
    }
  }
  switch (off) {
  case 0x0040: case 0x0050: case 0x0060: case 0x0070:
  case 0x00B0:
    *V = 0;
    return true;
  case 0x0080:
    *V = P->LastCTPR;
    return true;
  case 0x0090:
    *V = core < 0 ? 0x1F : uint32_t(core);
    return true;
  // This read has a side effect: it acknowledges on behalf of the reading core. An access without
  // a core gets the spurious vector and leaves the pending sets alone.
  case 0x00A0:
    *V = core < 0 ? P->SVR : acknowledge(P, unsigned(core));
    return true;
  case 0x1020:
    *V = P->GCR;
    return true;
  case 0x1090:
    *V = P->PIR;
    return true;
  default:
    break;
  }
  // The IPI registers have no DR beside them, so they are 0x10 apart and lie outside Families.
  // 0x10C0 gives source FirstIpi + 2.
  if (off >= 0x10A0 && off < 0x10E0 && off % 0x10 == 0) {
    *V = P->Vpr[FirstIpi + unsigned(off - 0x10A0) / 0x10];
    return true;
  }
  return readSourceRegister(P, off, V);
}

bool writeRegister(PIC *P, const vorn_MemTransaction *Mt, uint32_t V) {
  uint64_t off = Mt->Offset;
  int core = coreOf(P, Mt);
  for (const PlainRegister &r : PlainRegisters)
    if (r.Offset == off) {
      // A write to a read-only register is logged but still returns true. False means that the
      // offset is unknown and would make memWrite log a second error.
      if (r.ReadOnly)
        vorn_logTargetError(P, "%s", r.ReadOnly);
      else
        P->*r.Field = V;
      return true;
    }
  const char *msg = nullptr;
  if (summaryRegister(P, off, &msg)) {
    vorn_logTargetError(P, "%s", msg);
    return true;
  }
  if (uint32_t *r = perfMonitorMask(P, off)) {
    *r = V;
    return true;
  }
  unsigned s, c;
  bool isDr;
  // VPR and DR writes go through the helpers because they apply the write masks, and writeVpr also
  // refiles the source. Storing into Vpr directly would leave highest working from old sets.
  if (familyRegister(off, &s, &isDr)) {
    if (isDr)
      writeDr(P, s, V);
    else
      writeVpr(P, s, V);
    return true;
  }
  uint32_t rel;
  if (perCore(off, &c, &rel)) {
    switch (rel) {
    case 0x40: case 0x50: case 0x60: case 0x70:
      dispatchIpi(P, (rel - 0x40) / 0x10, V);
      return true;
    case 0x80:
      writeCtpr(P, c, V);
      return true;
    case 0x90:
    case 0xA0:
      vorn_logTargetError(P, "Trying to write read-only register! ");
      return true;
    // The value written is ignored; the write itself ends the interrupt, for the core that the
    // address names.
    case 0xB0:
      endOfInterrupt(P, c);
      return true;
    default:
      return false;
    }
  }
  switch (off) {
  case 0x0040: case 0x0050: case 0x0060: case 0x0070:
    dispatchIpi(P, unsigned(off - 0x40) / 0x10, V);
    return true;
  // Without a core there is no CTPR to choose, so only the shared copy that reads of this offset
  // return is updated.
  case 0x0080:
    if (core < 0)
      P->LastCTPR = V;
    else
      writeCtpr(P, unsigned(core), V);
    return true;
  case 0x0090:
  case 0x00A0:
    vorn_logTargetError(
        P, "Trying to write read-only Interrupt acknowledge register! ");
    return true;
  // Unlike the per-core block, the core is the one making the access; without one the write is
  // accepted and has no effect.
  case 0x00B0:
    if (core >= 0)
      endOfInterrupt(P, unsigned(core));
    return true;
  case 0x1020:
    writeGcr(P, V);
    return true;
  case 0x1090:
    writePir(P, V);
    return true;
  default:
    break;
  }
  if (off >= 0x10A0 && off < 0x10E0 && off % 0x10 == 0) {
    writeVpr(P, FirstIpi + unsigned(off - 0x10A0) / 0x10, V);
    return true;
  }
  return writeSourceRegister(P, off, V);
}

// Accesses cost no cycles. An unknown offset is logged and reads as zero, so the transaction gets
// a defined value either way.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  PIC *p = self(Obj);
  Mt->Cycles = 0;
  uint32_t v = 0;
  if (!readRegister(p, Mt, &v)) {
    vorn_logTargetError(p, "Read unknown register @ 0x%.8x",
                        unsigned(uint32_t(Mt->Pa)));
    v = 0;
  }
  Mt->Value = v;
  if (p->traceReads)
    vorn_logTargetInfo(p, "Read 0x%.8x 0x%.8x", unsigned(uint32_t(Mt->Pa)), v);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  PIC *p = self(Obj);
  Mt->Cycles = 0;
  // Registers are 32 bits wide, so the upper half of the transaction value is dropped.
  uint32_t v = uint32_t(Mt->Value);
  if (p->traceWrites)
    vorn_logInfo(p, "Write offset 0x%.8x , value 0x%.8x",
                 unsigned(Mt->Offset), v);
  if (!writeRegister(p, Mt, v))
    vorn_logTargetError(p, "Write unknown register @ 0x%.8x",
                        unsigned(uint32_t(Mt->Pa)));
}

// Shared by the reset interface, the device interface, create and a GCR write with bit 31 set. The
// integer argument is not used.
void reset(void *Obj, int) {
  PIC *p = self(Obj);
  for (unsigned s = 0; s < SourceCount; ++s) {
    p->Vpr[s] = 0x80000000u;
    // Bit 0 alone routes every source to core 0 until software writes its destination register.
    p->Dr[s] = 0x00000001u;
  }
  p->BRR1 = 0x00400301;
  p->BRR2 = 0x00000001;
  p->FRR = 0x006B0102;
  p->VIR = 0;
  p->SVR = 0x0000FFFF;
  p->GCR = p->PIR = 0;
  p->ERQSR = 0;
  for (unsigned c = 0; c < 2; ++c) {
    // With a task priority of 15, evaluate signals nothing, so software has to lower CTPR before
    // it gets normal interrupts.
    p->CTPR[c] = 15;
    p->IACK[c] = 0;
    p->EOI[c] = 0;
  }
  for (unsigned i = 0; i < 3; ++i)
    p->IRQSR[i] = p->CISR[i] = 0;
  for (unsigned m = 0; m < 4; ++m)
    p->PMMR0[m] = p->PMMR1[m] = p->PMMR2[m] = 0xFFFFFFFFu;
  resetTimers(p);
}

// --- Interrupt lines -----------------------------------------------------

/// Raises or lowers line \p N of the external or the internal group.
void driveLine(void *Obj, uint8_t N, bool Raise, bool External) {
  // Lines are numbered from 0 within their group, and the source number is the group's first
  // source plus N. The range check must come before that sum, or external line ExternalCount would
  // reach a source outside its group.
  PIC *p = self(Obj);
  if (p->logInterrupts)
    vorn_logTrace(p, "%s %s %d", Raise ? "Raise" : "Lower",
                  External ? "external" : "internal", int(N));
  if (N >= (External ? ExternalCount : InternalCount)) {
    vorn_logSimError(p, "%s interrupt %d does not exist",
                     External ? "External" : "Internal", int(N));
    return;
  }
  unsigned source = (External ? FirstExternal : FirstInternal) + N;
  if (Raise)
    raiseSource(p, source);
  else
    lowerSource(p, source);
}

void externalRaise(void *Obj, uint8_t N) { driveLine(Obj, N, true, true); }
void externalLower(void *Obj, uint8_t N) { driveLine(Obj, N, false, true); }
void internalRaise(void *Obj, uint8_t N) { driveLine(Obj, N, true, false); }
void internalLower(void *Obj, uint8_t N) { driveLine(Obj, N, false, false); }

// The cores' notifications need no work here, because an interrupt is taken by reading the
// acknowledge register. The functions exist to fill the slots of the client interface.
void clientAck(void *, uint8_t) {}
void clientUpdate(void *) {}

// Both groups share one interface type and carry no group number in the call, so each needs its
// own pair of functions to tell driveLine which group is meant.
vorn_IrqCtrlIface ExternalIface = {externalRaise, externalLower};
vorn_IrqCtrlIface InternalIface = {internalRaise, internalLower};
vorn_IrqClientIface ClientIfaces[2] = {{clientAck, clientUpdate},
                                       {clientAck, clientUpdate}};
vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

// --- Class commands ------------------------------------------------------

int irqArg(int Argc, const vorn_CmdArg *Argv, const char *Name) {
  return int(vorn_classCmdGetOptionAsInteger(Argc, Argv, Name));
}

/// Raises or lowers the line the "irq" option names.
int lineCmd(vorn_Object *Obj, void *Interp, int Argc, const vorn_CmdArg *Argv,
            bool Raise, bool External) {
  int irq = irqArg(Argc, Argv, "irq");
  if (irq < 0 || irq >= int(External ? ExternalCount : InternalCount))
    return vorn_raiseCmdError(Interp, "Bad interrupt number");
  driveLine(Obj, uint8_t(irq), Raise, External);
  return 0;
}
int raiseInternalCmd(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  return lineCmd(Obj, Interp, Argc, Argv, true, false);
}
int raiseExternalCmd(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  return lineCmd(Obj, Interp, Argc, Argv, true, true);
}
int lowerExternalCmd(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  return lineCmd(Obj, Interp, Argc, Argv, false, true);
}

/// The core the "cpu" option names, or -1 where it names none.
int cpuArg(int Argc, const vorn_CmdArg *Argv) {
  int cpu = irqArg(Argc, Argv, "cpu");
  return cpu == 0 || cpu == 1 ? cpu : -1;
}
// This is a real acknowledge, not a peek: it withdraws the core's request and puts the source in
// service, where it blocks equal and lower priorities until endOfIrq is used for the same core.
int ackCmd(vorn_Object *Obj, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  int cpu = cpuArg(Argc, Argv);
  if (cpu < 0)
    return vorn_raiseCmdError(Interp, "Bad processor number");
  uint32_t v = acknowledge(self(Obj), unsigned(cpu));
  vorn_logInfo(Obj, "IACK: %.8x", v);
  return 0;
}
int eoiCmd(vorn_Object *Obj, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  int cpu = cpuArg(Argc, Argv);
  if (cpu < 0)
    return vorn_raiseCmdError(Interp, "Bad processor number");
  endOfInterrupt(self(Obj), unsigned(cpu));
  return 0;
}
int pstatCmd(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  PIC *p = self(Obj);
  // The high word of each 128-bit set is printed first, so the last digit covers sources 0 to 3.
  // Source 70 shows up as bit 6 of the left half.
  for (unsigned c = 0; c < 2; ++c) {
    vorn_logInfo(p, "IRR[%d] %.8x", int(c), p->IRR[c]);
    vorn_logInfo(p, "ISR = %.16lx_%.16lx", (unsigned long)inService(p, c)[1],
                 (unsigned long)inService(p, c)[0]);
    vorn_logInfo(p, "IPR = %.16lx_%.16lx", (unsigned long)pending(p, c)[1],
                 (unsigned long)pending(p, c)[0]);
  }
  vorn_logInfo(p, "MASK = %.8lx_%.8lx", (unsigned long)p->MaskSet[1],
               (unsigned long)p->MaskSet[0]);
  return 0;
}

void addCommand(vorn_Class *Cls, const char *Name, const char *Doc,
                vorn_ClassCommandFunc Fn, const char *Param,
                const char *ParamDoc) {
  // A command without a parameter passes null for Param, as pstat does. If creating the command
  // fails, the parameter is skipped too.
  void *cmd = vorn_createClassCmd(Cls, Name, Doc, Fn);
  if (cmd && Param)
    vorn_classCmdAddParam(cmd, Param, voCOK_Int, 1, ParamDoc);
}

// --- Properties ----------------------------------------------------------

/// Properties whose writer is the register write at an offset.
template <uint32_t Offset, uint32_t Stride = 4>
void addRegisterProperty(vorn_Class *Cls, const char *Name, size_t Field,
                         int Count, const char *Doc, bool Writable = true) {
  // Property access goes through memRead and memWrite, so it gets the same masks and side effects
  // as a bus access. Offset and Stride are template arguments because each property needs its own
  // plain function. For CTPR, 0x20080 with stride 0x1000 puts element 1 at 0x21080, the register
  // of core 1.
  vorn_addProperty(Cls, Name, int(Field), voTY_U32, Count,
                   Writable ? busWriter<memWrite, Offset, Stride> : nullptr,
                   busReader<memRead, Offset, Stride>, Doc);
}

// Reading this property acknowledges an interrupt on core Idx, so a tool that merely displays it
// changes the controller's state. An index beyond the two cores yields 0.
vorn_Propval iackProp(void *Obj, int Idx) {
  unsigned c = element(Idx);
  return vorn_unsignedPropval(voTY_U32,
                              c < 2 ? acknowledge(self(Obj), c) : 0);
}
// The value is ignored and the index selects the core, just as a write to the per-core register at
// 0xB0 does.
void eoiProp(void *Obj, vorn_Propval, int Idx) {
  if (element(Idx) < 2)
    endOfInterrupt(self(Obj), element(Idx));
}

void setConfigU8(vorn_Class *Cls, const char *Name, size_t Field,
                 const char *Doc) {
  vorn_addProperty(Cls, Name, int(Field), voTY_U8, 1, nullptr, nullptr, Doc);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  PIC *p = newRecord<PIC>();
  if (!p)
    return nullptr;
  for (unsigned s = 0; s < SourceCount; ++s) {
    // These comparisons rely on the numbering order: the controller's own sources first, then
    // external, then internal and whatever follows. Reordering the First constants would give
    // sources the wrong masks.
    bool own = s < FirstExternal, external = s < FirstInternal;
    // All masks keep bit 31, the priority and the vector. External sources may also set bits 22
    // and 23, the others from FirstInternal up only bit 23.
    p->VprWriteMask[s] = own ? 0x800FFFFF : external ? 0x80CFFFFF : 0x808FFFFF;
    // The controller's own sources can only choose cores. The rest may also set bits 29 to 31,
    // which raiseSource tests for critical and pass-through routing.
    p->DrWriteMask[s] = own ? 0x00000003 : 0xE0000003;
  }
  p->logInterrupts = 1;
  p->CCBFrequency = 333;
  p->RTCFrequency = 64;
  p->nCpu = 1;
  reset(p, 0);
  publishTimerEvents(p);
  return &p->Super;
}

#define FIELD(Name) offsetof(PIC, Name)

} // namespace

void raiseSource(PIC *P, unsigned S) {
  if (P->logInterrupts)
    vorn_logError(P, "Raising interrupt %d", int(S));
  // The routing bits a source may not use are masked out, so a source with mask 0x3 goes down the
  // normal path whatever else its DR holds.
  uint32_t route = P->DrWriteMask[S] & P->Dr[S];
  if (route & 0x80000000u) {
    vorn_logSimError(P, "Pass-through interrupts not supported");
    return;
  }
  // Critical routing sets a summary bit and drives input 1 of the core. The source does not become
  // pending, so priority, masking and acknowledge play no part in it.
  if (route & 0x60000000u) {
    if (P->logInterrupts)
      vorn_logInfo(P, "Raise critical interrupt for interrupt %d", int(S));
    // Summary bits run from the top down: external 0 is bit 11 and external 11 is bit 0. Internal
    // 0 to 31 fill CISR[1] from bit 31 down, and internal 32 starts again at bit 31 of CISR[2].
    if (S >= FirstExternal && S < FirstInternal)
      P->CISR[0] |= 1u << (11 - (S - FirstExternal));
    else if (S >= FirstInternal && S < FirstInternal + 32)
      P->CISR[1] |= 1u << (31 - (S - FirstInternal));
    else if (S >= FirstInternal + 32)
      P->CISR[2] |= 1u << (63 - (S - FirstInternal));
    if (P->Dr[S] & 0x40000000u) {
      raiseIrq(P->irqCtrl[0], 1);
      P->currentCrit |= 1;
    }
    if (P->Dr[S] & 0x20000000u) {
      // The second controller reference is empty in a single-core setup, so it is checked before
      // use and the request is dropped with a warning.
      if (!P->irqCtrl[1].Obj) {
        vorn_logSimWarning(
            P, "Not possible to use cpuIdx = 1 in single-processor model");
      } else {
        raiseIrq(P->irqCtrl[1], 1);
        P->currentCrit |= 2;
      }
    }
    return;
  }
  P->Vpr[S] |= VprActivity;
  for (unsigned c = 0; c < 2; ++c) {
    add(pending(P, c), S);
    evaluate(P, c);
  }
}

void writeVpr(PIC *P, unsigned S, uint32_t Value) {
  // The old priority must be read before Vpr is overwritten. A source going from 5 to 9 leaves set
  // 5 and joins set 9; done in the other order, it would stay in set 5 as well and could be found
  // at a priority it no longer has.
  remove(P->PrioritySets[priorityOf(P->Vpr[S])], S);
  uint32_t v = Value & P->VprWriteMask[S];
  P->Vpr[S] = v;
  add(P->PrioritySets[priorityOf(v)], S);
  // MaskSet repeats the mask bit of each VPR written here, so that highest can drop masked sources
  // a whole word at a time.
  if (v & VprMask)
    add(P->MaskSet, S);
  else
    remove(P->MaskSet, S);
}

void writeDr(PIC *P, unsigned S, uint32_t Value) {
  P->Dr[S] = Value & P->DrWriteMask[S];
}

// Registers the class with its properties, interfaces and commands. Without a class nothing else
// can be added, hence the early return.
void init() {
  vorn_Class *cls = vorn_registerClass("PIC", create, freeRecord);
  if (!cls)
    return;
  // Configuration values are plain fields with no accessor; create gives logInterrupts and nCpu
  // their defaults of 1.
  setConfigU8(cls, "config.logInterrupts", FIELD(logInterrupts),
              "Log interrupts");
  setConfigU8(cls, "config.traceReads", FIELD(traceReads),
              "Log every register read");
  setConfigU8(cls, "config.traceWrites", FIELD(traceWrites),
              "Log every register write");
  setConfigU8(cls, "config.nCpu", FIELD(nCpu), "Number of cores");
  vorn_addInterfaceReference(cls, "cpu", int(FIELD(cpu)), "vorn::CpuIface", 2,
                             0, nullptr, nullptr, "CPU interfaces");
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 2, 0, nullptr, nullptr,
                             "Interrupt inputs of the cores");
  vorn_addProperty(cls, "IRR", int(FIELD(IRR)), voTY_U32, 2, nullptr, nullptr,
                   "Interrupt request register with IRQ number of raised "
                   "interrupt for each core");
  vorn_addProperty(cls, "IPR", int(FIELD(IPR)), voTY_U64, 4, nullptr, nullptr,
                   "Internal IPR registers (128 bit registers split in two "
                   "parts each)");
  vorn_addProperty(cls, "ISR", int(FIELD(ISR)), voTY_U64, 4, nullptr, nullptr,
                   "Internal IPR registers (128 bit registers split in two "
                   "parts each)");
  vorn_addProperty(cls, "currentInt", int(FIELD(currentInt)), voTY_U8, 1,
                   nullptr, nullptr, "Normal requests raised, by core");
  vorn_addProperty(cls, "currentCrit", int(FIELD(currentCrit)), voTY_U8, 1,
                   nullptr, nullptr, "Critical requests raised, by core");

  vorn_addProperty(cls, "BRR1", int(FIELD(BRR1)), voTY_U32, 1, nullptr,
                   nullptr, "PIC Block revision register 1");
  vorn_addProperty(cls, "BRR2", int(FIELD(BRR2)), voTY_U32, 1, nullptr,
                   nullptr, "PIC Block revision register 2");
  addRegisterProperty<0x1020>(cls, "GCR", FIELD(GCR), 1,
                              "PIC GlobalConfiguration register");
  addRegisterProperty<0x20080, 0x1000>(
      cls, "CTPR", FIELD(CTPR), 2, "PIC CoreCurrentTaskPriorityReg register");
  // IACK and EOI have accessors of their own because using them acts on a core: a read of IACK
  // acknowledges, a write to EOI retires.
  vorn_addProperty(cls, "IACK", int(FIELD(IACK)), voTY_U32, 2, nullptr,
                   iackProp, "PIC Interrupt acknowledge register");
  vorn_addProperty(cls, "EOI", int(FIELD(EOI)), voTY_U32, 2, eoiProp, nullptr,
                   "PIC End of interrupt register");
  vorn_addProperty(cls, "FRR", int(FIELD(FRR)), voTY_U32, 1, nullptr, nullptr,
                   "PIC Feature reporting register");
  vorn_addProperty(cls, "VIR", int(FIELD(VIR)), voTY_U32, 1, nullptr, nullptr,
                   "PIC Vendor identification register");
  addRegisterProperty<0x1090>(cls, "PIR", FIELD(PIR), 1,
                              "PIC Processor core initialization register");
  addRegisterProperty<0x10E0>(cls, "SVR", FIELD(SVR), 1,
                              "PIC Spurious vector register");
  vorn_addProperty(cls, "ERQSR", int(FIELD(ERQSR)), voTY_U32, 1, nullptr,
                   nullptr, "PIC External interrupt summary register");
  static const char *irqsr[] = {"IRQSR0", "IRQSR1", "IRQSR2"};
  static const char *cisr[] = {"CISR0", "CISR1", "CISR2"};
  static const char *irqsrDoc[] = {"PIC IRQ_OUT_B summary register 0",
                                   "PIC IRQ_OUT_B summary register 1",
                                   "PIC IRQ_OUT_B summary register 2"};
  static const char *cisrDoc[] = {"PIC Critical interrupt summary register 0",
                                  "PIC Critical interrupt summary register 1",
                                  "PIC Critical interrupt summary register 2"};
  for (unsigned i = 0; i < 3; ++i) {
    // The three registers are neighbouring 32-bit fields published under separate names, so each
    // offset moves on by 4 bytes.
    vorn_addProperty(cls, irqsr[i], int(FIELD(IRQSR) + 4 * i), voTY_U32, 1,
                     nullptr, nullptr, irqsrDoc[i]);
    vorn_addProperty(cls, cisr[i], int(FIELD(CISR) + 4 * i), voTY_U32, 1,
                     nullptr, nullptr, cisrDoc[i]);
  }
  addRegisterProperty<0x1350, 0x20>(cls, "PMMR0", FIELD(PMMR0), 4,
                                    "Performance monitor n mask register 0");
  addRegisterProperty<0x1360, 0x20>(cls, "PMMR1", FIELD(PMMR1), 4,
                                    "Performance monitor n mask register 1");
  addRegisterProperty<0x1364, 0x20>(cls, "PMMR2", FIELD(PMMR2), 4,
                                    "Performance monitor n mask register 2");
  // Going through the register write keeps PrioritySets and MaskSet right when a property is set.
  // Element 3 is offset 0x10260, which familyRegister turns into the VPR of FirstInternal + 3.
  addRegisterProperty<0x10200, 0x20>(cls, "IIVPR", FIELD(Vpr[FirstInternal]),
                                     64, "PIC Internal interrupt vector/"
                                         "priority register");
  addRegisterProperty<0x10210, 0x20>(cls, "IIDR", FIELD(Dr[FirstInternal]), 64,
                                     "PIC Internal interrupt destination "
                                     "register");
  addRegisterProperty<0x10000, 0x20>(cls, "EIVPR", FIELD(Vpr[FirstExternal]),
                                     12, "PIC External interrupt vector/"
                                         "priority register");
  addRegisterProperty<0x10010, 0x20>(cls, "EIDR", FIELD(Dr[FirstExternal]), 12,
                                     "PIC External interrupt destination "
                                     "register");
  addRegisterProperty<0x11600, 0x20>(cls, "MIVPR", FIELD(Vpr[0]), 8,
                                     "PIC Message interrupt vector/priority "
                                     "register");
  addRegisterProperty<0x11610, 0x20>(cls, "MIDR", FIELD(Dr[0]), 8,
                                     "PIC Message interrupt destination "
                                     "register");
  addRegisterProperty<0x11C00, 0x20>(cls, "MSIVPR", FIELD(Vpr[FirstMsi]), 8,
                                     "PIC Shared message signaled interrupt "
                                     "vector/priority register");
  addRegisterProperty<0x11C10, 0x20>(cls, "MSIDR", FIELD(Dr[FirstMsi]), 8,
                                     "PIC Shared message signaled interrupt "
                                     "destination register");
  // The stride is 0x10 here, not 0x20, to match the IPI decoding in readRegister and
  // writeRegister.
  addRegisterProperty<0x10A0, 0x10>(cls, "IPIVPR", FIELD(Vpr[FirstIpi]), 4,
                                    "PIC IPI vector/priority register");
  addTimerProperties(cls);

  vorn_addInterface(cls, "ExternalIrqIface", "IrqCtrlIface", &ExternalIface, 0,
                    "External interrupt lines");
  vorn_addInterface(cls, "InternalIrqIface", "IrqCtrlIface", &InternalIface, 0,
                    "Internal interrupt lines");
  // One client entry per core, matching the two irqCtrl references.
  vorn_addInterfaceArray(cls, "IrqClientIface", "IrqClientIface",
                         &ClientIfaces[0], 2, sizeof(vorn_IrqClientIface),
                         "Interrupt acknowledge from the cores");
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface,
                             "Memory access interface", "Reset interface",
                             "Device interface");
  vorn_addPort(cls, "irqCtrl", "IrqClientIface", "irq port");

  addCommand(cls, "raiseInternalIrq", "Raise internally interrupt",
             raiseInternalCmd, "irq", "Interrupt number");
  addCommand(cls, "raiseExternalIrq", "Raise external interrupt",
             raiseExternalCmd, "irq", "Interrupt number");
  addCommand(cls, "lowerExternalIrq", "Lower external interrupt",
             lowerExternalCmd, "irq", "Interrupt number");
  addCommand(cls, "ackIrq", "Acknowledge interrupt", ackCmd, "cpu",
             "Processor number");
  addCommand(cls, "endOfIrq", "End current interrupt", eoiCmd, "cpu",
             "Processor number");
  addCommand(cls, "pstat", "Print status", pstatCmd, nullptr, nullptr);
}

} // namespace pic
} // namespace p2020
} // namespace vorn
