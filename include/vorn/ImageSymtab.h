/*===- ImageSymtab.h - Symbol tables of ELF images ----------------*- C -*-===*\
|*                                                                            *|
|* Builds a table of the function and data symbols of an ELF image and      *|
|* answers which symbol an address lies in and where a named symbol lies.   *|
|* The table is an opaque handle owned by the caller. Names handed out      *|
|* point into the table and stay valid until it is disposed of.             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_IMAGESYMTAB_H
#define VORN_IMAGESYMTAB_H

#include "vorn/Compiler.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Reads the symbols of the ELF file at Path into a new table stored in
 * *Symtab; 0, or -1 (logged, *Symtab untouched) when the file is not a
 * readable ELF image. */
VORN_API int vorn_loadSymtab(const char *Path, void **Symtab);
/* Frees a table; nothing for null. */
VORN_API void vorn_disposeSymtab(void *Symtab);

/* The function (data object) covering Address: a file-local one with its
 * file, else a global, else a weak one with a null file; both null when
 * none covers it. */
VORN_API void vorn_symtabGetFuncName(void *Symtab, const char **File,
                                     const char **Name, uint64_t Address);
VORN_API void vorn_symtabGetObjName(void *Symtab, const char **File,
                                    const char **Name, uint64_t Address);

/* The start and size of a named symbol: global first, then weak, or the
 * one local to File. 0 with both outputs set when it exists with a
 * non-zero size, else -1 with the outputs untouched. */
VORN_API int vorn_symtabGetGlobalFuncRange(void *Symtab, const char *Name,
                                           uint64_t *Start, uint64_t *Size);
VORN_API int vorn_symtabGetLocalFuncRange(void *Symtab, const char *File,
                                          const char *Name, uint64_t *Start,
                                          uint64_t *Size);
VORN_API int vorn_symtabGetGlobalObjRange(void *Symtab, const char *Name,
                                          uint64_t *Start, uint64_t *Size);
VORN_API int vorn_symtabGetLocalObjRange(void *Symtab, const char *File,
                                         const char *Name, uint64_t *Start,
                                         uint64_t *Size);

VORN_EXTERN_C_END

#endif
