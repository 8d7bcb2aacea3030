//===- SequencerModel.cpp - The ScriptSequencer model ---------------------===//
//
// The schedule maps absolute simulated seconds to a command file, with a
// cycle for repeating entries. One event, always posted for the earliest
// entry, runs exactly one entry each time it fires.
//
//===----------------------------------------------------------------------===//

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Time.h"

#include <cmath>
#include <map>
#include <new>
#include <string>

namespace {

struct Entry {
  bool Cyclic;
  double Cycle;
  std::string File;
};

struct ScriptSequencer {
  vorn_Object Super;
  int64_t ScriptEvent;
  std::map<double, Entry> Schedule;
};

ScriptSequencer *asSequencer(void *obj) {
  return static_cast<ScriptSequencer *>(obj);
}

void postEarliest(ScriptSequencer *seq, double now) {
  if (seq->Schedule.empty())
    return;
  vorn_eventPostSecs(seq->Super.TimeSource, seq->ScriptEvent,
                     seq->Schedule.begin()->first - now, voSE_Cpu);
}

void scriptEvent(vorn_Event *event) {
  ScriptSequencer *seq = asSequencer(event->Obj);
  if (seq->Schedule.empty())
    return;
  double now = vorn_getSecs(seq->Super.TimeSource);
  auto first = seq->Schedule.begin();
  double at = first->first;
  Entry entry = first->second;
  vorn_logTrace(seq, "Running: %s", entry.File.c_str());
  if (vorn_execCommandFile(entry.File.c_str()) != 0)
    vorn_logError(seq, "Failed executing '%s'", entry.File.c_str());
  seq->Schedule.erase(seq->Schedule.find(at));
  if (entry.Cyclic)
    seq->Schedule.emplace(at + entry.Cycle, entry);
  postEarliest(seq, now);
}

void sequencerTimeSourceSet(void *obj) {
  ScriptSequencer *seq = asSequencer(obj);
  if (seq->Super.TimeSource)
    postEarliest(seq, vorn_getSecs(seq->Super.TimeSource));
}

vorn_ObjectIface SequencerObjectIface = {nullptr, nullptr, nullptr,
                                         sequencerTimeSourceSet, nullptr};

int addSequenceCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  ScriptSequencer *seq = asSequencer(obj);
  const vorn_CmdArg *file = vorn_classCmdGetOption(argc, argv, "file");
  const vorn_CmdArg *time = vorn_classCmdGetOption(argc, argv, "time");
  const vorn_CmdArg *cycle = vorn_classCmdGetOption(argc, argv, "cycle");
  if (!seq->Super.TimeSource) {
    vorn_raiseCmdError(interp, "%s has no time source: set one before adding "
                               "sequences",
                       obj->Name ? obj->Name : "");
    return -1;
  }
  if (cycle && !(cycle->Real > 0.0 && std::isfinite(cycle->Real))) {
    vorn_raiseCmdError(interp, "cycle %g refused: a cyclic sequence needs a "
                               "positive cycle",
                       cycle->Real);
    return -1;
  }
  if (!time || !std::isfinite(time->Real)) {
    vorn_raiseCmdError(interp, "time must be a finite number of seconds");
    return -1;
  }
  double now = vorn_getSecs(seq->Super.TimeSource);
  Entry entry{cycle != nullptr, cycle ? cycle->Real : 0.0,
              file && file->String ? file->String : ""};
  seq->Schedule.emplace(now + time->Real, entry);
  if (vorn_eventIsScheduled(seq->ScriptEvent))
    vorn_eventDeschedule(seq->ScriptEvent);
  postEarliest(seq, now);
  return 0;
}

vorn_Object *createSequencer(const char *, int32_t, const vorn_CreateArg *) {
  auto *seq = new (std::nothrow) ScriptSequencer{};
  if (!seq)
    return nullptr;
  seq->ScriptEvent = vorn_eventPublish("vorn.scriptEvent", seq, scriptEvent);
  return &seq->Super;
}

void disposeSequencer(void *obj) { delete asSequencer(obj); }

} // namespace

void vorn::sequencermodel::registerSequencer() {
  vorn_Class *cls =
      vorn_registerClass("ScriptSequencer", createSequencer, disposeSequencer);
  if (!cls)
    return;
  void *add = vorn_createClassCmd(cls, "add-sequence",
                                  "Add sequence to event schedule",
                                  addSequenceCmd);
  vorn_classCmdAddParam(add, "file", voCOK_Path, 1, "Script to run");
  vorn_classCmdAddParam(add, "time", voCOK_Double, 1,
                        "Seconds in future when to run the command file.");
  vorn_classCmdAddParam(
      add, "cycle", voCOK_Double, 0,
      "Make the sequencer cyclic, triggering the script with the cycle "
      "parameter");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &SequencerObjectIface, 0,
                    "Object interface to post events when time source is set");
}
