/*===- CmdError.h - Error channel of command bodies ---------------*- C -*-===*\
|*                                                                            *|
|* A failing command body leaves its message with the interpreter that runs *|
|* it and returns the result of vorn_raiseCmdError.                          *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_CMDERROR_H
#define VORN_CMDERROR_H

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN

/* Makes the formatted message (at most 2,055 characters) the pending error
 * of the interpreter, or of the global interpreter when `interp` is null,
 * and sets its error-pending flag. Returns -1. */
VORN_API int vorn_raiseCmdError(void *interp, const char *format, ...)
    VORN_PRINTF(2, 3);

VORN_EXTERN_C_END

#endif
