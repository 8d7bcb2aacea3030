/*===- CmdArg.h - Typed arguments of commands ---------------------*- C -*-===*\
|*                                                                            *|
|* One record per argument of a global or class command. Plug-ins read it,   *|
|* so its layout is fixed: a key, a kind and a two-word value whose first    *|
|* word holds every one-word value. Pointers inside an argument are valid    *|
|* only while the command runs.                                              *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CMDARG_H
#define VORN_CMDARG_H

#include "vorn/Assert.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a command option and of an argument. */
typedef enum vorn_CmdOptionKind {
  voCOK_String = 0,
  voCOK_Path = 1,
  voCOK_Obj = 2,
  voCOK_Int = 3,
  voCOK_Double = 4,
  voCOK_Prop = 5,
  voCOK_Iface = 6,
  voCOK_Reg = 7,
  voCOK_Field = 8,
  voCOK_Class = 9
} vorn_CmdOptionKind;

typedef struct vorn_CmdArg {
  const char *Name; /* null for a positional argument */
  vorn_CmdOptionKind Type;
  union {
    const char *String; /* voCOK_String, voCOK_Path */
    vorn_Object *Obj;
    int64_t Integer;
    double Real;
    vorn_Class *Class;
    struct {
      vorn_Object *Obj;
      const char *Name;
    } Prop;
    vorn_IfaceRef Iface;
  };
} vorn_CmdArg;

VORN_STATIC_ASSERT(sizeof(vorn_CmdArg) == 32, "vorn_CmdArg layout");
VORN_STATIC_ASSERT(offsetof(vorn_CmdArg, Type) == 8, "vorn_CmdArg layout");
VORN_STATIC_ASSERT(offsetof(vorn_CmdArg, String) == 16, "vorn_CmdArg layout");

#ifdef __cplusplus
}
#endif

#endif
