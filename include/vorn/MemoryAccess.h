/*===- MemoryAccess.h - Plain functions to reach simulated memory -*- C -*-===*\
|*                                                                            *|
|* Commands, loaders, the debugger and models reach memory and a processor's *|
|* assembler through these functions without knowing the classes behind     *|
|* them. Memory objects are called through their class's MemVTable record,  *|
|* other objects through their interfaces by name.                           *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_MEMORYACCESS_H
#define VORN_MEMORYACCESS_H

#include "vorn/Compiler.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* Byte blocks: the MemoryIface slot's result, or -1 ("could not find
 * interface memif") when the object has no byte access. */
VORN_API int vorn_memoryRead(void *Obj, void *Dst, uint64_t Addr,
                             uint32_t Size, int Swap);
VORN_API int vorn_memoryWrite(void *Obj, uint64_t Addr, const void *Src,
                              uint32_t Size, int Swap);

/* Count units of 1 << UnitSize bytes in one large transaction; Count, or -1
 * when the access failed or Ms is not a memory object. */
VORN_API int vorn_memoryReadData(void *Ms, uint64_t Addr, void *Buf,
                                 unsigned UnitSize, uint32_t Count,
                                 unsigned Flags);
VORN_API int vorn_memoryWriteData(void *Ms, uint64_t Addr, const void *Buf,
                                  unsigned UnitSize, uint32_t Count,
                                  unsigned Flags);

/* The caller's transaction through the fast interface; the failure bit (0 or
 * 1), 1 when Ms is not a memory object. */
VORN_API int vorn_memoryFetchTransaction(void *Ms, vorn_MemTransaction *Mt);
VORN_API int vorn_memoryReadTransaction(void *Ms, vorn_MemTransaction *Mt);
VORN_API int vorn_memoryWriteTransaction(void *Ms, vorn_MemTransaction *Mt);
VORN_API int vorn_memoryExchangeTransaction(void *Ms,
                                            vorn_MemTransaction *Mt);

/* Single physical accesses; the failure bit, -1 for a non-memory object. */
VORN_API int vorn_memoryReadPhys16(void *Ms, uint64_t Addr, uint16_t *Out);
VORN_API int vorn_memoryReadPhys16Little(void *Ms, uint64_t Addr,
                                         uint16_t *Out);
VORN_API int vorn_memoryReadPhys32(void *Ms, uint64_t Addr, uint32_t *Out);
VORN_API int vorn_memoryReadPhys32Little(void *Ms, uint64_t Addr,
                                         uint32_t *Out);
VORN_API int vorn_memoryWritePhys16(void *Ms, uint64_t Addr, uint16_t Value);
VORN_API int vorn_memoryWritePhys32(void *Ms, uint64_t Addr, uint32_t Value);
VORN_API int vorn_memoryWritePhys32Little(void *Ms, uint64_t Addr,
                                          uint32_t Value);

/* Mapping through "MemorySpaceIface"; -1 with a configuration error on bad
 * arguments. */
VORN_API int vorn_memoryMap(void *Ms, uint64_t Addr, uint64_t Len,
                            vorn_Object *Obj, uint32_t Flags);
VORN_API int vorn_memoryMapNamedIface(void *Ms, uint64_t Addr, uint64_t Len,
                                      vorn_Object *Obj, const char *IfaceName,
                                      uint32_t Flags);
VORN_API int vorn_memoryMapNamedIface2(void *Ms, uint64_t Addr, uint64_t Len,
                                       vorn_Object *Obj,
                                       const char *IfaceName, unsigned Idx,
                                       uint32_t Flags);
VORN_API void vorn_memorySetAttr(void *Ms, uint64_t Addr, uint64_t Len,
                                 vorn_MemoryAttr Attr);
VORN_API void vorn_memoryClearAttr(void *Ms, uint64_t Addr, uint64_t Len,
                                   vorn_MemoryAttr Attr);
VORN_API uint8_t vorn_memoryGetAttrs(void *Ms, uint64_t Addr);

/* Pre-decoded code. */
VORN_API uint64_t vorn_irToPhysForCpu(void *Ms, unsigned Cpu, uintptr_t Ir);
VORN_API uint64_t vorn_irToPhys(void *Ms, uintptr_t Ir);
VORN_API int vorn_memoryInstallTrampoline(void *Ms, uint64_t Addr,
                                          void (*Fn)(void *));

/* Sub-words of big-endian registers: Size 0 byte, 1 half-word, 2 word;
 * Offset the byte offset within the register. */
VORN_API uint32_t vorn_normaliseRead32(uint32_t Word, int Size, int Offset);
VORN_API uint32_t vorn_normaliseWrite32(uint32_t Old, uint32_t Value,
                                        int Size, int Offset);
VORN_API uint16_t vorn_normaliseRead16(uint16_t Half, int Size, int Offset);
VORN_API uint16_t vorn_normaliseWrite16(uint16_t Old, uint16_t Value,
                                        int Size, int Offset);

/* Assembler and disassembler, instruction set 0. The Auto forms return
 * per-thread text valid until the next such call on the thread. */
VORN_API uint32_t vorn_assemble(void *Cpu, const char *Text);
VORN_API char *vorn_disassemble(void *Cpu, uint32_t Instr);
VORN_API const char *vorn_disassembleAuto(void *Cpu, uint32_t Instr);
VORN_API void vorn_assembleToMemory(void *Cpu, const char *Text,
                                    uint64_t Addr);
VORN_API char *vorn_disassembleMemory(void *Cpu, uint64_t Addr);
VORN_API const char *vorn_disassembleMemoryAuto(void *Cpu, uint64_t Addr);

VORN_EXTERN_C_END

#endif
