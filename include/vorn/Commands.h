/*===- Commands.h - Commands of the plug-in interface -------------*- C -*-===*\
|*                                                                            *|
|* Plug-ins and embedding programs reach the command language through these *|
|* plain functions:                                                          *|
|*  - class commands, invoked as the object's name, a dot and the command's *|
|*    name with key=value arguments; the handler gets the arguments in the  *|
|*    order given and fails with vorn_raiseCmdError;                        *|
|*  - global commands backed by a C function, which read their arguments    *|
|*    through the context they are handed;                                  *|
|*  - running command text and script files, and the global variables.     *|
|*                                                                            *|
|* No C++ exception leaves these functions.                                  *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_COMMANDS_H
#define VORN_COMMANDS_H

#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/Compiler.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* The body of a C-backed global command; Ctx is read with vorn_cmdGet*. */
typedef int (*vorn_CommandFunc)(void *Ctx);

/* --- Class commands ----------------------------------------------------- */

/* Adds command Name to the class; the existing command when the class has
 * one of that name already, null when Cls or Name is null or the class has
 * a property of that name. Doc must not be null. */
VORN_API void *vorn_createClassCmd(void *Cls, const char *Name,
                                   const char *Doc,
                                   vorn_ClassCommandFunc Func);
/* The class's command Name, or null. */
VORN_API void *vorn_classGetCmd(void *Cls, const char *Name);
/* Declares a parameter; -1 for a null command or name, else 0 (also when
 * the parameter exists already, which is then left as it is). */
VORN_API int vorn_classCmdAddParam(void *Cmd, const char *Name,
                                   vorn_CmdOptionKind Kind, int Required,
                                   const char *Doc);
/* The first argument named Name, or null. */
VORN_API const vorn_CmdArg *vorn_classCmdGetOption(int Argc,
                                                   const vorn_CmdArg *Argv,
                                                   const char *Name);
/* The first 8 bytes of the value of argument Name, whatever its kind. The
 * argument must be present (check optional ones with
 * vorn_classCmdGetOption): a missing one stops the process. */
VORN_API int64_t vorn_classCmdGetOptionAsInteger(int Argc,
                                                 const vorn_CmdArg *Argv,
                                                 const char *Name);
VORN_API uint64_t vorn_classCmdGetOptionAsUnsigned(int Argc,
                                                   const vorn_CmdArg *Argv,
                                                   const char *Name);
/* Runs class command Name on Obj after checking the arguments against its
 * parameters; -1 for a null object or name or an unknown command. */
VORN_API int vorn_objectInvokeCmd(void *Obj, void *Interp, const char *Name,
                                  int Argc, const vorn_CmdArg *Argv);

/* --- Global commands backed by C functions ------------------------------ */

/* Registers a global command (the name trimmed of blanks); null for the
 * reserved names if, else, while and for. The command is never freed. */
VORN_API void *vorn_createCmd(const char *Name, vorn_CommandFunc Func,
                              const char *Help, void *Data);
/* Appends an option; a name already declared keeps its first declaration.
 * Name and Doc must not be null; DefaultVar may be. */
VORN_API void vorn_cmdAddOption(void *Cmd, const char *Name,
                                vorn_CmdOptionKind Kind, int Required,
                                const char *Doc, const char *DefaultVar);
/* Kept for plug-ins that call it: commands are never removed from the
 * registry (a body may still be running), so it does nothing. */
VORN_API void vorn_disposeCmd(const char *Name);

/* Accessors of the context a command body receives. */
VORN_API void *vorn_cmdGetData(void *Ctx);
VORN_API void *vorn_cmdGetInterpreter(void *Ctx);
/* Integer arguments, reals truncated toward zero; 0 when absent or of
 * another kind. */
VORN_API int64_t vorn_cmdGetOptionAsInteger(void *Ctx, const char *Name);
/* Real arguments, integers converted; 0.0 when absent or of another kind. */
VORN_API double vorn_cmdGetOptionAsReal(void *Ctx, const char *Name);
/* Object arguments; null otherwise. */
VORN_API void *vorn_cmdGetOptionAsObject(void *Ctx, const char *Name);
/* String and path arguments; null otherwise. */
VORN_API const char *vorn_cmdGetOptionAsString(void *Ctx, const char *Name);
/* 1 when argument Name was given. */
VORN_API int vorn_cmdOptionIsValid(void *Ctx, const char *Name);
VORN_API size_t vorn_cmdGetPosOptSize(void *Ctx);
/* The text of positional argument Index, which must be below
 * vorn_cmdGetPosOptSize. */
VORN_API const char *vorn_cmdGetPosOpt(void *Ctx, size_t Index);

/* --- Command text, script files and variables --------------------------- */

/* Runs the command text in an interpreter of its own; -1 for null. */
VORN_API int vorn_execCommand(const char *Text);
/* Runs the script file in the global interpreter. */
VORN_API int vorn_execCommandFile(const char *Path);
/* Sets the global variable Name (a letter, then letters, digits and "_") to
 * the text Value; -1 for a null argument or an invalid name. */
VORN_API int vorn_cmdSetVariable(const char *Name, const char *Value);
/* The global variable as text, in a per-thread buffer that the next call on
 * the same thread overwrites; null when there is no such variable. */
VORN_API const char *vorn_cmdGetVariable(const char *Name);

VORN_EXTERN_C_END

#endif
