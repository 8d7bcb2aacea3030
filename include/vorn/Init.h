/*===- Init.h - Start-up of the support library -------------------*- C -*-===*\
|*                                                                            *|
|* A program makes three calls before it uses the library:                   *|
|*                                                                            *|
|*   vorn_initPathSupport(argv[0]);  the installation and its plug-in dir    *|
|*   vorn_initConfigDirs();          the per-user configuration directory    *|
|*   vorn_initSupportLib();          events, built-in classes, exit clearing *|
|*                                                                            *|
|* No plug-in is loaded and no object is created by them. At exit the steps  *|
|* registered at run time run first, newest first (among them the clearing   *|
|* of the object system, so that every object is disposed and every class    *|
|* cleared while the singletons still exist), then the singletons go.        *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_INIT_H
#define VORN_INIT_H

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN

/* Finds the installation from command (argv[0]) and puts its lib
 * directory, when there is one, on the plug-in search path before ".". */
VORN_API void vorn_initPathSupport(const char *command);

/* Creates the user configuration directory with its missing parents when it
 * does not exist; when that fails, logs "could not create config dir '%s'"
 * and ends the process with status 1. An empty configuration directory
 * (no home directory) creates and reports nothing. */
VORN_API void vorn_initConfigDirs(void);

/* Makes the configuration directory when it is missing (one level, no
 * parents), initialises the events, registers the built-in model classes
 * and arranges for vorn_objsysClear to run at exit. When the directory
 * cannot be made it logs "could not create config dir '%s'" and ends the
 * process with status 1. Call it once per process, from the main thread. */
VORN_API void vorn_initSupportLib(void);

VORN_EXTERN_C_END

#endif
