//===- BreakManager.cpp - Class "BreakManager": break and watch hits ------===//
//
// The memory space hands a processor's access to a marked byte to its break
// manager. A hit at the physical address and cycle of the last hit of its
// kind is the access that the stopped processor repeats after resuming and
// goes through; any other hit is recorded, published, put to the debugger
// and, unless the debugger lets it go, logged and turned into a stop of the
// processor's run. Accesses without a processor are ignored.
//
//===----------------------------------------------------------------------===//

#include "BreakManager.h"
#include "MemorySpaceInternal.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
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
  const cpu::CpuVTableView *vt = cpu::vtableOf(cpu);
  return vt ? static_cast<const vorn_CpuIface *>(vt->Cpu) : nullptr;
}

int64_t cyclesOf(vorn_Object *cpu, const vorn_CpuIface *iface) {
  return iface && iface->getCycles ? iface->getCycles(cpu) : 0;
}

uint64_t pcOf(vorn_Object *cpu, const vorn_CpuIface *iface) {
  return iface && iface->getPc ? iface->getPc(cpu) : 0;
}

/// False for the repeat of the last hit; otherwise records the hit.
bool freshHit(LastHit &last, const vorn_MemTransaction *mt, int64_t cycles) {
  if (mt->Pa == last.Pa && cycles == last.Time)
    return false;
  last.Va = mt->Va;
  last.Pa = mt->Pa;
  last.Time = cycles;
  return true;
}

void stop(vorn_Object *cpu, const vorn_CpuIface *iface,
          vorn_CpuExitReason reason) {
  if (iface && iface->exitEmuCore)
    iface->exitEmuCore(cpu, reason);
}

void bmFetch(void *obj, vorn_MemTransaction *mt) {
  BreakManager *bm = asManager(obj);
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu)
    return;
  const vorn_CpuIface *iface = byName(cpu);
  if (!freshHit(bm->Break, mt, cyclesOf(cpu, iface)))
    return;
  vorn_notifyFast(&bm->BreakpointNotification, mt);
  uint32_t answer = askDebugger(debugging::BreakPoint::Fetch, cpu, mt);
  if (answer != 0 && answer != debugging::Stop)
    return;
  if (answer == 0)
    vorn_logInfo(cpu, "Breakpoint hit @ va=0x%.8x pa=0x%.8x", unsigned(mt->Va),
                 unsigned(mt->Pa));
  stop(cpu, iface, voCER_Break);
}

void bmRead(void *obj, vorn_MemTransaction *mt) {
  BreakManager *bm = asManager(obj);
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu)
    return;
  const vorn_CpuIface *iface = byVTable(cpu);
  if (!freshHit(bm->WatchRead, mt, cyclesOf(cpu, iface)))
    return;
  vorn_notifyFast(&bm->WatchReadNotification, mt);
  int answer = debugging::Manager::notifyWatchRHit(cpu, mt);
  if (answer != 0 && answer != debugging::Stop)
    return;
  if (answer == 0)
    vorn_logInfo(cpu, "Watchpoint read @ va=0x%.8x pa=0x%.8x pc=0x%.8x",
                 unsigned(mt->Va), unsigned(mt->Pa),
                 unsigned(pcOf(cpu, iface)));
  stop(cpu, iface, voCER_ReadWatch);
}

void bmWrite(void *obj, vorn_MemTransaction *mt) {
  BreakManager *bm = asManager(obj);
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu)
    return;
  const vorn_CpuIface *iface = byVTable(cpu);
  if (!freshHit(bm->WatchWrite, mt, cyclesOf(cpu, iface)))
    return;
  vorn_notifyFast(&bm->WatchWriteNotification, mt);
  int answer = debugging::Manager::notifyWatchWHit(cpu, mt);
  if (answer != 0 && answer != debugging::Stop)
    return;
  if (answer == 0)
    vorn_logInfo(cpu,
                 "Watchpoint write @ va=0x%.8x pa=0x%.8x pc=0x%.8x "
                 "value=0x%.8x",
                 unsigned(mt->Va), unsigned(mt->Pa),
                 unsigned(pcOf(cpu, iface)), unsigned(mt->Value));
  stop(cpu, iface, voCER_WriteWatch);
}

void bmExchange(void *obj, vorn_MemTransaction *mt) {
  BreakManager *bm = asManager(obj);
  vorn_Object *cpu = cpu::initiatingCpu(mt);
  if (!cpu)
    return;
  const vorn_CpuIface *iface = byVTable(cpu);
  if (!freshHit(bm->WatchWrite, mt, cyclesOf(cpu, iface)))
    return;
  bm->WatchRead = bm->WatchWrite;
  vorn_notifyFast(&bm->WatchReadNotification, mt);
  vorn_notifyFast(&bm->WatchWriteNotification, mt);
  vorn_notifyFast(&bm->WatchExchangeNotification, mt);
  uint32_t answer = askDebugger(debugging::BreakPoint::Exchange, cpu, mt);
  if (answer != 0 && answer != debugging::Stop)
    return;
  if (answer == 0)
    vorn_logInfo(cpu, "Watchpoint exchange @ va=0x%.8x pa=0x%.8x",
                 unsigned(mt->Va), unsigned(mt->Pa));
  stop(cpu, iface, voCER_WriteWatch);
}

vorn_MemAccessIface BreakAccessIface = {bmFetch, bmRead,  bmWrite, bmExchange,
                                        nullptr, nullptr, nullptr};

} // namespace

void InitBreakManager() {
  vorn_Class *cls = vorn_registerClass("BreakManager", createBreakManager,
                                       disposeBreakManager);
  if (!cls)
    return;
  struct Field {
    const char *Name;
    size_t Offset;
    vorn_Type Type;
  };
  const Field fields[] = {
      {"lastHitBreakAddr", offsetof(BreakManager, Break.Pa), voTY_U64},
      {"lastHitBreakTime", offsetof(BreakManager, Break.Time), voTY_I64},
      {"lastHitWatchReadAddr", offsetof(BreakManager, WatchRead.Pa), voTY_U64},
      {"lastHitWatchReadTime", offsetof(BreakManager, WatchRead.Time),
       voTY_I64},
      {"lastHitWatchWriteAddr", offsetof(BreakManager, WatchWrite.Pa),
       voTY_U64},
      {"lastHitWatchWriteTime", offsetof(BreakManager, WatchWrite.Time),
       voTY_I64},
  };
  for (const Field &f : fields)
    vorn_addProperty(cls, f.Name, int(f.Offset), f.Type, 1, nullptr, nullptr,
                     "");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &BreakAccessIface,
                    0, "");
}
