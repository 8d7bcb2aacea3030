//===- TestCpu.cpp - A processor that only counts, for command tests ------===//
//
// "TestCpu" executes nothing: run and step advance its counters and its
// program counter, every control call is written to its "calls" text, and
// a few properties make it halt or raise SIGINT at a chosen point. Its
// registers follow the SPARC layout (eight windows of sixteen registers
// plus eight globals), so the SPARC register commands work on it.
//
//===----------------------------------------------------------------------===//

#include "TestPlugin.h"

#include "vorn/AssemblerIface.h"
#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/CpuNotifications.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace vorn;
using namespace vorn::testcpu;

namespace {

// Keeps the whole model in one zeroed block headed by the framework's vorn_Cpu, so the object
// pointer each callback receives is cast straight back to it. Both run and step go through
// execute, which logs the request, clips it at the halt point and moves steps, cycles and program
// counter together; the reported state is worked out from the same step count. Registers reached
// by number or by window share one storage. Creation applies the arguments before the time source
// starts, because the frequency may be among them. Plug-in initialisation registers this class and
// then the machine.
constexpr int WindowCount = 8;
// Cycles per second unless a "freq" argument replaces it; a machine run of 1000000 ns then asks
// for 50000 cycles.
constexpr uint64_t DefaultFreq = 50000000;
// With the MMU on, virtual addresses below MappedLimit map to va + MappedBase;
// the rest are unmapped.
constexpr uint64_t MappedLimit = 0x10000000;
// Address 0x1000 maps to 0x40001000, while 0x10000000 is the first unmapped one.
constexpr uint64_t MappedBase = 0x40000000;

// Hdr has to stay first, because self() casts the object pointer directly. The block comes from
// calloc and no constructor runs, so a new field starts as zero bits and a C++ object can only be
// held through a pointer.
struct TestCpu {
  vorn_Cpu Hdr;
  // Only carries the creation value to vorn_initTimeSource; getFreq reads the time source
  // afterwards.
  uint64_t Freq;
  int64_t Cycles;
  vorn_IfaceRef Memory;
  uint32_t MmuCtrl, MmuCtxtPtr, MmuCtxtCount;
  // Compared with the total step count, not with the steps of one call; zero or less turns it off.
  int64_t HaltAtStep;
  // Counts from 1 over run and step calls together.
  int64_t SigintAtCall;
  int64_t RunStepCalls;
  uint8_t Log;
  uint8_t TrapEvents;
  uint8_t ModeSwitchEvents;
  // Result of vorn_publishNotification, needed by raiseTrapNoJmp to notify listeners.
  int64_t TrapEntryId;
  uint32_t Pc, NPc;
  uint32_t Globals[8];
  // Each window owns sixteen words, its outs in slots 0-7 and its locals in 8-15; its ins are the
  // outs of the following window and have no storage of their own.
  uint32_t Windowed[WindowCount * 16];
  uint32_t Fpr[32];
  uint32_t Psr, Wim, Tbr, Y, Fsr, Csr;
  // Owned here: allocated in createCpu and deleted in disposeCpu.
  std::string *Calls;
};

TestCpu *self(void *obj) { return static_cast<TestCpu *>(obj); }
vorn_Object *object(TestCpu *cpu) { return &cpu->Hdr.Super.Super; }
vorn_TimeSource *timeSource(TestCpu *cpu) { return &cpu->Hdr.Super; }

void record(TestCpu *cpu, const std::string &line) {
  recordCall(*cpu->Calls, cpu->Log, "TestCpu", object(cpu), line);
}

// --- Registers: 0-31 g0..i7 of the current window, then the names below.

const char *const RegNames[] = {
    "g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "o0", "o1",
    "o2", "o3", "o4", "o5", "o6", "o7", "l0", "l1", "l2", "l3",
    "l4", "l5", "l6", "l7", "i0", "i1", "i2", "i3", "i4", "i5",
    "i6", "i7", "pc", "npc", "psr", "wim", "tbr", "y"};
constexpr int RegCount = int(sizeof(RegNames) / sizeof(RegNames[0]));
// Continues the indices of RegNames after the 32 window registers, ending with RegY at 37. The two
// lists must keep the same order, since getRegId returns an index that getGpr and setGpr switch
// on.
enum { RegPc = 32, RegNPc, RegPsr, RegWim, RegTbr, RegY };

/// Register \p reg (0-31) of window \p window; the ins of a window are the
/// outs of the next one up, as on SPARC.
uint32_t *windowed(TestCpu *cpu, int window, unsigned reg) {
  reg &= 31;
  if (reg < 8)
    return &cpu->Globals[reg];
  // The unsigned conversion lets negative windows wrap as well: -1 becomes window 7.
  unsigned w = unsigned(window) % WindowCount;
  if (reg >= 24) {
    // Register 24 (i0) of window 7 turns into register 8 of window 0, so it is the same word as o0
    // there.
    w = (w + 1) % WindowCount;
    reg -= 16;
  }
  // Globals are already handled, so register 8 is slot 0; l0 (16) of window 2 is word 2 * 16 + 8 =
  // 40.
  return &cpu->Windowed[w * 16 + (reg - 8)];
}

// The low five bits of the PSR hold the current window pointer on SPARC. A value of 0x0a selects
// window 2, so the index stays inside Windowed for whatever was written to Psr.
int currentWindow(TestCpu *cpu) { return int(cpu->Psr & 0x1f) % WindowCount; }

// Reading g0 gives zero because neither setter writes Globals[0]. Numbers past the last register
// also read as zero.
uint64_t getGpr(void *o, unsigned n) {
  TestCpu *cpu = self(o);
  switch (n) {
  case RegPc: return cpu->Pc;
  case RegNPc: return cpu->NPc;
  case RegPsr: return cpu->Psr;
  case RegWim: return cpu->Wim;
  case RegTbr: return cpu->Tbr;
  case RegY: return cpu->Y;
  default:
    return n < 32 ? *windowed(cpu, currentWindow(cpu), n) : 0;
  }
}

// Values are cut to 32 bits. Writing pc here leaves npc alone, unlike setPc, and writing psr can
// change which window the next access by number reaches.
void setGpr(void *o, int n, uint64_t value) {
  TestCpu *cpu = self(o);
  uint32_t v = uint32_t(value);
  switch (n) {
  case RegPc: cpu->Pc = v; return;
  case RegNPc: cpu->NPc = v; return;
  case RegPsr: cpu->Psr = v; return;
  case RegWim: cpu->Wim = v; return;
  case RegTbr: cpu->Tbr = v; return;
  case RegY: cpu->Y = v; return;
  default:
    // %g0 reads as zero whatever is written.
    if (n > 0 && n < 32)
      *windowed(cpu, currentWindow(cpu), unsigned(n)) = v;
  }
}

int getRegId(void *, const char *name) {
  for (int i = 0; name && i < RegCount; ++i)
    if (std::strcmp(name, RegNames[i]) == 0)
      return i;
  // Also the answer for a null name; the match is exact and case-sensitive.
  return -1;
}

const char *getRegName(void *, int n) {
  return n >= 0 && n < RegCount ? RegNames[n] : nullptr;
}

void setFpr32(void *o, unsigned n, uint32_t bits) {
  if (n < 32)
    self(o)->Fpr[n] = bits;
}
uint32_t getFpr32(void *o, unsigned n) { return n < 32 ? self(o)->Fpr[n] : 0; }

// --- Execution

void advance(TestCpu *cpu, uint64_t n) {
  // An instruction costs one cycle and four bytes: three of them from pc 0x100 give pc 0x10c and
  // npc 0x110. Cycles, Steps and Pc must move together, since halting and the reported time depend
  // on Steps.
  cpu->Cycles += int64_t(n);
  timeSource(cpu)->Steps += int64_t(n);
  cpu->Pc += uint32_t(4 * n);
  cpu->NPc = cpu->Pc + 4;
}

// Derived on each query instead of stored, so changing HaltAtStep takes effect at once. A reset
// leaves Steps alone and therefore does not end the halt.
bool halted(TestCpu *cpu) {
  return cpu->HaltAtStep > 0 && timeSource(cpu)->Steps >= cpu->HaltAtStep;
}

/// Runs \p n instructions, stopping at "haltAtStep" and raising SIGINT
/// halfway through the "sigintAtCall"-th call.
vorn_CpuExitReason execute(TestCpu *cpu, const char *what, uint64_t n) {
  // Recorded before clipping, so the text shows the count asked for, not the count executed.
  record(cpu, std::string(what) + " " + std::to_string(n));
  // Counted before the halt test, so a call that returns at once still uses up a number for
  // SigintAtCall.
  ++cpu->RunStepCalls;
  if (cpu->HaltAtStep > 0) {
    // With HaltAtStep 100 and 90 steps done, a request for 25 is cut to 10 and the call returns
    // voCER_Halt; the next call finds no room and advances nothing.
    int64_t room = cpu->HaltAtStep - timeSource(cpu)->Steps;
    if (room <= 0)
      return voCER_Halt;
    if (uint64_t(room) < n)
      n = uint64_t(room);
  }
  // Split in two so that a SIGINT handler finds the counters in mid-run; 5 instructions become 2
  // before the signal and 3 after.
  uint64_t first = n / 2;
  advance(cpu, first);
  // Equality makes a single call raise the signal, because RunStepCalls only grows.
  if (cpu->SigintAtCall > 0 && cpu->RunStepCalls == cpu->SigintAtCall)
    std::raise(SIGINT);
  // The remainder runs once the handler returns; the signal itself does not shorten the call.
  advance(cpu, n - first);
  return halted(cpu) ? voCER_Halt : voCER_Normal;
}

// One cycle is one instruction here, so run and step differ only in the word they log.
vorn_CpuExitReason run(void *o, uint64_t cycles) {
  return execute(self(o), "run", cycles);
}
vorn_CpuExitReason step(void *o, uint64_t steps) {
  return execute(self(o), "step", steps);
}

// Shared by creation and reset. It leaves counters, configuration, power state, event switches and
// the recorded calls as they are, which lets createCpu call it after the arguments are applied.
void clearState(TestCpu *cpu) {
  cpu->Pc = cpu->NPc = 0;
  std::memset(cpu->Globals, 0, sizeof(cpu->Globals));
  std::memset(cpu->Windowed, 0, sizeof(cpu->Windowed));
  std::memset(cpu->Fpr, 0, sizeof(cpu->Fpr));
  cpu->Psr = cpu->Wim = cpu->Tbr = cpu->Y = cpu->Fsr = cpu->Csr = 0;
  cpu->Hdr.State = voCS_Nominal;
}

// The kind is only recorded; each kind clears the same state. Serves both CpuIface and ResetIface.
void reset(void *o, int kind) {
  TestCpu *cpu = self(o);
  record(cpu, "reset " + std::to_string(kind));
  clearState(cpu);
}

uint64_t getFreq(void *o) { return uint64_t(timeSource(self(o))->Frequency); }
int64_t getCycles(void *o) { return self(o)->Cycles; }
int64_t getSteps(void *o) { return timeSource(self(o))->Steps; }
vorn_CpuState getState(void *o) {
  TestCpu *cpu = self(o);
  // The halt point takes precedence over the stored state, so Hdr.State is never set to halted
  // here.
  return halted(cpu) ? voCS_Halted : vorn_CpuState(cpu->Hdr.State);
}

void setPc(void *o, uint64_t pc) {
  TestCpu *cpu = self(o);
  record(cpu, "setPc " + hex(pc));
  cpu->Pc = uint32_t(pc);
  // Keeps the pair sequential, so execution appears to continue straight on from the new address.
  cpu->NPc = cpu->Pc + 4;
}
uint64_t getPc(void *o) { return self(o)->Pc; }

char *disassemble(void *, uint32_t instr) {
  // The next call on the same thread overwrites this buffer, so callers must copy the text to keep
  // it and must not free it.
  thread_local char text[32];
  std::snprintf(text, sizeof(text), "word 0x%08x", instr);
  return text;
}

// --- Traps, power and translation

void enableTrapEvents(void *o) { self(o)->TrapEvents = 1; }
void disableTrapEvents(void *o) { self(o)->TrapEvents = 0; }
void enableModeSwitchEvents(void *o) { self(o)->ModeSwitchEvents = 1; }
void disableModeSwitchEvents(void *o) { self(o)->ModeSwitchEvents = 0; }

// Leaves pc and npc unchanged. The call is logged in any case, but listeners hear of it only while
// trap events are enabled.
void raiseTrapNoJmp(void *o, int trap) {
  TestCpu *cpu = self(o);
  record(cpu, "raiseTrapNoJmp " + hex(uint32_t(trap)));
  if (cpu->TrapEvents) {
    // A local record, so a listener must not keep the pointer.
    vorn_TrapEventInfo info{uint32_t(trap), cpu->Pc, cpu->NPc};
    vorn_notify(cpu->TrapEntryId, &info);
  }
}

const char *getTrapName(void *, int trap) {
  static const char *const Names[] = {
      nullptr,               "interrupt_level_1",  "interrupt_level_2",
      "interrupt_level_3",   "interrupt_level_4",  "interrupt_level_5",
      "interrupt_level_6",   "interrupt_level_7",  "interrupt_level_8",
      "interrupt_level_9",   "interrupt_level_10", "interrupt_level_11",
      "interrupt_level_12",  "interrupt_level_13", "interrupt_level_14",
      "interrupt_level_15"};
  // SPARC interrupt traps are 0x11 to 0x1f: 0x1a gives level 10. The null first entry of Names
  // makes the level its own index, and other traps have no name.
  int level = trap - 0x10;
  return level >= 1 && level <= 15 ? Names[level] : nullptr;
}

int wakeUp(void *o) {
  TestCpu *cpu = self(o);
  record(cpu, "wakeUp");
  // Only an idling processor that is powered on changes state; in other states the call is just
  // logged.
  if (cpu->Hdr.PowerState == voPS_On && cpu->Hdr.State == voCS_Idling)
    cpu->Hdr.State = voCS_Nominal;
  return 0;
}

vorn_PowerState getPowerState(void *o) { return self(o)->Hdr.PowerState; }
void setPowerState(void *o, vorn_PowerState s) { self(o)->Hdr.PowerState = s; }

/// 0 with the physical address in \p pa, non-zero when unmapped.
int translate(TestCpu *cpu, uint64_t va, uint64_t &pa) {
  if (!(cpu->MmuCtrl & 1)) {
    pa = va;
    return 0;
  }
  // pa is left unwritten here, so callers initialise it to 0 first.
  if (va >= MappedLimit)
    return 1;
  pa = va + MappedBase;
  return 0;
}

/// Entry \p level of the table walk for \p va (the request of flags bit 1):
/// with the MMU on, three table descriptors below the context table and
/// then the page entry, as the SPARC reference MMU walks; without it the
/// address itself, as processors without an MMU answer.
uint64_t tableEntry(TestCpu *cpu, uint64_t va, unsigned level,
                    uint32_t *flags) {
  // Every level gives the same answer while bit 0 of MmuCtrl is clear.
  if (!(cpu->MmuCtrl & 1)) {
    *flags = 0;
    return va;
  }
  uint64_t pa = 0;
  // Levels 0 to 3 exist; a deeper one is reported like an unmapped address, with flag bit 0 set
  // and entry 0.
  if (translate(cpu, va, pa) != 0 || level > 3) {
    *flags = 1;
    return 0;
  }
  *flags = 0;
  // The page number moves from bit 12 to bit 8: va 0x1000 has pa 0x40001000, which gives 0x4000100
  // and, with the low bits, 0x400018e.
  if (level == 3)
    return ((pa >> 12) << 8) | 0x8e;
  // MmuCtxtPtr holds the address shifted right by 4, and it is widened first so its top bits
  // survive the shift back. With 0x1000, level 0 has its table at 0x10400 and the descriptor is
  // 0x4101.
  uint64_t table = (uint64_t(cpu->MmuCtxtPtr) << 4) + 0x400 * (level + 1);
  return ((table >> 4) << 2) | 1;
}

uint64_t translateAddress(void *o, uint64_t va, uint32_t *flags) {
  // The flags word is input and output at once: bit 1 requests a table entry and bits 4-7 give its
  // level, so 0x32 asks for level 3. That path overwrites the whole word, whereas a plain
  // translation only adds bit 0 on failure.
  if (flags && (*flags & 2))
    return tableEntry(self(o), va, (*flags >> 4) & 0xf, flags);
  uint64_t pa = 0;
  if (translate(self(o), va, pa) != 0 && flags)
    *flags |= 1;
  return pa;
}

// The root argument is ignored and the current MMU setting decides. *pa is written only on
// success, and a null pa just tests the mapping.
int translateAddressWithRoot(void *o, uint64_t va, uint32_t *, uint64_t,
                             uint64_t *pa) {
  uint64_t out = 0;
  int status = translate(self(o), va, out);
  if (status == 0 && pa)
    *pa = out;
  return status;
}

vorn_CpuIface makeCpuIface() {
  // Value initialisation leaves each callback not assigned below null.
  vorn_CpuIface i{};
  i.reset = reset;
  i.run = run;
  i.step = step;
  i.getFreq = getFreq;
  i.getCycles = getCycles;
  i.getSteps = getSteps;
  i.getState = getState;
  i.setPc = setPc;
  i.getPc = getPc;
  i.setGpr = setGpr;
  i.getGpr = getGpr;
  i.setFpr32 = setFpr32;
  i.getFpr32 = getFpr32;
  i.getRegId = getRegId;
  i.getRegName = getRegName;
  i.disassemble = disassemble;
  i.translateAddress = translateAddress;
  i.getPowerState = getPowerState;
  i.setPowerState = setPowerState;
  i.enableTrapEvents = enableTrapEvents;
  i.disableTrapEvents = disableTrapEvents;
  i.enableModeSwitchEvents = enableModeSwitchEvents;
  i.disableModeSwitchEvents = disableModeSwitchEvents;
  i.raiseTrapNoJmp = raiseTrapNoJmp;
  i.getTrapName = getTrapName;
  i.wakeUp = wakeUp;
  i.translateAddressWithRoot = translateAddressWithRoot;
  return i;
}

// One table serves both VTable and the registered "CpuIface" interface, so both routes reach the
// same functions.
vorn_CpuIface CpuIface = makeCpuIface();
vorn_CpuVTable VTable = {&CpuIface, nullptr, nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};

// --- SparcIface

int sparcWindowCount(void *) { return WindowCount; }
// Takes the window from the caller and not from Psr, so any window can be inspected without
// switching to it.
uint32_t sparcGetWindowed(void *o, int w, unsigned r) {
  return (r & 31) == 0 ? 0 : *windowed(self(o), w, r);
}
void sparcSetWindowed(void *o, int w, unsigned r, uint32_t v) {
  if ((r & 31) != 0)
    *windowed(self(o), w, r) = v;
}
void sparcSetAsiHandler(void *, unsigned, int, void *) {}
// Ancillary register 0 is Y on SPARC; the others read as zero and ignore writes.
uint32_t sparcGetAsr(void *o, unsigned asr) {
  return asr == 0 ? self(o)->Y : 0;
}
void sparcSetAsr(void *o, unsigned asr, uint32_t v) {
  if (asr == 0)
    self(o)->Y = v;
}
void sparcSetAsrHandler(void *, unsigned, vorn_SparcAsrHandler) {}

// Generates a plain getter and setter per register. They neither log nor touch related registers:
// setting NPc leaves Pc as it was.
#define TESTCPU_REG(Name, Field)                                              \
  uint32_t sparcGet##Name(void *o) { return self(o)->Field; }                 \
  void sparcSet##Name(void *o, uint32_t v) { self(o)->Field = v; }
TESTCPU_REG(Psr, Psr)
TESTCPU_REG(Tbr, Tbr)
TESTCPU_REG(Wim, Wim)
TESTCPU_REG(NPc, NPc)
TESTCPU_REG(Fsr, Fsr)
TESTCPU_REG(Csr, Csr)
#undef TESTCPU_REG

vorn_SparcIface SparcIface = {
    sparcWindowCount, sparcGetWindowed, sparcSetWindowed, sparcSetAsiHandler,
    sparcGetAsr,      sparcSetAsr,      sparcSetAsrHandler, sparcSetAsrHandler,
    sparcGetPsr,      sparcSetPsr,      sparcGetTbr,      sparcSetTbr,
    sparcGetWim,      sparcSetWim,      sparcGetNPc,      sparcSetNPc,
    sparcGetFsr,      sparcSetFsr,      sparcGetCsr,      sparcSetCsr,
    nullptr};

// --- Memory and instructions

int memRead(void *o, void *dst, uint64_t addr, uint32_t size, int swap) {
  // Passes the address on untranslated, so callers supply what the connected memory expects.
  // Without a memory, or without its readBytes, the result is -1.
  vorn_IfaceRef m = self(o)->Memory;
  auto *mi = static_cast<vorn_MemoryIface *>(m.Iface);
  if (!mi || !mi->readBytes)
    return -1;
  return mi->readBytes(m.Obj, dst, addr, size, swap);
}

int memWrite(void *o, uint64_t addr, uint32_t size, const void *src, int swap) {
  vorn_IfaceRef m = self(o)->Memory;
  auto *mi = static_cast<vorn_MemoryIface *>(m.Iface);
  if (!mi || !mi->writeBytes)
    return -1;
  return mi->writeBytes(m.Obj, addr, size, src, swap);
}

vorn_MemoryIface MemoryIface = {memRead, memWrite};

const char *asDisassemble(void *o, int, uint64_t length, const uint8_t *b) {
  if (length < 4)
    return nullptr;
  // Bytes are joined most significant first, as SPARC stores instructions: 01 00 00 00 reads "word
  // 0x01000000".
  return disassemble(o, uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 |
                            uint32_t(b[2]) << 8 | b[3]);
}

/// The word at \p addr, zeros when no memory is connected or mapped there.
int asReadInstruction(void *o, int, unsigned, uint64_t addr, uint64_t,
                      uint64_t *length, uint8_t *buf) {
  // Anything but a full four-byte read is replaced by zeros, so a listing can go on across a gap;
  // buf must hold at least four bytes.
  if (memRead(o, buf, addr, 4, 0) != 4)
    std::memset(buf, 0, 4);
  *length = 4;
  return 0;
}

int asIsaCount(void *) { return 1; }
uint64_t asMaxSize(void *, int) { return 4; }
const char *asIsaName(void *, int isa) { return isa == 0 ? "test" : nullptr; }
int asIsaIndex(void *, const char *name) {
  return name && std::strcmp(name, "test") == 0 ? 0 : -1;
}

vorn_AssemblerIface Assembler = {nullptr,           asDisassemble, nullptr,
                                 asReadInstruction, asIsaCount,    asMaxSize,
                                 asIsaName,         asIsaIndex};

// --- The class

bool applyArg(TestCpu *cpu, const vorn_CreateArg &arg) {
  const char *key = arg.Key;
  if (std::strcmp(key, "memory") == 0) {
    // Accepts the memory as an object or as an object's name. A value of another type, an unknown
    // name or an object lacking MemoryIface makes creation fail.
    vorn_Object *mem = arg.Val.Typ == voTY_Obj ? arg.Val.Obj
                       : arg.Val.Typ == voTY_String
                           ? vorn_objectForName(arg.Val.String)
                           : nullptr;
    void *iface = mem ? vorn_getInterface(mem, "MemoryIface", 0) : nullptr;
    if (!iface)
      return false;
    cpu->Memory = {mem, iface};
    return true;
  }
  uint64_t v = 0;
  if (!argAsU64(arg.Val, v))
    return false;
  // A "freq" of 0 matches no later branch and so ends up rejected like an unknown key.
  if (std::strcmp(key, "freq") == 0 && v > 0)
    cpu->Freq = v;
  else if (std::strcmp(key, "mmuCtrl") == 0)
    cpu->MmuCtrl = uint32_t(v);
  else if (std::strcmp(key, "mmuCtxtPtr") == 0)
    cpu->MmuCtxtPtr = uint32_t(v);
  else if (std::strcmp(key, "mmuCtxtCount") == 0)
    cpu->MmuCtxtCount = uint32_t(v);
  else if (std::strcmp(key, "haltAtStep") == 0)
    cpu->HaltAtStep = int64_t(v);
  else if (std::strcmp(key, "sigintAtCall") == 0)
    cpu->SigintAtCall = int64_t(v);
  else if (std::strcmp(key, "log") == 0)
    cpu->Log = uint8_t(v);
  else
    return false;
  return true;
}

void disposeCpu(void *o) {
  TestCpu *cpu = self(o);
  // The time source lives inside the block and must be shut down before the block is freed. Calls
  // came from new and the block from calloc, hence the two ways of releasing them.
  vorn_deinitTimeSource(timeSource(cpu));
  delete cpu->Calls;
  std::free(cpu);
}

vorn_Object *createCpu(const char *name, int32_t argc,
                       const vorn_CreateArg *args) {
  auto *cpu = static_cast<TestCpu *>(std::calloc(1, sizeof(TestCpu)));
  if (!cpu)
    return nullptr;
  cpu->Calls = new (std::nothrow) std::string();
  if (!cpu->Calls) {
    std::free(cpu);
    return nullptr;
  }
  // Defaults go in before the arguments so that an argument can replace them.
  cpu->Freq = DefaultFreq;
  cpu->Hdr.PowerState = voPS_On;
  for (int32_t i = 0; i < argc; ++i)
    if (args[i].Key && !applyArg(cpu, args[i])) {
      // The first bad argument abandons the object. The time source is not yet initialised at this
      // point, so only the two allocations have to be released.
      std::fprintf(stderr, "TestCpu %s: bad create argument \"%s\"\n",
                   name ? name : "", args[i].Key);
      delete cpu->Calls;
      std::free(cpu);
      return nullptr;
    }
  clearState(cpu);
  // Has to follow the argument loop, which settles Freq.
  vorn_initTimeSource(timeSource(cpu), cpu->Freq, voSE_Cpu);
  cpu->TrapEntryId =
      vorn_publishNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, object(cpu));
  return object(cpu);
}

// No accessor functions are passed, so kind must match the type of the field at offset.
void property(vorn_Class *cls, const char *name, size_t offset, vorn_Type kind,
              const char *doc) {
  vorn_addProperty(cls, name, int(offset), kind, 1, nullptr, nullptr, doc);
}

void registerTestCpu() {
  vorn_Class *cls = vorn_registerClass("TestCpu", createCpu, disposeCpu);
  if (!cls)
    return;
  vorn_qualifyAsCpu(cls);
  vorn_publishTimeSource(cls);
  vorn_setVTable(cls, &VTable);
  vorn_addInterface(cls, "CpuIface", "CpuIface", &CpuIface, 0, "processor");
  vorn_addInterface(cls, "SparcIface", "SparcIface", &SparcIface, 0, "SPARC");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "reset");
  vorn_addInterface(cls, "MemoryIface", "MemoryIface", &MemoryIface, 0,
                    "byte access through the connected memory");
  vorn_addInterface(cls, "AssemblerIface", "AssemblerIface", &Assembler, 0,
                    "instruction texts");
  vorn_addInterfaceReference(cls, "memory", VORN_OFFSETOF(TestCpu, Memory),
                             "MemoryIface", 1, 0, nullptr, nullptr,
                             "memory space");
  property(cls, "mmuCtrl", offsetof(TestCpu, MmuCtrl), voTY_U32,
           "bit 0: MMU enabled");
  property(cls, "mmuCtxtPtr", offsetof(TestCpu, MmuCtxtPtr), voTY_U32,
           "context table address >> 4");
  property(cls, "mmuCtxtCount", offsetof(TestCpu, MmuCtxtCount), voTY_U32,
           "MMU contexts");
  property(cls, "haltAtStep", offsetof(TestCpu, HaltAtStep), voTY_I64,
           "halts once steps reach it (when > 0)");
  property(cls, "sigintAtCall", offsetof(TestCpu, SigintAtCall), voTY_I64,
           "the run or step call that raises SIGINT (when > 0)");
  property(cls, "log", offsetof(TestCpu, Log), voTY_U8,
           "1: print each call");
  addCallsProperty<TestCpu>(cls);
  void *create = newCommand(cls);
  // Each name needs a branch in applyArg, or createCpu would refuse an argument that the command
  // accepts. "freq" is offered only here, not as a property.
  for (const char *name : {"freq", "mmuCtrl", "mmuCtxtPtr", "mmuCtxtCount",
                           "haltAtStep", "sigintAtCall", "log"})
    vorn_classCmdAddParam(create, name, voCOK_Int, 0, "initial value");
  vorn_classCmdAddParam(create, "memory", voCOK_Obj, 0, "memory space");
}

} // namespace

void vorn::testcpu::recordCall(std::string &calls, uint8_t log,
                               const char *kind, const vorn_Object *obj,
                               const std::string &line) {
  calls += line;
  calls += '\n';
  // Only the value 1 prints; the text in calls grows either way.
  if (log == 1) {
    std::printf("%s %s: %s\n", kind, obj && obj->Name ? obj->Name : "",
                line.c_str());
    // Flushing per line brings the record out before the call it describes goes on.
    std::fflush(stdout);
  }
}

std::string vorn::testcpu::hex(uint64_t value) {
  // Room for "0x", sixteen digits and the terminator.
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx",
                static_cast<unsigned long long>(value));
  return text;
}

bool vorn::testcpu::argAsU64(const vorn_Propval &val, uint64_t &out) {
  switch (val.Typ) {
  case voTY_U8: out = val.u8; return true;
  case voTY_U16: out = val.u16; return true;
  case voTY_U32: out = val.u32; return true;
  case voTY_U64: out = val.u64; return true;
  // Signed values are sign-extended: -1 becomes all ones, and a caller casting back to int64_t
  // gets -1 again.
  case voTY_I8: out = uint64_t(val.i8); return true;
  case voTY_I16: out = uint64_t(val.i16); return true;
  case voTY_I32: out = uint64_t(val.i32); return true;
  case voTY_I64: out = uint64_t(val.i64); return true;
  case voTY_String: {
    if (!val.String || !*val.String)
      return false;
    char *end = nullptr;
    // Base 0 takes the prefix into account: "0x10" is 16 and "010" is 8. Text left over, as in
    // "12abc", makes the conversion fail.
    out = std::strtoull(val.String, &end, 0);
    return *end == '\0';
  }
  default:
    return false;
  }
}

void *vorn::testcpu::newCommand(vorn_Class *cls) {
  void *create = vorn_classGetCmd(cls, "new");
  // A class without its own "new" command falls back to the one found on the class of the class
  // object.
  return create ? create : vorn_classGetCmd(cls->Super.Class, "new");
}

void vorn_pluginInit(void) {
  registerTestCpu();
  registerTestMachine();
}
