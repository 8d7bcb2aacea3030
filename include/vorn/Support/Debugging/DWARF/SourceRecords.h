/*===- SourceRecords.h - Source positions and break locations ---*- C -*-===*\
|*                                                                            *|
|* Plain records of the debugging interface: a source position, an address   *|
|* range, and a breakpoint location as the user typed it.                    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_SOURCERECORDS_H
#define VORN_SUPPORT_DEBUGGING_DWARF_SOURCERECORDS_H

#include "vorn/Compiler.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

typedef struct vorn_SourceLoc {
  const char *File;
  uint32_t Line;
  uint32_t Column;
} vorn_SourceLoc;

/* End is exclusive. */
typedef struct vorn_AddrRange {
  uint64_t Start;
  uint64_t End;
} vorn_AddrRange;

typedef enum vorn_DebugBreakKind {
  BK_Invalid = 0,
  BK_Line = 1,
  BK_RelativeLine = 2,
  BK_FileLine = 3,
  BK_Function = 4,
  BK_FunctionLabel = 5,
  BK_Label = 6,
  BK_Address = 7
} vorn_DebugBreakKind;

/* The words by kind: BK_Line the line; BK_RelativeLine the signed offset;
 * BK_FileLine the first and the last character of the file name (not
 * terminated) and the line; BK_Function the name; BK_Address the address.
 * Pointers point into the parsed text. */
typedef struct vorn_DebugBreakLoc {
  int32_t Kind;
  uint64_t Words[3];
} vorn_DebugBreakLoc;

VORN_API vorn_DebugBreakLoc vorn_debugParseBreakStr(const char *Text);

VORN_EXTERN_C_END

#endif
