//===- SchedulerClass.cpp - The class "Scheduler" and its commands --------===//
//
// Users meet the parallel scheduler as an object of the class "Scheduler":
// a set-up script creates one, sets its threads, binds every processor and
// clock to a group and runs it. Each new object becomes the global
// scheduler, on which the plain run-control functions and the keyboard
// interrupt act.
//
// The keyboard-interrupt handler is installed only while the run command
// runs; it stores the engine's atomic stop flag and nothing else, so the
// run ends at the next quantum end and the command returns normally.
//
// The commands refuse what the engine cannot represent: a group that does
// not exist, a group's 33rd member (members are bits of 32-bit masks), a
// time source bound twice or without "ClockIface", and quantum lengths and
// frequencies of 0 or below, which would keep time from moving.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RunCommands.h"
#include "vorn/Time.h"

#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <new>

namespace vorn {

namespace {

// Works on object pointers because the time source is the first member of ParallelScheduler and
// the object the first member of the time source: createScheduler hands out the address of that
// innermost part, and this cast turns it back into the whole.
ParallelScheduler *asSched(void *obj) {
  return static_cast<ParallelScheduler *>(obj);
}

//===----------------------------------------------------------------------===//
// Events, the interrupt handler and the object interface
//===----------------------------------------------------------------------===//

void nullEventHandler(vorn_Event *) {}

// The event carries the scheduler that was given to vorn_eventPublish in createScheduler, so it
// ends the serial phase of its own engine even when a newer scheduler has become the global one.
void endSerialHandler(vorn_Event *ev) {
  asSched(ev->Obj)->scheduler->endSerial();
}

// Runs as a signal handler, so it is limited to atomic stores and must not log, allocate or lock.
// A signal brings no object with it, which is why the engine is reached through globalScheduler.
// g_WasStopped is what runCommand reads afterwards to report the interruption.
void stopSched(int) {
  g_WasStopped.store(1);
  ParallelScheduler *sched = globalScheduler;
  if (sched && sched->scheduler)
    sched->scheduler->stopRequested.store(1);
}

} // namespace

namespace {

vorn_ObjectIface SchedulerObjectIface = {
    schedulerSerialize, schedulerDeserialize, nullptr, nullptr, nullptr};

// Just the low 8 bits count, as the field is one byte: 2 is stored as 1, and 256 as 0. The value
// is reduced to 0 or 1 because runMeasured compares it with 1. The barrier keeps a copy of the
// switch, so writing the field without this function would leave the two out of step.
void writeMeasureTime(void *obj, vorn_Propval value, int) {
  ParallelScheduler *sched = asSched(obj);
  uint8_t on = (vorn_asUnsigned(value) & 0xffu) != 0 ? 1 : 0;
  sched->measureTime = on;
  sched->scheduler->spinBarrier.measure = on;
}

//===----------------------------------------------------------------------===//
// Create and dispose
//===----------------------------------------------------------------------===//

vorn_Object *createScheduler(const char *, int32_t, const vorn_CreateArg *) {
  // calloc leaves every plain field zero but runs no constructors, so the C++ engine is a separate
  // object held by pointer. disposeScheduler mirrors this with delete for the engine and free for
  // the block.
  auto *sched =
      static_cast<ParallelScheduler *>(calloc(1, sizeof(ParallelScheduler)));
  if (!sched)
    return nullptr;
  sched->scheduler = new (std::nothrow) Scheduler(sched);
  // Nothing has been registered or published yet, so giving back the block is all the cleanup a
  // failure needs.
  if (!sched->scheduler) {
    free(sched);
    return nullptr;
  }
  vorn_TimeSource *ts = &sched->Super;
  vorn_initTimeSource(ts, 1000000000u, voSE_Machine);

  // A periodic event whose handler does nothing. Its times are fixed in cycles here: at the
  // initial 1 GHz it first runs at cycle 10000000000 and then every 1000000000 cycles.
  // set-frequency does not touch them, so at 500 MHz the same period lasts two seconds.
  sched->nullEvent = vorn_eventPublish("null", sched, nullEventHandler);
  vorn_eventSetPeriodCycles(sched->nullEvent, ts->Frequency);
  vorn_eventPostCycles(ts, sched->nullEvent, 10 * ts->Frequency, voSE_Machine);

  ts->Steps = 0;
  // quanta and the first quantum have to agree: the quantum runs from StartSteps 0 to TargetSteps
  // 20000, which is 20 microseconds at 1 GHz. Group::runTask picks up all three when a run begins.
  sched->quanta = 20000;
  ts->StartSteps = 0;
  ts->TargetSteps = 20000;
  sched->currentProcessor = 0;

  sched->startNotification = vorn_publishNotification("vorn.start", &ts->Super);
  sched->stopNotification = vorn_publishNotification("vorn.stop", &ts->Super);

  sched->syncBits = 0;
  // The event is published here but not posted; it needs a time to be posted at, and its handler
  // leads back to the engine.
  sched->endSerialEvent =
      vorn_eventPublish("endSerial", sched, endSerialHandler);
  sched->serializationTime = 0.0;
  sched->measureTime = 0;
  sched->accumulatedTime = 0;

  // Set last, so that the plain run-control functions and the interrupt handler find a scheduler
  // whose engine, events and notifications already exist. An earlier scheduler stays alive but is
  // no longer the one they act on.
  globalScheduler = sched;
  return &ts->Super;
}

// The order matters. Debugger and notification subscription are undone while the engine still
// exists, the events go before the memory their object pointer refers to, and the engine is
// deleted before the block that holds its pointer is freed.
void disposeScheduler(void *obj) {
  ParallelScheduler *sched = asSched(obj);
  // The memory objects were attached through the global scheduler; they
  // are told only when a debugger is attached there.
  if (globalScheduler == sched && sched->scheduler->debugger)
    vorn_debuggerDetach(nullptr);
  else
    sched->scheduler->detachDebugger(nullptr);
  sched->scheduler->unsubscribeSerialization();
  vorn_eventEraseAssociatedEvents(&sched->Super.Super);
  vorn_deinitTimeSource(&sched->Super);
  delete sched->scheduler;
  // A newer scheduler may have taken over the global pointer, and then it must stay. Otherwise it
  // is cleared before the free, so that later calls find no scheduler instead of released memory.
  if (globalScheduler == sched)
    globalScheduler = nullptr;
  free(sched);
}

//===----------------------------------------------------------------------===//
// Commands
//===----------------------------------------------------------------------===//

const vorn_CmdArg *option(int argc, const vorn_CmdArg *argv, const char *name) {
  return vorn_classCmdGetOption(argc, argv, name);
}

// The result goes into %s, where a null pointer is undefined, so a missing name is replaced by a
// text.
const char *nameOrNullText(vorn_Object *obj) {
  const char *name = vorn_nameForObject(obj);
  return name ? name : "(null)";
}

int setFrequency(vorn_Object *obj, void *interp, int argc,
                 const vorn_CmdArg *argv) {
  int64_t freq = vorn_classCmdGetOptionAsInteger(argc, argv, "frequency");
  if (freq <= 0)
    return vorn_raiseCmdError(interp,
                              "Frequency must be positive, %lld Hz refused",
                              static_cast<long long>(freq));
  // Groups take the frequency up when their next run begins, and Group::memberTarget then
  // recomputes its cached rate because the value differs from the stored one.
  asSched(obj)->Super.Frequency = freq;
  return 0;
}

int setQuanta(vorn_Object *obj, void *interp, int argc,
              const vorn_CmdArg *argv) {
  int64_t quanta = vorn_classCmdGetOptionAsInteger(argc, argv, "quanta");
  if (quanta <= 0)
    return vorn_raiseCmdError(interp,
                              "Quanta must be positive, %lld ticks refused",
                              static_cast<long long>(quanta));
  // Stores the length alone; StartSteps and TargetSteps of the present quantum stay as they are.
  asSched(obj)->quanta = quanta;
  return 0;
}

int setThreads(vorn_Object *obj, void *interp, int argc,
               const vorn_CmdArg *argv) {
  uint64_t threads = vorn_classCmdGetOptionAsUnsigned(argc, argv, "threads");
  // One unsigned comparison covers both ends of the range: 0 - 1 wraps to the largest value and is
  // refused, 32 - 1 is 31 and passes, 33 - 1 is 32 and is refused.
  if (threads - 1 > MaxThreads - 1)
    return vorn_raiseCmdError(interp,
                              "Thread count must be in range of [1, 32]");
  asSched(obj)->scheduler->setThreads(static_cast<unsigned>(threads));
  return 0;
}

// Works in three stages: turn the options into a length, run with the interrupt handler installed,
// then print the measurements if perf asked for them. When several lengths are given, secs wins
// over nanos and nanos over ticks.
int runCommand(vorn_Object *obj, void *interp, int argc,
               const vorn_CmdArg *argv) {
  ParallelScheduler *sched = asSched(obj);
  vorn_TimeSource *ts = &sched->Super;
  const vorn_CmdArg *ticks = option(argc, argv, "ticks");
  const vorn_CmdArg *secs = option(argc, argv, "secs");
  const vorn_CmdArg *nanos = option(argc, argv, "nanos");
  const vorn_CmdArg *perf = option(argc, argv, "perf");

  // Kept so that the perf report covers this run alone and not the time simulated earlier.
  const int64_t before = ts->Steps;
  const uint64_t freq = static_cast<uint64_t>(ts->Frequency);
  // -1 tells the engine that no length was given. Negative input is refused below for each option,
  // so a user's -1 cannot be mistaken for it.
  int64_t length = -1;
  if (secs) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(secs->Real >= 0.0))
      return vorn_raiseCmdError(interp, "Run time must not be negative: %g s",
                                secs->Real);
    uint64_t cycles = vorn_secsToCycles(secs->Real, freq);
    // The conversion yields an unsigned count, and one above INT64_MAX would become negative in
    // the cast. Half a second at 1 GHz is 500000000 cycles, far below the limit.
    length = cycles > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(cycles);
  } else if (nanos) {
    if (nanos->Integer < 0)
      return vorn_raiseCmdError(interp,
                                "Run time must not be negative: %lld ns",
                                static_cast<long long>(nanos->Integer));
    uint64_t cycles =
        vorn_nanosToCycles(static_cast<uint64_t>(nanos->Integer), freq);
    length = cycles > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(cycles);
  } else if (ticks) {
    if (ticks->Integer < 0)
      return vorn_raiseCmdError(interp,
                                "Run time must not be negative: %lld ticks",
                                static_cast<long long>(ticks->Integer));
    length = ticks->Integer;
  }

  struct sigaction action = {}, previous = {};
  action.sa_handler = stopSched;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  // Cleared before the handler goes in; the other way round, an interrupt arriving between the two
  // would be wiped out. The argument errors above return before this point and so have no handler
  // to restore.
  g_WasStopped.store(0);
  sigaction(SIGINT, &action, &previous);
  // Evaluated at each call, so it gives the start time before the run and the time reached after
  // it.
  auto seconds = [&] {
    return vorn_cyclesToSecs(
        vorn_stepsToCycles(ts, static_cast<uint64_t>(ts->Steps)), freq);
  };
  // This exit has to put the previous handler back as well, like any return added after the
  // sigaction call above.
  if (interruptedBeforeRun(seconds())) {
    sigaction(SIGINT, &previous, nullptr);
    return 0;
  }

  const bool measure = perf && perf->Integer != 0;
  sched->scheduler->run(length, measure);
  if (g_WasStopped.load())
    reportRunStopped(seconds());

  // Steps of all entries in executedSteps are summed, while simulated time is the scheduler's own
  // progress. With 3000000000 steps and 2 simulated seconds in 4 seconds of real time, it prints
  // 750 MIPS, speedup 0.5 and slowdown 2.
  if (measure) {
    Scheduler &engine = *sched->scheduler;
    double wct = vorn_nanosToSecs(static_cast<uint64_t>(engine.elapsedWct));
    double executed = 0.0;
    for (int64_t steps : engine.executedSteps)
      executed += static_cast<double>(steps);
    double simulated = vorn_cyclesToSecs(
        vorn_stepsToCycles(ts, static_cast<uint64_t>(ts->Steps - before)),
        freq);
    outs() << "Total execution time: " << wct << "s (wct), "
           << executed / 1000000.0 / wct
           << " MIPS, speedup = " << simulated / wct
           << ", slowdown = " << wct / simulated << "\n";
    outs().flush();
  }

  sigaction(SIGINT, &previous, nullptr);
  return 0;
}

int stepCommand(vorn_Object *obj, void *interp, int argc,
                const vorn_CmdArg *argv) {
  ParallelScheduler *sched = asSched(obj);
  // Dereferenced without a test because init() registers cpu as a required parameter. Making it
  // optional there would need a null check here.
  vorn_Object *cpu = option(argc, argv, "cpu")->Obj;
  int32_t steps = static_cast<int32_t>(
      vorn_classCmdGetOptionAsInteger(argc, argv, "steps"));
  // The flag has to be checked before the cast below, which is valid only for objects that begin a
  // vorn_TimeSource.
  if (!cpu || !cpu->IsTimeSource)
    return vorn_raiseCmdError(interp, "Object %s is not a time source",
                              nameOrNullText(cpu));
  auto *ts = reinterpret_cast<vorn_TimeSource *>(cpu);
  if (!sched->scheduler->isBound(ts))
    return vorn_raiseCmdError(interp, "Object %s is not bound to a group of %s",
                              nameOrNullText(cpu), nameOrNullText(obj));
  sched->scheduler->step(ts, steps);
  return 0;
}

// All the checks come before the first change, so a refused binding leaves the engine and the time
// source as they were.
int bindToGroup(vorn_Object *obj, void *interp, int argc,
                const vorn_CmdArg *argv) {
  ParallelScheduler *sched = asSched(obj);
  Scheduler &engine = *sched->scheduler;
  int64_t group = vorn_classCmdGetOptionAsInteger(argc, argv, "group");
  vorn_Object *cpu = option(argc, argv, "cpu")->Obj;
  if (!cpu || !cpu->IsTimeSource)
    return vorn_raiseCmdError(interp, "Provided cpu is not a time source");
  // The sign is tested first, as the cast would turn a negative group into a huge index. Later
  // uses of the index rely on this check.
  if (group < 0 || static_cast<uint64_t>(group) >= engine.groups.size())
    return vorn_raiseCmdError(
        interp, "Group %lld does not exist: %s has %u groups (set-threads)",
        static_cast<long long>(group), nameOrNullText(obj),
        static_cast<unsigned>(engine.groups.size()));
  auto *ts = reinterpret_cast<vorn_TimeSource *>(cpu);
  if (engine.isBound(ts))
    return vorn_raiseCmdError(interp, "Object %s is already bound to %s",
                              nameOrNullText(cpu), nameOrNullText(obj));
  if (!vorn_getInterface(cpu, "ClockIface", 0))
    return vorn_raiseCmdError(interp, "Object %s has no ClockIface",
                              nameOrNullText(cpu));
  if (engine.groups[static_cast<size_t>(group)]->members.size() >=
      MaxGroupMembers)
    return vorn_raiseCmdError(
        interp, "Group %lld is full: it holds 32 time sources, %s refused",
        static_cast<long long>(group), nameOrNullText(cpu));
  // Returns the reason for refusing as text, and an empty string when there is none. It goes
  // through %s below so that a percent sign in it is not read as a format.
  std::string across = linkAcrossGroups(*sched, ts, static_cast<int>(group));
  if (!across.empty())
    return vorn_raiseCmdError(interp, "%s", across.c_str());
  engine.bindToGroup(static_cast<unsigned>(group), ts);
  cpu->TimeSource = &sched->Super;
  // runsOnOtherThread compares this pointer with the scheduler's own time source. Without it a
  // member of another group would pass for one that the calling thread may touch directly.
  ts->ParentTimeSource = &sched->Super;
  return 0;
}

int serializeCommand(vorn_Object *obj, void *interp, int argc,
                     const vorn_CmdArg *argv) {
  // Acts on the global scheduler, as vorn_serializeOnNotification does, and falls back to the
  // object the command was given on when there is no global one.
  ParallelScheduler *global = globalScheduler ? globalScheduler : asSched(obj);
  vorn_Object *source = option(argc, argv, "source")->Obj;
  const char *name = option(argc, argv, "notification")->String;
  double secs = option(argc, argv, "secs")->Real;
  global->serializationTime = secs;
  if (global->scheduler->subscribeSerialization(name, source) != 0)
    return vorn_raiseCmdError(interp, "Notification %s is not published by %s",
                              name ? name : "(null)", nameOrNullText(source));
  return 0;
}

int enableSpinBarrier(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  asSched(obj)->scheduler->useSpinBarrier = 1;
  return 0;
}

int enableStdBarrier(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  asSched(obj)->scheduler->useSpinBarrier = 0;
  return 0;
}

int setAffinity(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  uint64_t thread = vorn_classCmdGetOptionAsUnsigned(argc, argv, "thread-id");
  int64_t core = vorn_classCmdGetOptionAsInteger(argc, argv, "host-core");
  // Like vorn_schedulerSetAffinity, this fills a table that the Group constructor reads, so it
  // belongs before the groups are created. A thread-id outside the table changes nothing, and the
  // command still returns 0.
  if (thread < MaxThreads)
    asSched(obj)->scheduler->affinity[thread] = core;
  return 0;
}

struct Param {
  const char *Name;
  vorn_CmdOptionKind Kind;
  bool Required;
  const char *Doc;
};

// Parameters are added in the order listed. The Required flag matters to the bodies: they
// dereference required options directly and test optional ones for null.
void addCommand(vorn_Class *cls, const char *name, const char *doc,
                vorn_ClassCommandFunc body,
                std::initializer_list<Param> params) {
  void *cmd = vorn_createClassCmd(cls, name, doc, body);
  for (const Param &param : params)
    vorn_classCmdAddParam(cmd, param.Name, param.Kind, param.Required ? 1 : 0,
                          param.Doc);
}

} // namespace

void scheduler::init() {
  vorn_Class *cls =
      vorn_registerClass("Scheduler", createScheduler, disposeScheduler);
  if (!cls)
    return;
  vorn_publishTimeSource(cls);
  // Properties reach their fields by offset, so the type tag has to match the field's declared
  // type; changing one means changing the other.
  vorn_addProperty(cls, "quanta", VORN_OFFSETOF(ParallelScheduler, quanta),
                   voTY_I64, 1, nullptr, nullptr, "Scheduler Quanta");
  vorn_addProperty(cls, "syncBits", VORN_OFFSETOF(ParallelScheduler, syncBits),
                   voTY_U64, 1, nullptr, nullptr, "Synchronization bits");
  vorn_addProperty(cls, "currentProcessor",
                   VORN_OFFSETOF(ParallelScheduler, currentProcessor), voTY_I32,
                   1, nullptr, nullptr, "Current processor");
  vorn_addProperty(cls, "serializationTime",
                   VORN_OFFSETOF(ParallelScheduler, serializationTime),
                   voTY_Double, 1, nullptr, nullptr,
                   "Serialization time for event");
  // The one property here with a write function, because the barrier's copy of the switch must
  // change together with the field.
  vorn_addProperty(cls, "measureTime",
                   VORN_OFFSETOF(ParallelScheduler, measureTime), voTY_U8, 1,
                   writeMeasureTime, nullptr,
                   "Enable time measurements for run functions");
  vorn_addProperty(cls, "accumulatedTime",
                   VORN_OFFSETOF(ParallelScheduler, accumulatedTime), voTY_U64,
                   1, nullptr, nullptr, "Accumulated time (ns)");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &SchedulerObjectIface, 0,
                    "");
  vorn_setSnapshotCheck(cls, schedulerCheckSnapshot);

  addCommand(cls, "set-frequency", "Set frequency in Hz", setFrequency,
             {{"frequency", voCOK_Int, true, "Frequency in Hz"}});
  addCommand(cls, "set-quanta", "Set quanta for synchronisation", setQuanta,
             {{"quanta", voCOK_Int, true, "Quanta in ticks"}});
  addCommand(cls, "set-threads", "Set number of threads", setThreads,
             {{"threads", voCOK_Int, true, "Thread count"}});
  // All four are optional. With none of the first three, runCommand passes -1 as the length.
  addCommand(cls, "run", "Run system", runCommand,
             {{"secs", voCOK_Double, false, "Time in seconds to run system"},
              {"nanos", voCOK_Int, false, "Time in nanoseconds to run system"},
              {"ticks", voCOK_Int, false, "Time in ticks to run system"},
              {"perf", voCOK_Int, false, "Enable performance measurements"}});
  addCommand(cls, "step", "Step processor", stepCommand,
             {{"cpu", voCOK_Obj, true, "Processor object"},
              {"steps", voCOK_Int, true, "Steps to advance processor"}});
  addCommand(cls, "bind-to-group", "Bind to group", bindToGroup,
             {{"group", voCOK_Int, true, "Group ID"},
              {"cpu", voCOK_Obj, true, "Processor"}});
  addCommand(cls, "serialize", "Serialize execution on some notification",
             serializeCommand,
             {{"source", voCOK_Obj, true, "Notification source"},
              {"notification", voCOK_String, true, "Notification name"},
              {"secs", voCOK_Double, true, "Time for serialization"}});
  addCommand(cls, "experimental-enable-spin-barrier",
             "Enable spin-barrier and disable std::barrier", enableSpinBarrier,
             {});
  // Same function as the experimental name above, so scripts using either name get the same
  // result; set-affinity is registered twice in the same way.
  addCommand(cls, "enable-spin-barrier",
             "Enable spin-barrier and disable std::barrier", enableSpinBarrier,
             {});
  addCommand(cls, "enable-std-barrier",
             "Enable std::barrier and disable spin-barrier", enableStdBarrier,
             {});
  addCommand(cls, "experimental-set-affinity", "Set thread affinity.",
             setAffinity,
             {{"thread-id", voCOK_Int, true, "Thread number"},
              {"host-core", voCOK_Int, true, "Host processor core id"}});
  addCommand(cls, "set-affinity", "Set thread affinity.", setAffinity,
             {{"thread-id", voCOK_Int, true, "Thread number"},
              {"host-core", voCOK_Int, true, "Host processor core id"}});
}

} // namespace vorn
