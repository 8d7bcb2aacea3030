//===- ProfilerModel.cpp - The ExecutionProfiler model --------------------===//
//
// Once per period the profiler compares the host clock, the simulated time
// and the counters of its processor (and of a memory space, when one is
// connected) with the previous sample, logs the lines that are enabled and
// appends one row of differences to the CSV report. A period costs one
// event; nothing is counted per instruction here.
//
//===----------------------------------------------------------------------===//

#include "CsvReportCommands.h"
#include "vorn/Assert.h"
#include "vorn/Commands.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Time.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MemStatCount = 8;
/// The order in which the memory statistics are read and stored.
constexpr vorn_MemoryStat MemStatOrder[MemStatCount] = {
    voMS_IoReads,  voMS_IoWrites,   voMS_SelfModifyingWrites,
    voMS_CodeWrites, voMS_LocksTaken, voMS_LockTime,
    voMS_IoReadTime, voMS_IoWriteTime};

/// The counters copied at each sample.
struct Counters {
  vorn_ExecutionStatistics Cpu;
  uint64_t Mem[MemStatCount]; ///< in MemStatOrder
  uint64_t SchedTime, SchedWait, SchedSync;
};

struct ExecutionProfiler {
  vorn_Object Super;
  double Freq;
  int64_t ProfilerEvent;
  int64_t PrevNanos, CurNanos;
  int64_t PrevSteps, CurSteps;
  int64_t PrevIdleSteps, CurIdleSteps;
  int64_t PrevIdleCycles, CurIdleCycles;
  uint8_t PrintExecTime, PrintExecStats, PrintMemStats, PrintFetchStats;
  uint32_t ThreadNumber;
  Counters Prev, Cur;
  vorn_IfaceRef MemorySpace;
  vorn::FStream *Csv;
  int64_t PrevWall, CurWall;
};

ExecutionProfiler *asProfiler(void *obj) {
  return static_cast<ExecutionProfiler *>(obj);
}

int64_t hostNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

vorn_Object *timeSourceObject(ExecutionProfiler *p) {
  return reinterpret_cast<vorn_Object *>(p->Super.TimeSource);
}

const char *timeSourceName(ExecutionProfiler *p) {
  vorn_Object *ts = timeSourceObject(p);
  return ts && ts->Name ? ts->Name : "";
}

/// The processor interface of the time source, or null for another kind.
const vorn_CpuIface *cpuIface(ExecutionProfiler *p) {
  vorn_Object *ts = timeSourceObject(p);
  if (!ts || !vorn_isCpu(ts))
    return nullptr;
  auto *vt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(ts));
  return vt ? vt->Cpu : nullptr;
}

int64_t call(int64_t (*fn)(void *), void *obj) { return fn ? fn(obj) : 0; }

const vorn_ExecutionStatistics &statsOf(ExecutionProfiler *p) {
  return reinterpret_cast<const vorn_Cpu *>(timeSourceObject(p))->Stats;
}

void postNextProfile(ExecutionProfiler *p) {
  vorn_eventPostSecs(p->Super.TimeSource, p->ProfilerEvent, 1.0 / p->Freq,
                     voSE_Cpu);
}

/// The baselines taken when sampling starts.
void takeBaselines(ExecutionProfiler *p) {
  p->PrevNanos = int64_t(vorn_timeGetCurrentSrtNanos(p->Super.TimeSource));
  p->PrevWall = hostNanos();
  const vorn_CpuIface *cpu = cpuIface(p);
  if (!cpu)
    return;
  vorn_Object *ts = timeSourceObject(p);
  p->PrevSteps = call(cpu->getSteps, ts);
  p->PrevIdleSteps = call(cpu->getIdleSteps, ts);
  p->PrevIdleCycles = call(cpu->getIdleCycles, ts);
  const vorn_ExecutionStatistics &s = statsOf(p);
  vorn_ExecutionStatistics &c = p->Cur.Cpu;
  c.BypassReads = s.BypassReads;
  c.BypassWrites = s.BypassWrites;
  c.ForceCacheMissReads = s.ForceCacheMissReads;
  c.ForceCacheMissWrites = s.ForceCacheMissWrites;
  c.AtcFetchIRMisses = s.AtcFetchIRMisses;
  c.EndOfPageFallthroughs = s.EndOfPageFallthroughs;
  c.TrapsRaised = s.TrapsRaised;
  c.InterruptsTaken = s.InterruptsTaken;
  c.AtcFullFlushes = s.AtcFullFlushes;
  c.AtcUserPageEvictions = s.AtcUserPageEvictions;
  c.AtcSuperPageEvictions = s.AtcSuperPageEvictions;
  c.MMUFlushes = s.MMUFlushes;
  c.SyncOps = s.SyncOps;
  c.AccumulatedTime = s.AccumulatedTime;
  c.AccumulatedSyncTime = s.AccumulatedSyncTime;
  c.CasaCount = s.CasaCount;
}

void profilerTimeSourceSet(void *obj) {
  ExecutionProfiler *p = asProfiler(obj);
  if (!p->Super.TimeSource)
    return;
  postNextProfile(p);
  takeBaselines(p);
}

vorn_ObjectIface ProfilerObjectIface = {nullptr, nullptr, nullptr,
                                        profilerTimeSourceSet, nullptr};

void sampleCounters(ExecutionProfiler *p) {
  p->Prev = p->Cur;
  p->Cur.Cpu = statsOf(p);
  p->Cur.SchedTime = vorn_schedulerGetAccumulatedTime();
  p->Cur.SchedWait = vorn_schedulerGetWaitTime(int(p->ThreadNumber));
  p->Cur.SchedSync = vorn_schedulerGetSyncTime(int(p->ThreadNumber));
  auto *ms = static_cast<const vorn::MemorySpaceIface *>(p->MemorySpace.Iface);
  if (ms && ms->getStat)
    for (int i = 0; i < MemStatCount; ++i)
      p->Cur.Mem[i] = ms->getStat(p->MemorySpace.Obj, MemStatOrder[i]);
}

#define DIFF(field) (p->Cur.field - p->Prev.field)
#define SDIFF(field) int64_t(DIFF(field))

void writeRow(ExecutionProfiler *p, vorn::OutStream &os, double wct,
              double srt, double idle, double speedup, double slowdown,
              double mipsTotal, double mipsInstr, double mipsIdle, int64_t s,
              int64_t i) {
  using ull = unsigned long long;
  using ll = long long;
  os << vorn_getSecs(p->Super.TimeSource) << ',' << ull(DIFF(SchedTime)) << ','
     << ull(DIFF(SchedWait)) << ',' << ull(DIFF(SchedSync)) << ',' << wct
     << ',' << srt << ',' << idle << ',' << speedup << ',' << slowdown << ','
     << mipsTotal << ',' << mipsInstr << ',' << mipsIdle << ',' << ll(s)
     << ',' << ll(s - i) << ',' << ll(i) << ','
     << ll(SDIFF(Cpu.TrapsRaised) - SDIFF(Cpu.InterruptsTaken)) << ','
     << ll(SDIFF(Cpu.InterruptsTaken)) << ','
     << ll(SDIFF(Cpu.AtcFetchIRMisses)) << ','
     << ll(SDIFF(Cpu.EndOfPageFallthroughs)) << ','
     << ll(SDIFF(Cpu.BypassReads)) << ',' << ll(SDIFF(Cpu.BypassWrites))
     << ',' << ll(SDIFF(Cpu.ForceCacheMissReads)) << ','
     << ll(SDIFF(Cpu.ForceCacheMissWrites)) << ',' << ll(SDIFF(Mem[0]))
     << ',' << ll(SDIFF(Mem[1])) << ',' << ll(SDIFF(Mem[2])) << ','
     << ll(SDIFF(Mem[3])) << ',' << ull(DIFF(Cpu.AtcFullFlushes)) << ','
     << ull(DIFF(Cpu.AtcUserPageEvictions)) << ','
     << ull(DIFF(Cpu.AtcSuperPageEvictions)) << ','
     << ull(DIFF(Cpu.MMUFlushes)) << ',' << ull(DIFF(Cpu.SyncOps)) << ','
     << ll(SDIFF(Mem[4])) << ',' << ll(SDIFF(Cpu.AtcFetchMisses)) << ','
     << ll(SDIFF(Cpu.AtcReadMisses)) << ','
     << ll(SDIFF(Cpu.AtcWriteMisses)) << ',' << ull(DIFF(Mem[5])) << ','
     << ull(DIFF(Mem[6])) << ',' << ull(DIFF(Mem[7])) << ','
     << ull(DIFF(Cpu.ExecutedTranslatedInstructions)) << ','
     << ull(DIFF(Cpu.ExecutedTrampolines)) << ','
     << ull(DIFF(Cpu.ExecutedTranslatedBlocks)) << ','
     << ull(DIFF(Cpu.AccumulatedTime)) << ','
     << ull(DIFF(Cpu.AccumulatedSyncTime)) << ','
     << ull(DIFF(Cpu.CasaCount)) << '\n';
}

void profilerEvent(vorn_Event *event) {
  ExecutionProfiler *p = asProfiler(event->Obj);
  p->CurWall = hostNanos();
  p->CurNanos = int64_t(vorn_timeGetCurrentSrtNanos(p->Super.TimeSource));
  double wallDiff = double(p->CurWall - p->PrevWall);
  double simDiff = double(p->CurNanos - p->PrevNanos);
  double wct = wallDiff * 1e-9;
  double srt = simDiff * 1e-9;
  double speedup = simDiff / wallDiff;
  double slowdown = wallDiff / simDiff;
  const char *name = timeSourceName(p);
  const vorn_CpuIface *cpu = cpuIface(p);
  if (!cpu) {
    if (p->PrintExecTime)
      vorn_logInfo(p,
                   "exec time for %s: wct: %.2fs, srt: %.2fs, speedup: %.2f, "
                   "slowdown: %.2f",
                   name, wct, srt, speedup, slowdown);
  } else {
    vorn_Object *ts = timeSourceObject(p);
    p->CurSteps = call(cpu->getSteps, ts);
    p->CurIdleSteps = call(cpu->getIdleSteps, ts);
    p->CurIdleCycles = call(cpu->getIdleCycles, ts);
    sampleCounters(p);
    int64_t s = p->CurSteps - p->PrevSteps;
    int64_t i = p->CurIdleSteps - p->PrevIdleSteps;
    uint64_t freq = cpu->getFreq ? cpu->getFreq(ts) : 0;
    double idle =
        vorn_cyclesToSecs(uint64_t(p->CurIdleCycles - p->PrevIdleCycles), freq);
    double mipsTotal = double(s) / 1e6 / wct;
    double mipsInstr = double(s - i) / 1e6 / wct;
    double mipsIdle = double(i) / 1e6 / wct;
    if (p->PrintExecTime)
      vorn_logInfo(p,
                   "exec time for %s: wct: %.2fs, srt: %.2fs (of which idle: "
                   "%.2f), speedup: %.2f, slowdown: %.2f, total: %.2f MIPS, "
                   "instructions: %.2f MIPS, idle: %.2f MIPS",
                   name, wct, srt, idle, speedup, slowdown, mipsTotal,
                   mipsInstr, mipsIdle);
    if (p->PrintExecStats)
      vorn_logInfo(p,
                   "exec stats for %s: steps: %ld, instruction-steps: %ld, "
                   "idle-steps: %ld, traps-taken: %ld, interrupts-taken: %ld",
                   name, long(s), long(s - i), long(i),
                   long(SDIFF(Cpu.TrapsRaised) - SDIFF(Cpu.InterruptsTaken)),
                   long(SDIFF(Cpu.InterruptsTaken)));
    if (p->PrintFetchStats)
      vorn_logInfo(p,
                   "fetch stats for %s: atc-fetch-ir-misses: %ld, "
                   "eop-fallthrough %ld",
                   name, long(SDIFF(Cpu.AtcFetchIRMisses)),
                   long(SDIFF(Cpu.EndOfPageFallthroughs)));
    if (p->PrintMemStats)
      vorn_logInfo(p,
                   "mem stats for %s: bypass-rd: %ld, bypass-wr: %ld, "
                   "force-rd: %ld, force-wr %ld, io-rd %ld, io-wr %ld",
                   name, long(SDIFF(Cpu.BypassReads)),
                   long(SDIFF(Cpu.BypassWrites)),
                   long(SDIFF(Cpu.ForceCacheMissReads)),
                   long(SDIFF(Cpu.ForceCacheMissWrites)),
                   long(SDIFF(Mem[0])), long(SDIFF(Mem[1])));
    if (p->Csv)
      writeRow(p, *p->Csv, wct, srt, idle, speedup, slowdown, mipsTotal,
               mipsInstr, mipsIdle, s, i);
  }
  p->PrevWall = p->CurWall;
  p->PrevNanos = p->CurNanos;
  p->PrevSteps = p->CurSteps;
  p->PrevIdleSteps = p->CurIdleSteps;
  p->PrevIdleCycles = p->CurIdleCycles;
  postNextProfile(p);
}

#undef DIFF
#undef SDIFF

const char CsvHeader[] =
    "TIME,SCHED,SCHED WAIT,SCHED SYNC,WCT,SRT,IDLE,SPEEDUP,SLOWDOWN,"
    "MIPS(TOTAL),MIPS(INSTRUCTIONS),MIPS(IDLE),STEPS(TOTAL),"
    "STEPS(INSTRUCTIONS),STEPS(IDLE),TRAPS,INTERRUPTS,ATC FETCH MISSES,"
    "EOP FALLTHROUGH,BYPASS RD,BYPASS WR,FORCE RD,FORCE WR,IO RD,IO WR,"
    "SELF MOD CODE WR,CODE WR,ATC FULL FLUSH,ATC USER PAGE EVICTIONS,"
    "ATC SUPER PAGE EVICTIONS,MMU FLUSH,SYNC,MEM LOCKS,FETCH MISS,READ MISS,"
    "WRITE MISS,IO LOCK TIME,IO READ TIME,IO WRITE TIME,"
    "TRANSLATED INSTRUCTIONS,TRAMPOLINES,BLOCKS,EXEC TIME,SYNC EXEC TIME,"
    "CASA COUNT\n";

int openProfilerCsv(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  ExecutionProfiler *p = asProfiler(obj);
  if (!vorn::csvreport::open(p->Csv, interp, argc, argv))
    return -1;
  *p->Csv << CsvHeader;
  return 0;
}

int closeProfilerCsv(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  ExecutionProfiler *p = asProfiler(obj);
  vorn::csvreport::close(p->Csv);
  return 0;
}

vorn_Object *createProfiler(const char *, int32_t argc,
                            const vorn_CreateArg *args) {
  double freq;
  if (!vorn::csvreport::createFrequency(argc, args, "ExecutionProfiler",
                                        "profiling", freq))
    return nullptr;
  auto *p =
      static_cast<ExecutionProfiler *>(calloc(1, sizeof(ExecutionProfiler)));
  if (!p)
    return nullptr;
  p->Freq = freq;
  p->ProfilerEvent = vorn_eventPublish("vorn.profilerEvent", p, profilerEvent);
  return &p->Super;
}

void disposeProfiler(void *obj) {
  ExecutionProfiler *p = asProfiler(obj);
  delete p->Csv;
  free(p);
}

} // namespace

void vorn::profilermodel::registerProfiler() {
  vorn_Class *cls =
      vorn_registerClass("ExecutionProfiler", createProfiler, disposeProfiler);
  if (!cls)
    return;
  vorn::csvreport::registerCommands(cls, openProfilerCsv, closeProfilerCsv);
  struct Flag {
    const char *Name;
    size_t Offset;
    vorn_Type Typ;
    const char *Text;
  } flags[] = {
      {"config.printExecTime", offsetof(ExecutionProfiler, PrintExecTime),
       voTY_U8, "Enable printing of execution time"},
      {"config.printExecStats", offsetof(ExecutionProfiler, PrintExecStats),
       voTY_U8, "Enable printing of execution statistics"},
      {"config.printFetchStats", offsetof(ExecutionProfiler, PrintFetchStats),
       voTY_U8, "Enable printing of fetch statistics"},
      {"config.printMemStats", offsetof(ExecutionProfiler, PrintMemStats),
       voTY_U8, "Enable printing of memory statistics"},
      {"config.threadNumber", offsetof(ExecutionProfiler, ThreadNumber),
       voTY_U32, "Set the thread number for this sampler"},
  };
  for (const Flag &f : flags)
    vorn_addProperty(cls, f.Name, int(f.Offset), f.Typ, 1, nullptr, nullptr,
                     f.Text);
  vorn_addInterfaceReference(
      cls, "memorySpace", VORN_OFFSETOF(ExecutionProfiler, MemorySpace),
      "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
      "Attach to monitor certain memory related statistics");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ProfilerObjectIface, 0,
                    "Object interface to post events when timesource is set");
}
