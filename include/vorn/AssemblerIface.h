/*===- AssemblerIface.h - Instruction text to bytes and back ------*- C -*-===*\
|*                                                                            *|
|* A processor that can assemble and disassemble publishes an                *|
|* "AssemblerIface". Instruction sets are numbered from 0; the assembler and *|
|* disassembler routines of the runtime use set 0. Texts a slot returns stay *|
|* with the processor.                                                       *|
|*                                                                            *|
|* Plug-ins are compiled against the slot order: it must not change.         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_ASSEMBLERIFACE_H
#define VORN_ASSEMBLERIFACE_H

#include "vorn/Compiler.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* 8 slots; the first argument is the processor. */
typedef struct vorn_AssemblerIface {
  int (*assembleInstruction)(void *Obj, int Isa, const char *Text,
                             uint64_t BufferSize, uint8_t *Out);
  const char *(*disassembleInstruction)(void *Obj, int Isa, uint64_t Length,
                                        const uint8_t *Bytes);
  void (*reserved)(void);
  int (*readInstruction)(void *Obj, int Isa, unsigned Flags, uint64_t Addr,
                         uint64_t Limit, uint64_t *Length, uint8_t *Buf);
  int (*getNumberofInstructionSets)(void *Obj);
  uint64_t (*getMaxInstructionSize)(void *Obj, int Isa);
  const char *(*getInstructionSetName)(void *Obj, int Isa);
  int (*getInstructionSetIndex)(void *Obj, const char *Name);
} vorn_AssemblerIface;

#ifdef __cplusplus
static_assert(sizeof(vorn_AssemblerIface) == 8 * sizeof(void *),
              "vorn_AssemblerIface has 8 slots");
#endif

VORN_EXTERN_C_END

#endif
