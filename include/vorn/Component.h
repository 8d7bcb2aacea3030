/*===- Component.h - Objects that build and own groups of objects -*- C -*-===*\
|*                                                                            *|
|* A component builds a group of objects (a whole system-on-chip, or a group *|
|* read from a description file) and owns them: it names them after itself   *|
|* ("soc" creates "soc-cpu0"), remembers which of them are processors (its   *|
|* clocks) and which are components of their own, hands the first processor  *|
|* to the other members as their time source, and re-exports selected inner  *|
|* interfaces and properties under its own name (delegates). Disposing the  *|
|* component disposes its members; a member cannot be disposed on its own.   *|
|*                                                                            *|
|* A component class publishes "ClockIface" itself, so the scheduler can run *|
|* it like one processor: each call advances the processors in turn, one     *|
|* quantum ("quanta" nanoseconds) at a time, and resumes where an earlier   *|
|* call stopped on a processor's stop reason.                                *|
|*                                                                            *|
|* The record is laid out here for the library and its tests; plug-ins reach *|
|* it only through the functions below. Components are built and disposed   *|
|* on the command thread.                                                    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_COMPONENT_H
#define VORN_COMPONENT_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

struct vorn_Component {
  vorn_Object Super;      /* Super.Component names the parent component */
  char *ComponentName;    /* own copy; prefix of the members' names */
  vorn_Vector Objects;    /* voTY_Obj: every member, in creation order */
  vorn_Vector Components; /* voTY_Obj: the members that are components */
  vorn_Vector Clocks;     /* voTY_IfaceRef: {processor, its "ClockIface"} */
  int32_t CurrentClock;   /* where the next round of the clock continues */
  int32_t StepClock;      /* the clock whose steps count for stepping */
  int32_t Quanta;         /* quantum length in nanoseconds */
  int64_t QuantaStart;    /* current quantum, in nanoseconds */
  int64_t QuantaEnd;
  vorn_Dict *DelegatePropObjs;   /* name -> voTY_Obj */
  vorn_Dict *DelegatePropNames;  /* name -> voTY_String (own copies) */
  vorn_Dict *DelegateInterfaces; /* name -> voTY_IfaceRef */
  void *Context;                 /* free for the component plug-in */
};

/* Registers a component class: Dispose null means vorn_componentDispose.
 * Null when the class cannot be registered. */
VORN_API vorn_Class *vorn_registerComponent(const char *ClassName,
                                            vorn_ObjectCreateFunc Create,
                                            vorn_ObjectDisposeFunc Dispose);

/* For the class's create function: a fresh record for the object name it
 * was given (the prefix of the members' names); null when out of memory. */
VORN_API vorn_Component *vorn_componentCreate(const char *Name);

/* Creates a member of class ClassName named ComponentName-<Fmt...>. Null,
 * with a configuration error for an empty or unformattable name, when the
 * object cannot be created. Create processors first: later members that are
 * not processors get the first processor as their time source. */
VORN_API vorn_Object *
vorn_createComponentObject(vorn_Component *Comp, const char *ClassName,
                           const vorn_CreateArg *Args, const char *Fmt, ...)
    VORN_PRINTF(4, 5);

/* The first member whose name ends in "-" Name; null when there is none. */
VORN_API vorn_Object *vorn_componentGetObject(vorn_Component *Comp,
                                              const char *Name);
VORN_API int vorn_componentGetNumberOfProcessors(vorn_Component *Comp);
/* Null when I is not below the number of processors. */
VORN_API vorn_Object *vorn_componentGetProcessor(vorn_Component *Comp,
                                                 unsigned I);

/* Delegates: Name on the component stands for Iface of Obj, or for the
 * property PropName of Obj. The interface form gives -1, keeping the
 * first, when Name is delegated already; the property form keeps the first
 * too. vorn_componentGetDelegateIface and vorn_componentGetDelegateProp
 * (vorn/Objsys.h) read them back. */
VORN_API int vorn_componentAddDelegateIface(vorn_Component *Comp,
                                            const char *Name, vorn_Object *Obj,
                                            void *Iface);
VORN_API void vorn_componentAddDelegateProp(vorn_Component *Comp,
                                            const char *Name, vorn_Object *Obj,
                                            const char *PropName);

VORN_API void *vorn_componentGetContext(vorn_Component *Comp);
VORN_API void vorn_componentSetContext(vorn_Component *Comp, void *Context);

typedef void (*vorn_ComponentFunc)(vorn_Component *Comp, void *Arg);
/* Every component, or only those without a parent, in the object system's
 * order. The callback may dispose components. */
VORN_API void vorn_foreachComponent(vorn_ComponentFunc Fn, void *Arg);
VORN_API void vorn_foreachRootComponent(vorn_ComponentFunc Fn, void *Arg);

VORN_EXTERN_C_END

#endif
