//===- Object.h - The object header and the class record --------*- C++ -*-===//
//
// Every model record begins with a vorn_Object, directly or inside a larger
// header that itself begins with one (a time source, a processor), so a
// pointer to the record is a pointer to its object header. Every class is a
// vorn_Class, which starts with the header of the class object. Plug-ins in
// C and C++ are compiled against these layouts; they are checked below.
//
// The object system fills the records in (the class and object registry);
// models read them and may set UserData and the trace and break flags.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_OBJECT_H
#define VORN_OBJECT_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <stddef.h>
#include <stdint.h>

typedef struct vorn_TimeSource vorn_TimeSource;
typedef struct vorn_Component vorn_Component;
typedef struct vorn_Class vorn_Class;

/// The header at the start of every model record.
struct vorn_Object {
  vorn_Class *Class; ///< Meta class record for class objects.
  /// The object's name. The object system owns the copy of an ordinary
  /// object; a class object's name is the class's own string.
  char *Name;
  vorn_TimeSource *TimeSource; ///< Whose event queue serves the object.
  vorn_Component *Component;   ///< Owning component; null when none.
  /// Sixteen 4-bit log levels, one per logging category.
  uint64_t LoggingFlags;
  /// Notifications sent before and after disposal; an id below 1 is none.
  int64_t WillDisposeNotification;
  int64_t DisposedNotification;
  void *UserData; ///< Free for the model.
  // One 64-bit word of flags, least significant bit first.
  uint64_t IsClassObject : 1;
  uint64_t IsCheckpointable : 1;
  uint64_t IsTimeSource : 1;
  uint64_t TraceMemoryReads : 1;
  uint64_t TraceMemoryWrites : 1;
  uint64_t BreakOnMemoryRead : 1;
  uint64_t BreakOnMemoryWrite : 1;
  uint64_t : 57;
};

/// One create argument; a list handed to vorn_createObject ends with an
/// element whose Key is null.
typedef struct vorn_CreateArg {
  const char *Key;
  vorn_Propval Val;
} vorn_CreateArg;

/// Makes a model record and returns its header. Args is null when Argc is 0.
typedef vorn_Object *(*vorn_ObjectCreateFunc)(const char *Name, int32_t Argc,
                                              const vorn_CreateArg *Args);
/// Frees a model record and all the model owns; runs before the object
/// system frees the name.
typedef void (*vorn_ObjectDisposeFunc)(void *Obj);

/// The record of a class; also the header of the class object.
struct vorn_Class {
  vorn_Object Super;
  void *Impl;   ///< The vorn::NativeClass behind the record.
  void *VTable; ///< Class virtual table for fast calls; null until set.
  vorn_ObjectCreateFunc Create;
  vorn_ObjectDisposeFunc Dispose;
  /// Names of the logging categories: 0 "", 1 "sim", 2 "target",
  /// 3 "config", 8 to 15 the class's own; the rest null.
  const char *LoggingCategories[32];
};

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, Class) == 0, "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, Name) == 8, "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, TimeSource) == 16,
                   "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, Component) == 24,
                   "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, LoggingFlags) == 32,
                   "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, WillDisposeNotification) == 40,
                   "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, DisposedNotification) == 48,
                   "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Object, UserData) == 56,
                   "vorn_Object");
// The flag word is the last 8 bytes; bit-field offsets cannot be taken.
VORN_STATIC_ASSERT(sizeof(struct vorn_Object) == 72, "vorn_Object");
VORN_STATIC_ASSERT(offsetof(struct vorn_Class, Super) == 0, "vorn_Class");
VORN_STATIC_ASSERT(offsetof(struct vorn_Class, Impl) == 72, "vorn_Class");
VORN_STATIC_ASSERT(offsetof(struct vorn_Class, VTable) == 80, "vorn_Class");
VORN_STATIC_ASSERT(offsetof(struct vorn_Class, Create) == 88, "vorn_Class");
VORN_STATIC_ASSERT(offsetof(struct vorn_Class, Dispose) == 96, "vorn_Class");
VORN_STATIC_ASSERT(offsetof(struct vorn_Class, LoggingCategories) == 104,
                   "vorn_Class");
VORN_STATIC_ASSERT(sizeof(struct vorn_Class) == 360, "vorn_Class");
VORN_STATIC_ASSERT(sizeof(vorn_CreateArg) == 40, "vorn_CreateArg");
VORN_STATIC_ASSERT(offsetof(vorn_CreateArg, Val) == 8, "vorn_CreateArg");
#endif

VORN_EXTERN_C_BEGIN

/// The object's class record. The object must not be null.
VORN_API vorn_Class *vorn_classForObject(const vorn_Object *Obj);
/// The class name (the Name of the class object). The class must not be null.
VORN_API const char *vorn_nameForClass(const vorn_Class *Cls);
/// The object's name; null for a null object.
VORN_API const char *vorn_nameForObject(const vorn_Object *Obj);

VORN_EXTERN_C_END

#endif
