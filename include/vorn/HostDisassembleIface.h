/*===- HostDisassembleIface.h - Listings of host machine code ----*- C -*-===*\
|*                                                                            *|
|* The interface "HostDisassembleIface" of the host disassembler (the object  *|
|* "hostDisassembler" of class "HostDisassembler", from the plug-in of that   *|
|* name): the text of Size bytes of x86-64 code at Code, listed at the        *|
|* code's own host address. The text stays valid until the next listing on   *|
|* the same thread.                                                           *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_HOSTDISASSEMBLEIFACE_H
#define VORN_HOSTDISASSEMBLEIFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of a listing's Flags. */
enum {
  voHDF_AlternateSyntax = 1, /* Intel syntax instead of AT&T */
  voHDF_Latency = 2          /* each instruction's latency beside it */
};

typedef struct vorn_HostDisassembleIface {
  const char *(*disassemble)(void *Obj, const uint8_t *Code, uint64_t Size,
                             uint64_t Flags);
} vorn_HostDisassembleIface;

#ifdef __cplusplus
}
#endif

#endif
