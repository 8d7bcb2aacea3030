//===- Logging.h - Levels, categories, entry points of the log --*- C++ -*-===//
//
// Every model, the support library and the command language report through
// one engine. A message carries a level, a category and usually the object
// that reports it; it passes when its level is at most the category's 4-bit
// field both in the object's LoggingFlags and in the engine's global level
// word. Passing messages go to the one installed client: standard output,
// standard error, a file or a callback of an embedding program.
//
// Debug and trace calls sit in hot model code, so a message that does not
// pass costs two field tests: no lock, no formatting, no allocation. Fatal
// messages always pass; they are flushed and then the process is aborted.
//
// Levels: 0 fatal, 1 error, 2 warning, 3 info, 4 trace, 5 debug.
// Categories: 0 default (no name in the line), 1 "sim", 2 "target",
// 3 "config", 4 to 7 unnamed, 8 to 15 named by the reporting object's class
// (vorn_addLoggingCategory). A category number above 15 selects field
// number & 15.
//
// A client runs under the delivery lock, which is not recursive: a callback
// installed with vorn_logSetFunc or vorn_logSetAdvancedFunc must not log.
//
// The engine itself and its clients are private to the support library.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LOGGING_H
#define VORN_LOGGING_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

typedef enum vorn_LogLevel {
  voLL_Fatal = 0u,
  voLL_Error = 1u,
  voLL_Warning = 2u,
  voLL_Info = 3u,
  voLL_Trace = 4u,
  voLL_Debug = 5u
} vorn_LogLevel;

/// Receives every finished line, newline included.
typedef void (*vorn_LogFunc)(const char *line);
/// Receives the message alone, with what it was logged for.
typedef void (*vorn_AdvancedLogFunc)(void *data, vorn_Object *object,
                                     unsigned category, vorn_LogLevel level,
                                     const char *message);

VORN_EXTERN_C_BEGIN

// The object argument of every entry point is a vorn_Object (or any record
// that starts with one) or null.

/// Delivered whatever the level words hold; then the process is aborted.
VORN_API VORN_NORETURN void vorn_logFatal(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logError(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logWarning(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logInfo(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logTrace(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logDebugFunc(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);

VORN_API VORN_NORETURN void vorn_logSimFatal(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logSimError(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logSimWarning(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logSimInfo(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);

VORN_API VORN_NORETURN void vorn_logTargetFatal(void *obj, const char *format,
                                                ...) VORN_PRINTF(2, 3);
VORN_API void vorn_logTargetError(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logTargetWarning(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logTargetInfo(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);

VORN_API VORN_NORETURN void vorn_logConfigFatal(void *obj, const char *format,
                                                ...) VORN_PRINTF(2, 3);
VORN_API void vorn_logConfigError(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logConfigWarning(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);
VORN_API void vorn_logConfigInfo(void *obj, const char *format, ...)
    VORN_PRINTF(2, 3);

/// Any level in any category under the filter; level 0 here does not abort.
VORN_API void vorn_logToCategory(void *obj, unsigned category,
                                 vorn_LogLevel level, const char *format, ...)
    VORN_PRINTF(4, 5);
VORN_API void vorn_logToCategoryVA(void *obj, unsigned category,
                                   vorn_LogLevel level, const char *format,
                                   va_list args) VORN_PRINTF(4, 0);
/// As vorn_logToCategory, the message written after the text \p stamp (a
/// step count, a time) that changes from one occurrence to the next: the
/// rest tells its repeats, so that a guest's fault made over and over is
/// held back and counted as any repeated message is.
VORN_API void vorn_logStamped(void *obj, unsigned category,
                              vorn_LogLevel level, const char *stamp,
                              const char *format, ...) VORN_PRINTF(5, 6);

/// Sets all sixteen fields of the global level word (levels above 15 count
/// as 15).
VORN_API void vorn_logSetLevel(unsigned level);
/// With an object, sets the category's field of its LoggingFlags; with
/// null, the category's field of the global level word.
VORN_API void vorn_logSetSeverity(void *obj, unsigned category,
                                  vorn_LogLevel level);
/// The object must not be null.
VORN_API void vorn_objectSetLogLevel(void *obj, unsigned category,
                                     vorn_LogLevel level);
VORN_API unsigned vorn_objectGetLogLevel(const void *obj, unsigned category);

/// Installs a callback for finished lines; null restores standard error.
VORN_API void vorn_logSetFunc(vorn_LogFunc func);
/// Installs a callback for bare messages; a null callback restores standard
/// error.
VORN_API void vorn_logSetAdvancedFunc(vorn_AdvancedLogFunc func, void *data);
/// null or stderr: standard error; stdout: standard output; any other FILE
/// gets the lines with one fputs each. The FILE stays the caller's.
VORN_API void vorn_logSetDefaultFile(FILE *file);
VORN_API void vorn_logSetColour(int enable);

/// Names category 8 to 15 for the objects of a class. 0 on success; -1 for a
/// null class, a number outside 8 to 15, a null or empty name or one of the
/// reserved names "default", "sim", "target" and "config". The slot gets a
/// malloc'd copy; an earlier copy in the slot is freed, so slots 8 to 15 must
/// hold null or such a copy, and whoever frees the class frees them.
VORN_API int vorn_addLoggingCategory(void *cls, unsigned category,
                                     const char *name);
/// The name in the class's slot, or null (null class, number above 15, slot
/// never set).
VORN_API const char *vorn_getLoggingCategory(const void *cls,
                                             unsigned category);

VORN_EXTERN_C_END

#ifdef __cplusplus

/// Category 0 with a ready argument list. Unlike the plain entry points it
/// lets an exception of a client reach the caller.
VORN_API void vorn_log(vorn_LogLevel level, void *obj, const char *format,
                       va_list args) VORN_PRINTF(3, 0);

#endif // __cplusplus

#endif
