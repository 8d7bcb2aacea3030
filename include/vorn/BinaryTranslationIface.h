/*===- BinaryTranslationIface.h - Control of a translator ---------*- C -*-===*\
|*                                                                            *|
|* A processor whose hot code may be turned into host code publishes this     *|
|* record as "BinaryTranslationIface" and in the Translation member of its    *|
|* class virtual table. The first operations switch translation and its       *|
|* threshold; the others reach the translation run time and may be null on    *|
|* a model that keeps only the switch.                                        *|
|*                                                                            *|
|* The record crosses plug-in borders: the operation order is frozen.         *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_BINARYTRANSLATIONIFACE_H
#define VORN_BINARYTRANSLATIONIFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The counters of the translation run time. */
typedef enum vorn_BTStatID {
  voBTS_TranslatedInstructions = 0,
  voBTS_ExecutedInstructions = 1,
  voBTS_TranslatedBlocks = 2,
  voBTS_ExecutedBlocks = 3,
  voBTS_CodeSize = 4
} vorn_BTStatID;

/* Addresses are physical unless named Va. */
typedef struct vorn_BinaryTranslationControlIface {
  void (*enableBinaryTranslator)(void *Obj);
  void (*disableBinaryTranslator)(void *Obj);
  void (*setThreshold)(void *Obj, unsigned Count);
  int (*translateInstructions)(void *Obj, uint64_t Va, uint64_t Pa,
                               unsigned Count);
  int (*translateBlock)(void *Obj, uint64_t Va, uint64_t Pa);
  int (*translateFunc)(void *Obj, uint64_t Va, uint64_t Pa);
  int (*chainBlocks)(void *Obj, uint64_t Source, uint64_t Target, int Arm);
  const char *(*disassembleBlock)(void *Obj, uint64_t Pa);
  int (*clearBlock)(void *Obj, uint64_t Pa);
  int (*clearBlocksOnPage)(void *Obj, uint64_t Pa);
  void (*enableStatistics)(void *Obj, vorn_BTStatID Stat);
  void (*disableStatistics)(void *Obj, vorn_BTStatID Stat);
  uint64_t (*getStatistics)(void *Obj, vorn_BTStatID Stat);
  void (*clearStatistics)(void *Obj, vorn_BTStatID Stat);
} vorn_BinaryTranslationControlIface;

#ifdef __cplusplus
static_assert(sizeof(vorn_BinaryTranslationControlIface) == 14 * sizeof(void *),
              "vorn_BinaryTranslationControlIface has 14 slots");
#endif

#ifdef __cplusplus
}
#endif

#endif
