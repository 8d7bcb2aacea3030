//===- Components.cpp - Components and the component clock ----------------===//
//
// A component owns its members through its record: the object system only
// knows that a member's Component field is set and refuses to dispose it on
// its own, so the record's lists stay valid for the component's lifetime.
// The dispose function therefore walks the list it owns, but asks the
// object system whether each member is still registered instead of reading
// the member: one member's dispose function may have taken a sibling along.
//
// The clock interface runs the processors round-robin. Each round gives
// every processor the same quantum end (in its own cycles); the step clock
// steps, the others catch up to that end. A processor's stop reason ends the
// call at once and the position is kept, so the next call resumes with that
// processor rather than running the ones before it twice.
//
//===----------------------------------------------------------------------===//

#include "../ObjectSystem/ObjsysGuard.h"

#include "vorn/Assert.h"
#include "vorn/Clock.h"
#include "vorn/Component.h"
#include "vorn/Dict.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Time.h"
#include "vorn/Vector.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

namespace {

vorn_Component *asComponent(void *obj) {
  return static_cast<vorn_Component *>(obj);
}

vorn_Object **objectsOf(const vorn_Vector &vec) {
  return static_cast<vorn_Object **>(vorn_vecGetData(&vec));
}

uint32_t sizeOf(const vorn_Vector &vec) { return vorn_vecGetSize(&vec); }

int32_t clockCount(const vorn_Component *comp) {
  return static_cast<int32_t>(sizeOf(comp->Clocks));
}

vorn_ClockIfaceRef clockAt(const vorn_Component *comp, int32_t i) {
  const vorn_IfaceRef *refs =
      static_cast<const vorn_IfaceRef *>(vorn_vecGetData(&comp->Clocks));
  vorn_ClockIfaceRef ref = {refs[i].Obj,
                            static_cast<vorn_ClockIface *>(refs[i].Iface)};
  return ref;
}

/// Whether the object is still one the object system knows; a disposed
/// object is not read.
bool isLive(const void *obj) {
  return getObjSys().getTypeForObject(obj) != nullptr;
}

vorn_Propval objValue(vorn_Object *obj) {
  vorn_Propval pv = {};
  pv.Typ = voTY_Obj;
  pv.Obj = obj;
  return pv;
}

vorn_Propval ifaceValue(vorn_Object *obj, void *iface) {
  vorn_Propval pv = {};
  pv.Typ = voTY_IfaceRef;
  pv.IfaceRef.Obj = obj;
  pv.IfaceRef.Iface = iface;
  return pv;
}

/// The frequency a clock reports, as whole hertz for the conversions; 0 for
/// anything that is not a frequency.
uint64_t wholeHertz(double freq) {
  if (!(freq >= 1.0) || freq >= 18446744073709551616.0)
    return 0;
  return static_cast<uint64_t>(freq);
}

/// The end of the current quantum in cycles of clock \p c.
uint64_t quantumEndIn(const vorn_Component *comp, vorn_ClockIfaceRef c) {
  uint64_t end = static_cast<uint64_t>(std::max<int64_t>(comp->QuantaEnd, 0));
  return vorn_nanosToCycles(end, wholeHertz(c.Iface->getFreq(c.Obj)));
}

/// A component clock without processors, or with a step clock or quantum
/// set outside what the rounds can work with, would loop without end.
bool canRunRounds(vorn_Component *comp, bool needsStepClock) {
  int32_t n = clockCount(comp);
  if (n == 0) {
    vorn_logError(comp, "component %s has no processors to run",
                  comp->Super.Name ? comp->Super.Name : "");
    return false;
  }
  if (needsStepClock && (comp->StepClock < 0 || comp->StepClock >= n)) {
    vorn_logError(comp, "component %s: stepClock %d is not a processor index",
                  comp->Super.Name ? comp->Super.Name : "", comp->StepClock);
    return false;
  }
  if (comp->Quanta < 1) {
    vorn_logError(comp, "component %s: quanta %d is not a positive length",
                  comp->Super.Name ? comp->Super.Name : "", comp->Quanta);
    return false;
  }
  if (comp->CurrentClock < 0)
    comp->CurrentClock = 0;
  return true;
}

/// step and stepUntil; \p capped says whether \p cycleLimit applies.
vorn_ClockStopReason runSteps(vorn_Component *comp, uint64_t steps, bool capped,
                              uint64_t cycleLimit) {
  if (static_cast<int64_t>(steps) <= 0)
    return voCSR_Normal;
  if (!canRunRounds(comp, true))
    return voCSR_Panic;

  vorn_ClockIfaceRef stepper = clockAt(comp, comp->StepClock);
  uint64_t s0 = stepper.Iface->getSteps(stepper.Obj);
  int64_t remaining = static_cast<int64_t>(steps);
  int32_t i = comp->CurrentClock;
  for (;;) {
    int32_t n = clockCount(comp);
    if (i < n) {
      vorn_ClockIfaceRef c = clockAt(comp, i);
      uint64_t limit = quantumEndIn(comp, c);
      if (capped)
        limit = std::min(limit, cycleLimit);
      if (i == comp->StepClock) {
        vorn_ClockStopReason r =
            c.Iface->stepUntil(c.Obj, static_cast<uint64_t>(remaining), limit);
        uint64_t s = stepper.Iface->getSteps(stepper.Obj);
        if (r != voCSR_Normal)
          return r;
        remaining = static_cast<int64_t>(steps + s0 - s);
      } else {
        (void)c.Iface->advanceToCycles(c.Obj, limit);
      }
      comp->CurrentClock = i + 1;
      ++i;
      continue;
    }
    comp->CurrentClock = 0;
    comp->QuantaStart = comp->QuantaEnd;
    comp->QuantaEnd += comp->Quanta;
    if (remaining < 1)
      return voCSR_Normal;
    // Once the step clock stands at the cycle limit no later round can
    // step it further: the limit caps every quantum end from here on.
    if (capped && stepper.Iface->getCycles(stepper.Obj) >= cycleLimit)
      return voCSR_Normal;
    i = 0;
  }
}

vorn_ClockStopReason compStep(void *obj, uint64_t steps) {
  return runSteps(asComponent(obj), steps, false, 0);
}

vorn_ClockStopReason compStepUntil(void *obj, uint64_t steps,
                                   uint64_t cycleLimit) {
  return runSteps(asComponent(obj), steps, true, cycleLimit);
}

vorn_ClockStopReason compAdvanceToCycles(void *obj, uint64_t target) {
  vorn_Component *comp = asComponent(obj);
  if (!canRunRounds(comp, false))
    return voCSR_Panic;
  vorn_ClockIfaceRef first = clockAt(comp, 0);
  // A round that a stop reason cut short is finished first, even when
  // clock 0 already stands at the target: the clocks after the stopped one
  // have not been run to it yet.
  bool resuming = comp->CurrentClock > 0;
  while (resuming || first.Iface->getCycles(first.Obj) < target) {
    resuming = false;
    for (int32_t i = comp->CurrentClock; i < clockCount(comp); ++i) {
      vorn_ClockIfaceRef c = clockAt(comp, i);
      vorn_ClockStopReason r = c.Iface->advanceToCycles(c.Obj, target);
      if (r != voCSR_Normal) {
        comp->CurrentClock = i;
        return r;
      }
    }
    comp->CurrentClock = 0;
  }
  return voCSR_Normal;
}

vorn_ClockStopReason compAdvanceCycles(void *obj, uint64_t cycles) {
  vorn_Component *comp = asComponent(obj);
  if (!canRunRounds(comp, false))
    return voCSR_Panic;
  vorn_ClockIfaceRef first = clockAt(comp, 0);
  return compAdvanceToCycles(obj, first.Iface->getCycles(first.Obj) + cycles);
}

uint64_t compGetSteps(void *) { return 0; }

template <class R, class Op> R ofFirstClock(void *obj, Op op) {
  vorn_Component *comp = asComponent(obj);
  if (clockCount(comp) == 0)
    return R();
  vorn_ClockIfaceRef c = clockAt(comp, 0);
  return op(c);
}

uint64_t compGetCycles(void *obj) {
  return ofFirstClock<uint64_t>(
      obj, [](vorn_ClockIfaceRef c) { return c.Iface->getCycles(c.Obj); });
}
uint64_t compGetNanos(void *obj) {
  return ofFirstClock<uint64_t>(
      obj, [](vorn_ClockIfaceRef c) { return c.Iface->getNanos(c.Obj); });
}
double compGetSecs(void *obj) {
  return ofFirstClock<double>(
      obj, [](vorn_ClockIfaceRef c) { return c.Iface->getSecs(c.Obj); });
}
double compGetFreq(void *obj) {
  return ofFirstClock<double>(
      obj, [](vorn_ClockIfaceRef c) { return c.Iface->getFreq(c.Obj); });
}

template <class Op> void onEveryClock(void *obj, Op op) {
  vorn_Component *comp = asComponent(obj);
  for (int32_t i = 0; i < clockCount(comp); ++i)
    op(clockAt(comp, i));
}

void compSetSteps(void *obj, uint64_t v) {
  onEveryClock(obj, [v](vorn_ClockIfaceRef c) { c.Iface->setSteps(c.Obj, v); });
}
void compSetCycles(void *obj, uint64_t v) {
  onEveryClock(obj,
               [v](vorn_ClockIfaceRef c) { c.Iface->setCycles(c.Obj, v); });
}
void compSetNanos(void *obj, uint64_t v) {
  onEveryClock(obj, [v](vorn_ClockIfaceRef c) { c.Iface->setNanos(c.Obj, v); });
}
void compSetSecs(void *obj, double v) {
  onEveryClock(obj, [v](vorn_ClockIfaceRef c) { c.Iface->setSecs(c.Obj, v); });
}
// The processors keep their own frequencies.
void compSetFreq(void *, double) {}

vorn_ClockIface ComponentClockIface = {
    compStep,     compStepUntil, compAdvanceCycles, compAdvanceToCycles,
    compGetSteps, compGetCycles, compGetNanos,      compGetSecs,
    compSetSteps, compSetCycles, compSetNanos,      compSetSecs,
    compGetFreq,  compSetFreq,   nullptr,           nullptr,
    nullptr,      nullptr};

void printSection(OutStream &out, const char *title, const vorn_Vector &vec,
                  size_t stride) {
  uint32_t n = sizeOf(vec);
  if (n == 0)
    return;
  out << title;
  const char *data = static_cast<const char *>(vorn_vecGetData(&vec));
  for (uint32_t i = 0; i < n; ++i) {
    // Both element kinds start with the object pointer.
    vorn_Object *obj =
        *reinterpret_cast<vorn_Object *const *>(data + i * stride);
    out << "\t" << (obj->Name ? obj->Name : "") << " : "
        << vorn_nameForClass(vorn_classForObject(obj)) << "\n";
  }
}

void compPrintObject(void *obj) {
  vorn_Component *comp = asComponent(obj);
  guardedVoid(__func__, [comp] {
    OutStream &out = outs();
    printSection(out, "Sub-Components:\n", comp->Components,
                 sizeof(vorn_Object *));
    printSection(out, "Owned-Objects:\n", comp->Objects, sizeof(vorn_Object *));
    printSection(out, "Clocks:\n", comp->Clocks, sizeof(vorn_IfaceRef));
  });
}

vorn_ObjectIface ComponentObjectIface = {nullptr, nullptr, nullptr, nullptr,
                                         compPrintObject};

void freeNameCopies(vorn_Dict *names) {
  for (const char *key = vorn_dictGetNextKey(names, nullptr); key;
       key = vorn_dictGetNextKey(names, key)) {
    vorn_Propval pv = vorn_dictGetValue(names, key);
    if (pv.Typ == voTY_String)
      std::free(const_cast<char *>(pv.String));
  }
}

void foreachOf(bool rootsOnly, vorn_ComponentFunc fn, void *arg) {
  if (!fn)
    return;
  // The callback may dispose components, which changes the live list.
  std::vector<vorn_Component *> list = getAllComponents();
  for (vorn_Component *comp : list) {
    if (!isLive(comp))
      continue;
    if (rootsOnly && comp->Super.Component)
      continue;
    fn(comp, arg);
  }
}

} // namespace

extern "C" {

VORN_API vorn_Class *vorn_registerComponent(const char *ClassName,
                                            vorn_ObjectCreateFunc Create,
                                            vorn_ObjectDisposeFunc Dispose) {
  vorn_Class *cls = vorn_registerClass(
      ClassName, Create, Dispose ? Dispose : vorn_componentDispose);
  if (!cls)
    return nullptr;
  vorn_qualifyAs(cls, QualComponent);
  struct {
    const char *Name;
    size_t Offset;
    vorn_Type Kind;
  } const props[] = {
      {"objects", offsetof(vorn_Component, Objects), voTY_Vector},
      {"components", offsetof(vorn_Component, Components), voTY_Vector},
      {"clocks", offsetof(vorn_Component, Clocks), voTY_Vector},
      {"currentClock", offsetof(vorn_Component, CurrentClock), voTY_I32},
      {"quanta", offsetof(vorn_Component, Quanta), voTY_I32},
      {"quantaStart", offsetof(vorn_Component, QuantaStart), voTY_I64},
      {"quantaEnd", offsetof(vorn_Component, QuantaEnd), voTY_I64},
      {"stepClock", offsetof(vorn_Component, StepClock), voTY_I32},
      {"delegateInterfaces", offsetof(vorn_Component, DelegateInterfaces),
       voTY_Dict},
      {"delegatePropObjs", offsetof(vorn_Component, DelegatePropObjs),
       voTY_Dict},
      {"delegatePropNames", offsetof(vorn_Component, DelegatePropNames),
       voTY_Dict},
  };
  for (const auto &p : props)
    vorn_addProperty(cls, p.Name, static_cast<int>(p.Offset), p.Kind, 1,
                     nullptr, nullptr, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ComponentObjectIface, 0,
                    "");
  vorn_addInterface(cls, "ClockIface", "ClockIface", &ComponentClockIface, 0,
                    "");
  return cls;
}

VORN_API vorn_Component *vorn_componentCreate(const char *Name) {
  vorn_Component *comp =
      static_cast<vorn_Component *>(std::calloc(1, sizeof(vorn_Component)));
  if (!comp)
    return nullptr;
  comp->ComponentName = strdup(Name ? Name : "");
  if (!comp->ComponentName) {
    std::free(comp);
    return nullptr;
  }
  comp->Objects = vorn_vecCreate(voTY_Obj);
  comp->Components = vorn_vecCreate(voTY_Obj);
  comp->Clocks = vorn_vecCreate(voTY_IfaceRef);
  comp->DelegatePropObjs = vorn_dictCreate();
  comp->DelegatePropNames = vorn_dictCreate();
  comp->DelegateInterfaces = vorn_dictCreate();
  comp->CurrentClock = 0;
  comp->StepClock = 0;
  comp->Quanta = 1000;
  comp->QuantaStart = 0;
  comp->QuantaEnd = 0;
  return comp;
}

VORN_API void vorn_componentDispose(void *Comp) {
  vorn_Component *comp = asComponent(Comp);
  if (!comp)
    return;
  guardedVoid(__func__, [comp] {
    // By index: a member's dispose function may still add to the list.
    for (uint32_t i = 0; i < sizeOf(comp->Objects); ++i) {
      vorn_Object *member = objectsOf(comp->Objects)[i];
      if (isLive(member) && vorn_classForObject(member) &&
          member->Component == comp)
        vorn_disposeObject(member);
    }
  });
  vorn_vecDispose(&comp->Objects);
  vorn_vecDispose(&comp->Components);
  vorn_vecDispose(&comp->Clocks);
  freeNameCopies(comp->DelegatePropNames);
  vorn_dictDispose(comp->DelegatePropObjs);
  vorn_dictDispose(comp->DelegatePropNames);
  vorn_dictDispose(comp->DelegateInterfaces);
  std::free(comp->ComponentName);
  std::free(comp);
}

VORN_API vorn_Object *vorn_createComponentObject(vorn_Component *Comp,
                                                 const char *ClassName,
                                                 const vorn_CreateArg *Args,
                                                 const char *Fmt, ...) {
  char *local = nullptr;
  int length = -1;
  if (Fmt) {
    va_list args;
    va_start(args, Fmt);
    length = vasprintf(&local, Fmt, args);
    va_end(args);
  }
  if (length <= 0) {
    if (length == 0)
      std::free(local);
    vorn_logConfigError(nullptr,
                        "Component creation could not create object name");
    return nullptr;
  }
  if (!Comp) {
    std::free(local);
    vorn_logConfigError(nullptr, "Component creation without a component");
    return nullptr;
  }

  char *full = nullptr;
  int fullLength = asprintf(
      &full, "%s-%s", Comp->ComponentName ? Comp->ComponentName : "", local);
  std::free(local);
  if (fullLength < 0) {
    vorn_logConfigError(
        nullptr, "Component creation could not create component-object name");
    return nullptr;
  }

  vorn_Object *obj = vorn_createObject(ClassName, full, Args);
  std::free(full);
  if (!obj)
    return nullptr;
  obj->Component = Comp;

  vorn_vecPush(&Comp->Objects, objValue(obj));
  if (vorn_isCpu(obj)) {
    void *clock = vorn_getInterface(obj, "ClockIface", 0);
    if (clock)
      vorn_vecPush(&Comp->Clocks, ifaceValue(obj, clock));
    else
      // Running the component would call through the missing table.
      vorn_logConfigError(obj,
                          "processor %s has no ClockIface; component %s will "
                          "not run it",
                          obj->Name, Comp->Super.Name ? Comp->Super.Name : "");
  } else if (vorn_isComponent(obj)) {
    vorn_vecPush(&Comp->Components, objValue(obj));
  }

  if (!vorn_isCpu(obj) && clockCount(Comp) > 0)
    vorn_setTimeSource(obj, clockAt(Comp, 0).Obj);
  return obj;
}

VORN_API vorn_Object *vorn_componentGetObject(vorn_Component *Comp,
                                              const char *Name) {
  if (!Comp || !Name)
    return nullptr;
  return guarded(__func__, static_cast<vorn_Object *>(nullptr),
                 [&]() -> vorn_Object * {
                   for (uint32_t i = 0; i < sizeOf(Comp->Objects); ++i) {
                     vorn_Object *obj = objectsOf(Comp->Objects)[i];
                     std::string ObjName = obj->Name ? obj->Name : "";
                     VORN_ASSERT(ObjName.find('-') != std::string::npos, "");
                     if (ObjName.compare(ObjName.rfind('-') + 1,
                                         std::string::npos, Name) == 0)
                       return obj;
                   }
                   return nullptr;
                 });
}

VORN_API int vorn_componentGetNumberOfProcessors(vorn_Component *Comp) {
  return Comp ? clockCount(Comp) : 0;
}

VORN_API vorn_Object *vorn_componentGetProcessor(vorn_Component *Comp,
                                                 unsigned I) {
  if (!Comp || I >= sizeOf(Comp->Clocks))
    return nullptr;
  return clockAt(Comp, static_cast<int32_t>(I)).Obj;
}

VORN_API int vorn_componentAddDelegateIface(vorn_Component *Comp,
                                            const char *Name, vorn_Object *Obj,
                                            void *Iface) {
  if (!Comp || !Name)
    return -1;
  return vorn_dictInsertValue(Comp->DelegateInterfaces, Name,
                              ifaceValue(Obj, Iface));
}

VORN_API vorn_IfaceRef vorn_componentGetDelegateIface(vorn_Component *Comp,
                                                      const char *Name) {
  vorn_IfaceRef none = {nullptr, nullptr};
  if (!Comp || !Name)
    return none;
  vorn_Propval pv = vorn_dictGetValue(Comp->DelegateInterfaces, Name);
  if (pv.Typ == voTY_Invalid)
    return none;
  if (pv.Typ != voTY_IfaceRef)
    VORN_UNREACHABLE("delegate interface that is no reference");
  return pv.IfaceRef;
}

VORN_API void vorn_componentAddDelegateProp(vorn_Component *Comp,
                                            const char *Name, vorn_Object *Obj,
                                            const char *PropName) {
  if (!Comp || !Name || !PropName)
    return;
  char *copy = strdup(PropName);
  if (!copy)
    return;
  vorn_Propval name = {};
  name.Typ = voTY_String;
  name.String = copy;
  // Both dictionaries take the same keys, so both keep the first delegate.
  if (vorn_dictInsertValue(Comp->DelegatePropNames, Name, name) != 0) {
    std::free(copy);
    return;
  }
  vorn_dictInsertValue(Comp->DelegatePropObjs, Name, objValue(Obj));
}

VORN_API vorn_PropName vorn_componentGetDelegateProp(vorn_Component *Comp,
                                                     const char *Name) {
  vorn_PropName found = {nullptr, nullptr};
  if (!Comp || !Name)
    return found;
  vorn_Propval obj = vorn_dictGetValue(Comp->DelegatePropObjs, Name);
  vorn_Propval name = vorn_dictGetValue(Comp->DelegatePropNames, Name);
  if (obj.Typ == voTY_Obj)
    found.Obj = obj.Obj;
  if (name.Typ == voTY_String)
    found.Name = name.String;
  return found;
}

VORN_API void *vorn_componentGetContext(vorn_Component *Comp) {
  return Comp ? Comp->Context : nullptr;
}

VORN_API void vorn_componentSetContext(vorn_Component *Comp, void *Context) {
  if (Comp)
    Comp->Context = Context;
}

VORN_API void vorn_foreachComponent(vorn_ComponentFunc Fn, void *Arg) {
  guardedVoid(__func__, [&] { foreachOf(false, Fn, Arg); });
}

VORN_API void vorn_foreachRootComponent(vorn_ComponentFunc Fn, void *Arg) {
  guardedVoid(__func__, [&] { foreachOf(true, Fn, Arg); });
}

} // extern "C"
