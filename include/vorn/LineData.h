//===- LineData.h - Reading the lines a line-data logger keeps --*- C++ -*-===//
//
// A line-data logger (a console that records its output) publishes
// "LineDataLoggerIface"; tests and tools read the recorded lines through
// these functions without knowing the logger's class.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LINEDATA_H
#define VORN_LINEDATA_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/// The record published under the name "LineDataLoggerIface".
typedef struct vorn_LineDataLoggerIface {
  uint64_t (*getLineCount)(void *Obj);
  /// The text of line Index, or null when there is no such line.
  const char *(*getLine)(void *Obj, uint64_t Index);
} vorn_LineDataLoggerIface;

/// 0 when the object has no "LineDataLoggerIface".
VORN_API uint64_t vorn_lineDataGetLineCount(vorn_Object *Obj);
/// Null when the object has no "LineDataLoggerIface".
VORN_API const char *vorn_lineDataGetLine(vorn_Object *Obj, uint64_t Index);

VORN_EXTERN_C_END

#endif
