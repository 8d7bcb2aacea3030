/*===- Interfaces.h - Interfaces, references and connections ------*- C -*-===*\
|*                                                                            *|
|* Models talk to each other only through interfaces: static records of      *|
|* operation pointers that a class publishes under a name, singly or as an   *|
|* array. A model that needs another one holds a vorn_IfaceRef (the other    *|
|* object and one of its records) in a reference property and calls the     *|
|* operations through the record with the referenced object as the first    *|
|* argument. A port pairs a reference property of a class with one of its    *|
|* interfaces; connecting two ports links both ways.                        *|
|*                                                                            *|
|* Names given to the lookups and to vorn_connect may carry an element      *|
|* index in brackets ("irq[1]"); the bracket index wins over an index       *|
|* argument, and a negative index argument counts as 0.                     *|
|*                                                                            *|
|* Nothing here locks but the registry of interface types described by      *|
|* operation: declare interfaces and make connections from one thread.      *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_INTERFACES_H
#define VORN_INTERFACES_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* The record a model publishes under the name "ObjectIface" to take part in
 * the object system's own operations; a null slot is not called. */
typedef struct vorn_ObjectIface {
  /* Saves and restores the model's state beyond its properties into the
   * snapshot at Path; Extra is the model's data handle. */
  void (*serialise)(void *Obj, const char *Path, void *Extra);
  void (*deserialise)(void *Obj, const char *Path, void *Extra);
  /* The number of problems found, reported as Level asks. */
  int (*checkSanity)(void *Obj, int Level);
  /* Called by vorn_setTimeSource once the object's time source is set. */
  void (*timeSourceSet)(void *Obj);
  void (*printObject)(void *Obj);
} vorn_ObjectIface;

/* --- Publishing, while the class is registered ------------------------- */

/* Publishes one record under Name. TypeName labels the interface type; the
 * first class to use a type name makes the (empty) type. A name the class
 * has already keeps its first record. Deprecated is accepted and unused. */
VORN_API void vorn_addInterface(vorn_Class *Cls, const char *Name,
                                const char *TypeName, void *Iface,
                                int Deprecated, const char *Doc);
/* Publishes Count records, the i-th at First + i * Stride bytes. */
VORN_API void vorn_addInterfaceArray(vorn_Class *Cls, const char *Name,
                                     const char *TypeName, void *First,
                                     size_t Count, size_t Stride,
                                     const char *Doc);

/* Declares a reference property (kind voTY_IfaceRef) at Offset in the
 * model's record, Count references long, and binds its interface type when
 * some class has published an interface of TypeName already. Reserved is
 * unused; pass 0. */
VORN_API void vorn_addInterfaceReference(vorn_Class *Cls, const char *Name,
                                         int Offset, const char *TypeName,
                                         int Count, int Reserved,
                                         vorn_PropWriter Wr,
                                         vorn_PropReader Rd, const char *Doc);
/* The same without storage, served by the model's four functions. */
VORN_API void vorn_addPseudoInterfaceReference(
    vorn_Class *Cls, const char *Name, const char *TypeName, int Count,
    int Reserved, vorn_PropWriter Wr, vorn_PropReader Rd,
    vorn_PropWriter Setter, vorn_PropReader Getter, const char *Doc);
/* Declares the interface type of an existing property, which vorn_connect
 * checks, and binds it when some class has published an interface of
 * TypeName; nothing when the property is absent. */
VORN_API void vorn_requireInterface(vorn_Class *Cls, const char *PropName,
                                    const char *TypeName);
/* Lets the declared reference PropName also take interfaces of TypeName,
 * for a model that uses only the object of such a reference. */
VORN_API void vorn_acceptInterfaceType(vorn_Class *Cls, const char *PropName,
                                       const char *TypeName);
/* Pairs a reference property (voTY_IfaceRef or voTY_IfaceRefArray) with an
 * interface of the same class. 1 when made, 0 otherwise. */
VORN_API int vorn_addPort(vorn_Class *Cls, const char *PropName,
                          const char *IfaceName, const char *Doc);

/* --- Lookups ------------------------------------------------------------ */

/* The record of element Idx (or of the element in brackets), or null. */
VORN_API void *vorn_getInterface(vorn_Object *Obj, const char *Name, int Idx);
/* A reference to it (a component may delegate the name); both members null
 * when there is none. */
VORN_API vorn_IfaceRef vorn_getInterfaceRef(vorn_Object *Obj,
                                            const char *Name, int Idx);
/* The name under which the object's class published a record, or null. An
 * object without a class record stops the process. */
VORN_API const char *vorn_getInterfaceName(vorn_Object *Obj,
                                           const void *Iface);
/* The same; null also for a null object or record. */
VORN_API const char *vorn_nameForInterface(vorn_Object *Obj,
                                           const void *Iface);
/* The record's position in its interface array (0 for a plain interface),
 * or -1. */
VORN_API int vorn_indexForInterface(vorn_Object *Obj, const void *Iface);
/* The type name the record was published under, or null. */
VORN_API const char *vorn_typenameForInterface(vorn_Object *Obj,
                                               const void *Iface);
/* Calls Fn for every interface of the class in name order. */
VORN_API void vorn_foreachInterface(vorn_Class *Cls,
                                    void (*Fn)(vorn_Class *Cls,
                                               const char *Name, void *Arg),
                                    void *Arg);

/* --- Growable reference arrays ------------------------------------------ */

/* An empty array with room for Room references, at least 4. */
VORN_API vorn_IfaceRefArray vorn_ifaceRefArrayAlloc(uint32_t Room);
/* Frees the storage and empties the record. */
VORN_API void vorn_ifaceRefArrayDispose(vorn_IfaceRefArray *Arr);
/* Appends; a full array grows to twice its room (to 4 when it has none). */
VORN_API void vorn_ifaceRefArrayPush(vorn_IfaceRefArray *Arr,
                                     vorn_Object *Obj, void *Iface);
VORN_API void vorn_ifaceRefArrayPush2(vorn_IfaceRefArray *Arr,
                                      vorn_Object *Obj, void *Iface);
VORN_API unsigned vorn_ifaceRefArraySize(const vorn_IfaceRefArray *Arr);
/* An index at or beyond the size stops the process. */
VORN_API vorn_IfaceRef vorn_ifaceRefArrayGet(const vorn_IfaceRefArray *Arr,
                                             uint32_t Idx);

/* --- Interface types described by operation ----------------------------- */

/* Types are vorn::Type objects, carried as untyped pointers. */

/* The interface type of that name, made empty when it is new; the caller
 * then adds the operations. */
VORN_API void *vorn_registerInterfaceType(const char *Name);
/* The interface type of that name, or null. */
VORN_API void *vorn_getInterfaceType(const char *Name);
/* Adds the operation Name returning RetType and taking the implementing
 * object (an untyped pointer) followed by the argument types given, which
 * end with a null type. */
VORN_API void vorn_ifaceTypeAddFunc(void *IfaceType, const char *Name,
                                    const void *RetType, ...);

/* --- Connecting ---------------------------------------------------------- */

/* Stores a reference to B's interface IfaceName in A's reference property
 * PropName (into its first free element unless an index is given), and
 * when both are ports a reference to A's paired interface back into B's
 * paired property. 0 on success, -1 on failure; an interface of another
 * known type than the property declares is refused (logged on A). */
VORN_API int vorn_connect(vorn_Object *A, const char *PropName,
                          vorn_Object *B, const char *IfaceName);

VORN_EXTERN_C_END

#endif
