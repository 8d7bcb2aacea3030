/*===- Version.h - Version of the system --------------------------*- C -*-===*\
|*                                                                            *|
|* Plug-ins and embedding programs ask the library they run with, not the    *|
|* headers they were built against.                                          *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_VERSION_H
#define VORN_VERSION_H

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN

/* "VORN <major>.<minor>.<patch> (<40-digit source revision>)"; valid for the
   life of the process. */
VORN_API const char *vorn_getVersionString(void);
VORN_API int vorn_getMajorVersion(void);
VORN_API int vorn_getMinorVersion(void);
VORN_API int vorn_getPatchVersion(void);

VORN_EXTERN_C_END

#endif
