/*===- DynCallIface.h - Dynamic invocation of model operations ----*- C -*-===*\
|*                                                                            *|
|* Objects that stand for models living outside the object system (SMP2     *|
|* models) publish their operations through this table, registered as the    *|
|* interface "DynamicInvocationIface". The command language asks it whether  *|
|* an operation exists, which value type each parameter takes, and runs the  *|
|* operation with arguments converted to those types.                        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_DYNCALLIFACE_H
#define VORN_DYNCALLIFACE_H

#include "vorn/Object.h"
#include "vorn/Propval.h"
#include "vorn/CmdArg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The name under which the table is registered. */
#define VORN_DYNCALL_IFACE_NAME "DynamicInvocationIface"

typedef struct DynCallIface {
  /* Runs operation Name with the arguments; the operation's return value,
   * or the invalid value. */
  vorn_Propval (*invokeCommand)(vorn_Object *Obj, const char *Name, int Argc,
                                vorn_CmdArg *Argv);
  /* Non-zero when the object offers an operation of that name. */
  int (*findCommand)(vorn_Object *Obj, const char *Name);
  /* The type an argument is converted to; voTY_Invalid when the operation
   * has no such parameter. */
  vorn_Type (*getArgs)(vorn_Object *Obj, const char *Name,
                       const char *Parameter);
} DynCallIface;

#ifdef __cplusplus
}
#endif

#endif
