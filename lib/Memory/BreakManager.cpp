//===- BreakManager.cpp - Class "BreakManager": break and watch hits ------===//
//
// The memory space hands a processor's access to a marked byte to its break
// manager. A hit at the physical address and cycle of the last hit of its
// kind is the access that the stopped processor repeats after resuming and
// goes through; any other hit is recorded, published, put to the debugger
// and, unless the debugger lets it go, logged and turned into a stop of the
// processor's run. The debugger is the one attached to the manager's memory
// space (its hit callback answers 1 to stop), else the source-level one.
// Accesses without a processor are ignored.
//
//===----------------------------------------------------------------------===//

#include "BreakManager.h"
#include "FieldProperties.h"
#include "MemorySpaceInternal.h"

#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/Debugging/DebuggingManager.h"

#include <cstddef>
#include <new>

using namespace vorn;
using namespace vorn::memory;

namespace {

BreakManager *asManager(void *obj) { return static_cast<BreakManager *>(obj); }

vorn_Object *createBreakManager(const char *, int32_t,
                                const vorn_CreateArg *) {
  auto *bm = new (std::nothrow) BreakManager();
  if (!bm)
    return nullptr;
  bm->Break.Time = bm->WatchRead.Time = bm->WatchWrite.Time = -1;
  bm->BreakpointNotification =
      vorn_publishNotification("vorn.breakpoint", &bm->Super);
  bm->WatchReadNotification =
      vorn_publishNotification("vorn.watchpointRead", &bm->Super);
  bm->WatchWriteNotification =
      vorn_publishNotification("vorn.watchpointWrite", &bm->Super);
  bm->WatchExchangeNotification =
      vorn_publishNotification("vorn.watchpointExchange", &bm->Super);
  return &bm->Super;
}

void disposeBreakManager(void *obj) { delete asManager(obj); }

const vorn_CpuIface *byName(vorn_Object *cpu) {
  return static_cast<const vorn_CpuIface *>(
      vorn_getInterface(cpu, "CpuIface", 0));
}

const vorn_CpuIface *byVTable(vorn_Object *cpu) {
  const vorn_CpuVTable *vt = cpu::vtableOf(cpu);
  return vt ? vt->Cpu : nullptr;
}

int64_t cyclesOf(vorn_Object *cpu, const vorn_CpuIface *iface) {
  return iface && iface->getCycles ? iface->getCycles(cpu) : 0;
}

uint64_t pcOf(vorn_Object *cpu, const vorn_CpuIface *iface) {
  return iface && iface->getPc ? iface->getPc(cpu) : 0;
}

/// The processor's entry among the recent hits, taking one when it has none.
LastHit &recentOf(RecentHits &recent, const vorn_Object *cpu) {
  for (LastHit &hit : recent.Hits)
    if (hit.Cpu == cpu)
      return hit;
  LastHit &hit = recent.Hits[recent.Next++ % RecentHits::Size];
  hit = LastHit{0, 0, -1, cpu};
  return hit;
}

/// False for the repeat of the processor's last hit; otherwise records the
/// hit as its last and as the last of all.
bool freshHit(LastHit &last, RecentHits &recent, const vorn_MemTransaction *mt,
              const vorn_Object *cpu, int64_t cycles) {
  LastHit &own = recentOf(recent, cpu);
  if (mt->Pa == own.Pa && cycles == own.Time)
    return false;
  last.Va = mt->Va;
  last.Pa = mt->Pa;
  last.Time = cycles;
  last.Cpu = cpu;
  own = last;
  return true;
}

/// What a hit of one kind does: where its last hit is kept, which
/// notifications it sends, how the debugger is asked, how the processor is
/// found and stopped, and the model's own message.
struct HitKind {
  LastHit BreakManager::*Last;
  /// Recorded as well (an exchange is a read and a write).
  LastHit BreakManager::*AlsoLast;
  /// Sent in order; unused places are null.
  int64_t BreakManager::*Notifications[3];
  int (*Ask)(vorn_Object *cpu, vorn_MemTransaction *mt);
  /// The hit callback of an attached debugger.
  int (*vorn_DebuggerIface::*DebuggerHit)(void *debugger, vorn_TimeSource *cpu,
                                          int cpuIndex,
                                          vorn_MemTransaction *mt);
  bool ByName; ///< the processor interface by name rather than its VTable
  vorn_CpuExitReason Reason;
  void (*Report)(vorn_Object *cpu, const vorn_CpuIface *iface,
                 const vorn_MemTransaction *mt);
};

/// The recent hits kept beside the last hit \p last.
RecentHits &recentFor(BreakManager *bm, LastHit BreakManager::*last) {
  if (last == &BreakManager::WatchRead)
    return bm->RecentWatchRead;
  if (last == &BreakManager::WatchWrite)
    return bm->RecentWatchWrite;
  return bm->RecentBreak;
}

/// The attached debugger's answer to a hit: 1 stops the processor, 0 lets
/// the access go on, -1 when the space has no debugger to ask.
int askAttached(BreakManager *bm, vorn_Object *cpu, vorn_MemTransaction *mt,
                const HitKind &kind) {
  if (!bm->Space)
    return -1;
  auto *iface = static_cast<vorn_DebuggerIface *>(bm->Space->Debugger.Iface);
  void *debugger = bm->Space->Debugger.Obj;
  if (!debugger || !iface || !(iface->*kind.DebuggerHit))
    return -1;
  bool isCpu = vorn_isCpu(cpu);
  auto *ts = isCpu ? reinterpret_cast<vorn_TimeSource *>(cpu) : nullptr;
  int id = isCpu ? int(reinterpret_cast<vorn_Cpu *>(cpu)->CPUId) : -1;
  return (iface->*kind.DebuggerHit)(debugger, ts, id, mt) != 0 ? 1 : 0;
}

void handleHit(BreakManager *bm, vorn_MemTransaction *mt, const HitKind &kind) {
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu)
    return;
  const vorn_CpuIface *iface = kind.ByName ? byName(cpu) : byVTable(cpu);
  if (!freshHit(bm->*kind.Last, recentFor(bm, kind.Last), mt, cpu,
                cyclesOf(cpu, iface)))
    return;
  if (kind.AlsoLast) {
    bm->*kind.AlsoLast = bm->*kind.Last;
    recentOf(recentFor(bm, kind.AlsoLast), cpu) = bm->*kind.Last;
  }
  for (int64_t BreakManager::*id : kind.Notifications)
    if (id)
      vorn_notifyFast(&(bm->*id), mt);
  int attached = askAttached(bm, cpu, mt, kind);
  if (attached == 0)
    return;
  int answer = attached == 1 ? 0 : kind.Ask(cpu, mt);
  if (answer != 0 && answer != debugging::Stop)
    return;
  if (answer == 0)
    kind.Report(cpu, iface, mt);
  if (iface && iface->exitEmuCore)
    iface->exitEmuCore(cpu, kind.Reason);
}

int askFetch(vorn_Object *cpu, vorn_MemTransaction *mt) {
  return int(askDebugger(debugging::BreakPoint::Fetch, cpu, mt));
}
int askExchange(vorn_Object *cpu, vorn_MemTransaction *mt) {
  return int(askDebugger(debugging::BreakPoint::Exchange, cpu, mt));
}
int askRead(vorn_Object *cpu, vorn_MemTransaction *mt) {
  return debugging::Manager::notifyWatchRHit(cpu, mt);
}
int askWrite(vorn_Object *cpu, vorn_MemTransaction *mt) {
  return debugging::Manager::notifyWatchWHit(cpu, mt);
}

void reportFetch(vorn_Object *cpu, const vorn_CpuIface *,
                 const vorn_MemTransaction *mt) {
  vorn_logInfo(cpu, "Breakpoint hit @ va=0x%.8x pa=0x%.8x", unsigned(mt->Va),
               unsigned(mt->Pa));
}
void reportRead(vorn_Object *cpu, const vorn_CpuIface *iface,
                const vorn_MemTransaction *mt) {
  vorn_logInfo(cpu, "Watchpoint read @ va=0x%.8x pa=0x%.8x pc=0x%.8x",
               unsigned(mt->Va), unsigned(mt->Pa), unsigned(pcOf(cpu, iface)));
}
void reportWrite(vorn_Object *cpu, const vorn_CpuIface *iface,
                 const vorn_MemTransaction *mt) {
  vorn_logInfo(cpu,
               "Watchpoint write @ va=0x%.8x pa=0x%.8x pc=0x%.8x value=0x%.8x",
               unsigned(mt->Va), unsigned(mt->Pa), unsigned(pcOf(cpu, iface)),
               unsigned(mt->Value));
}
void reportExchange(vorn_Object *cpu, const vorn_CpuIface *,
                    const vorn_MemTransaction *mt) {
  vorn_logInfo(cpu, "Watchpoint exchange @ va=0x%.8x pa=0x%.8x",
               unsigned(mt->Va), unsigned(mt->Pa));
}

void bmFetch(void *obj, vorn_MemTransaction *mt) {
  static const HitKind kind = {&BreakManager::Break, nullptr,
                               {&BreakManager::BreakpointNotification},
                               askFetch, &vorn_DebuggerIface::breakpointHit,
                               true, voCER_Break, reportFetch};
  handleHit(asManager(obj), mt, kind);
}

void bmRead(void *obj, vorn_MemTransaction *mt) {
  static const HitKind kind = {&BreakManager::WatchRead, nullptr,
                               {&BreakManager::WatchReadNotification},
                               askRead, &vorn_DebuggerIface::watchpointReadHit,
                               false, voCER_WatchR, reportRead};
  handleHit(asManager(obj), mt, kind);
}

void bmWrite(void *obj, vorn_MemTransaction *mt) {
  static const HitKind kind = {&BreakManager::WatchWrite, nullptr,
                               {&BreakManager::WatchWriteNotification},
                               askWrite,
                               &vorn_DebuggerIface::watchpointWriteHit, false,
                               voCER_WatchW, reportWrite};
  handleHit(asManager(obj), mt, kind);
}

/// The repeat filter of an exchange uses the write hit.
void bmExchange(void *obj, vorn_MemTransaction *mt) {
  static const HitKind kind = {
      &BreakManager::WatchWrite,
      &BreakManager::WatchRead,
      {&BreakManager::WatchReadNotification,
       &BreakManager::WatchWriteNotification,
       &BreakManager::WatchExchangeNotification},
      askExchange,
      &vorn_DebuggerIface::watchpointWriteHit,
      false,
      voCER_WatchW,
      reportExchange};
  handleHit(asManager(obj), mt, kind);
}

vorn_MemAccessIface BreakAccessIface = {bmFetch, bmRead,  bmWrite, bmExchange,
                                        nullptr, nullptr, nullptr};

} // namespace

void InitBreakManager() {
  vorn_Class *cls = vorn_registerClass("BreakManager", createBreakManager,
                                       disposeBreakManager);
  if (!cls)
    return;
  addFieldProperties(cls, {
      {"lastHitBreakAddr", offsetof(BreakManager, Break.Pa), voTY_U64},
      {"lastHitBreakTime", offsetof(BreakManager, Break.Time), voTY_I64},
      {"lastHitWatchReadAddr", offsetof(BreakManager, WatchRead.Pa), voTY_U64},
      {"lastHitWatchReadTime", offsetof(BreakManager, WatchRead.Time),
       voTY_I64},
      {"lastHitWatchWriteAddr", offsetof(BreakManager, WatchWrite.Pa),
       voTY_U64},
      {"lastHitWatchWriteTime", offsetof(BreakManager, WatchWrite.Time),
       voTY_I64},
  });
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &BreakAccessIface,
                    0, "");
}
