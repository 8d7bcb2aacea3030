/*===- ImageLoading.h - Putting target images into memory --------*- C -*-===*\
|*                                                                            *|
|* Identifies an image file (ELF, Motorola S-records or raw bytes), writes   *|
|* its bytes into a memory object through vorn_memoryWrite, reports its     *|
|* start address, and writes memory ranges out as S-records. The memory     *|
|* object is any object vorn_memoryWrite accepts. The symbol tables of ELF  *|
|* images are in ImageSymtab.h.                                             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_IMAGELOADING_H
#define VORN_IMAGELOADING_H

#include "vorn/Compiler.h"
#include "vorn/ImageSymtab.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* One memory range to write as S-records. A list of them ends with an entry
 * whose Size is all ones; that entry's Address is not used. */
typedef struct vorn_SrecRegion {
  uint64_t Address;
  uint64_t Size;
} vorn_SrecRegion;

typedef enum vorn_FileType {
  voFT_SRec = 0,
  voFT_ELF = 1,
  voFT_Binary = 2
} vorn_FileType;

/* By the extension when it is a known one, else by the first five bytes;
 * a file that cannot be opened or read is voFT_Binary. */
VORN_API vorn_FileType vorn_identifyImageFormat(const char *Path);
VORN_API int vorn_imageIsELF(const char *Path);

/* Loads by kind; raw files at address 0, ELF segments at their virtual
 * addresses. Returns what the loader of the kind returns. */
VORN_API int vorn_loadImage(void *Mem, const char *Path);
VORN_API int vorn_loadImageAndStartAddr(void *Mem, const char *Path,
                                        uint64_t *StartAddr);
/* The same with ELF segments at their physical addresses. */
VORN_API int vorn_loadImagePhys(void *Mem, const char *Path,
                                uint64_t *StartAddr);

/* 0, or -1 when the file cannot be opened. */
VORN_API int vorn_loadBinaryImage(void *Mem, const char *Path,
                                  uint64_t Address);

/* 0, or -1 on any failure; the start address is the ELF entry point. */
VORN_API int vorn_loadElfImageAndStartAddr(void *Mem, const char *Path,
                                           uint64_t *StartAddr);
VORN_API int vorn_loadElfImage(void *Mem, const char *Path);
VORN_API int vorn_loadElfImagePhys(void *Mem, const char *Path,
                                   uint64_t *StartAddr);

/* 0 with a start address, 1 without one (the output is then left alone),
 * -1 when the file cannot be read or a segment could not be written. */
VORN_API int vorn_loadSrecImageAndStartAddr(void *Mem, const char *Path,
                                            uint32_t *StartAddr);
VORN_API int vorn_loadSrecImage(void *Mem, const char *Path);

/* Writes Regions (ended by a Size of all ones) read through
 * vorn_memoryRead to a new S-record file; 0, or -1. */
VORN_API int vorn_storeSrecImage(void *Mem, const char *Path,
                                 const vorn_SrecRegion *Regions);

/* 1 when the ELF file has a ".debug_info" section; 0 also when it cannot be
 * mapped. */
VORN_API int vorn_elfHasDwarf(const char *Path);

VORN_EXTERN_C_END

#endif
