/*===- StringBreakpointIface.h - Patterns that stop on serial lines -*- C -*-===*\
|*                                                                            *|
|* The "BreakpointIface" of a serial matcher: its list of regular-expression  *|
|* patterns, each matched against whole completed lines.                      *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_STRINGBREAKPOINTIFACE_H
#define VORN_STRINGBREAKPOINTIFACE_H

#include "vorn/Object.h"

VORN_EXTERN_C_BEGIN

typedef struct vorn_StringBreakpointIface {
  void (*listBreakpoints)(vorn_Object *Obj);
  /* An empty pattern is ignored; one that does not compile is logged as an
   * error and not added. */
  void (*addBreakpoint)(vorn_Object *Obj, const char *Regex);
  /* A negative index removes every pattern. */
  void (*deleteBreakpoint)(vorn_Object *Obj, int Index);
} vorn_StringBreakpointIface;

VORN_EXTERN_C_END

#endif
