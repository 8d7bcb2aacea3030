/*===- Objsys.h - Classes and objects of the plug-in interface ----*- C -*-===*\
|*                                                                            *|
|* Everything simulated is an object of a class. A plug-in registers its     *|
|* classes by name from its vorn_pluginInit, declares their properties       *|
|* (vorn/Properties.h) and qualifies them; commands and components then      *|
|* create named objects of them. Every class X also has a class object X    *|
|* (the record vorn_registerClass returns) and a meta class object @X;      *|
|* objects, classes and meta classes share one namespace.                   *|
|*                                                                            *|
|* Failures are results: null for a class or object that could not be made, *|
|* 0 for a test that does not hold. Nothing here locks: classes are          *|
|* registered and objects created and disposed from one thread, while no    *|
|* simulation thread touches them.                                           *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_OBJSYS_H
#define VORN_OBJSYS_H

#include "vorn/Notifications.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/CmdArg.h"
#include "vorn/Compiler.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* A class command: the object it runs on, the interpreter running it (the
 * context for vorn_raiseCmdError) and the arguments in the order given; 0
 * for success. */
typedef int (*vorn_ClassCommandFunc)(vorn_Object *Obj, void *Interp, int Argc,
                                     const vorn_CmdArg *Argv);

/* Registers class Name with its meta class; null, with nothing changed,
 * when a class or an object of that name exists. */
VORN_API vorn_Class *vorn_registerClass(const char *Name,
                                        vorn_ObjectCreateFunc Create,
                                        vorn_ObjectDisposeFunc Dispose);
/* Args ends with an element whose Key is null; it may itself be null. Null
 * when there is no such class, the name is taken (by an object, a class or
 * a meta class) or the class's create function failed. */
VORN_API vorn_Object *vorn_createObject(const char *ClassName,
                                        const char *ObjName,
                                        const vorn_CreateArg *Args);
/* Sends the object's will-dispose notification, runs its class's dispose
 * function, then the disposed notification with the former address. A
 * member of a component is disposed only by its component: disposing it
 * directly is refused with an error. */
VORN_API void vorn_disposeObject(vorn_Object *Obj);
VORN_API vorn_Object *vorn_objectForName(const char *Name);
VORN_API vorn_Class *vorn_classForName(const char *Name);
/* Disposes every object and class; only the root class "@MetaClass" stays. */
VORN_API void vorn_objsysClear(void);
/* Disposes the ordinary objects and keeps the classes. */
VORN_API void vorn_objsysClearObjects(void);

/* Counts the interface references of all objects that hold no connection;
 * an object with its own checkSanity operation is asked instead. A Level
 * other than 0 also logs each finding as a configuration warning. */
VORN_API int vorn_checkSanity(int Level);
/* Writes the objects and their connections as a Graphviz digraph: to
 * standard output, to File when given, and with Display set renders it
 * with dot and shows it with eog (a temporary file in the current
 * directory stands in for a missing File). 1 when that file cannot be
 * made or written, else 0. */
VORN_API int vorn_generateObjectGraph(const char *File, int Display);

/* Qualifiers, set while the class is registered: 1 processor, 2 machine,
 * 4 memory, 5 component, 6 clock. Processors, machines and clocks are time
 * sources. */
VORN_API void vorn_qualifyAsCpu(vorn_Class *Cls);
VORN_API void vorn_qualifyAsMachine(vorn_Class *Cls);
VORN_API void vorn_qualifyAsMemory(vorn_Class *Cls);
VORN_API void vorn_qualifyAs(vorn_Class *Cls, int32_t Code);
VORN_API int vorn_isQualifiedAs(const vorn_Object *Obj, int32_t Code);
/* 0 for null and for class objects (their meta class has no qualifier). */
VORN_API int vorn_isCpu(const vorn_Object *Obj);
VORN_API int vorn_isMachine(const vorn_Object *Obj);
VORN_API int vorn_isMemory(const vorn_Object *Obj);
VORN_API int vorn_isComponent(const vorn_Object *Obj);

/* The live lists, valid until they next change; null when empty. */
VORN_API vorn_Object **vorn_getProcessors(void);
VORN_API vorn_Component **vorn_getComponents(void);
VORN_API size_t vorn_getProcessorCount(void);
VORN_API size_t vorn_getComponentCount(void);

/* Walks over the live containers: the callback must not create or dispose
 * objects or register classes. Objects come in byte order of their names,
 * class and meta class objects included; classes in registration order,
 * each meta class object before its class object. */
VORN_API void vorn_foreachObject(void (*Fn)(vorn_Object *Obj, void *Arg),
                                 void *Arg);
VORN_API void vorn_foreachClass(void (*Fn)(vorn_Object *ClsObj, void *Arg),
                                void *Arg);
VORN_API void vorn_foreachProcessor(void (*Fn)(vorn_Object *Cpu, void *Arg),
                                    void *Arg);

VORN_API int vorn_classHasCommand(const vorn_Class *Cls, const char *Name);
VORN_API void vorn_setTimeSource(vorn_Object *Obj, void *TimeSource);

/* The class's table for fast calls; vorn_getVTable is two loads. */
VORN_API int vorn_setVTable(vorn_Class *Cls, void *VTable);
VORN_API void *vorn_getVTableForClass(const vorn_Class *Cls);
VORN_API void *vorn_getVTable(const vorn_Object *Obj);

/* A letter or "_", then letters, digits, "_" and single separators ("-"
 * for objects, classes and interfaces, "." for properties) each followed
 * by a letter or "_". */
VORN_API int vorn_isValidObjectName(const char *Name);
VORN_API int vorn_isValidClassName(const char *Name);
VORN_API int vorn_isValidInterfaceName(const char *Name);
VORN_API int vorn_isValidPropertyName(const char *Name);

/* Services of the simulation runtime that the registry calls. */

/* Erases every event the owner has published. */
VORN_API void vorn_eventEraseAssociatedEvents(vorn_Object *Owner);
/* A component's delegated interface; both members null when it has none. */
VORN_API vorn_IfaceRef vorn_componentGetDelegateIface(vorn_Component *Comp,
                                                      const char *Name);
/* A component's delegated property; each member null when absent. */
VORN_API vorn_PropName vorn_componentGetDelegateProp(vorn_Component *Comp,
                                                     const char *Name);
/* The dispose function of component classes. */
VORN_API void vorn_componentDispose(void *Comp);

VORN_EXTERN_C_END

#endif
