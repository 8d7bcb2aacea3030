/*===- Pcapng.h - Blocks of PCAP Next Generation capture files ----*- C -*-===*\
|*                                                                            *|
|* Every capture file the simulator writes is made of these blocks: one     *|
|* section header, one interface description (interface 0), then one        *|
|* enhanced packet block per packet. Fields are in the host's byte order;   *|
|* readers learn it from the section header's byte-order magic. The caller  *|
|* opens and closes the stream; the writers keep no state and report no    *|
|* write errors. A packet block is flushed once written.                    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_PCAPNG_H
#define VORN_PCAPNG_H

#include "vorn/Compiler.h"

#include <stdint.h>
#include <stdio.h>

/* epb_flags directions. */
enum { voPCAP_Inbound = 1u, voPCAP_Outbound = 2u };

VORN_EXTERN_C_BEGIN

/* Section header with the application name as shb_userappl. */
VORN_API int pcapng_shb_write(FILE *File, const char *AppName);
/* Interface description with if_name (NUL included) and if_tsresol. */
VORN_API int pcapng_idb_write(FILE *File, uint16_t LinkType, uint32_t SnapLen,
                              const char *IfName, uint8_t TsResol);
/* One packet of CapturedLen bytes with its epb_flags word; returns the
   result of the flush. */
VORN_API int pcapng_epb_write(FILE *File, uint32_t InterfaceId,
                              uint64_t Timestamp, uint32_t CapturedLen,
                              uint32_t OriginalLen, const uint8_t *Data,
                              uint32_t Flags);

VORN_EXTERN_C_END

#endif
