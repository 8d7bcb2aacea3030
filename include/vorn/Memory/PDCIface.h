//===- PDCIface.h - The pre-decode cache interface of memory spaces -*- C++ -*-===//
//
// Processors keep their pre-decoded instructions in arrays that belong to
// the pages of a memory space and reach them, and mark pseudo-operations in
// them, only through this interface ("PDCIface", also the third member of
// the memory space's class VTable). Every slot takes the memory space, the
// processor's number in it (its CPUId) and a physical address. The slot
// order crosses plug-in borders.
//
// Each processor registers its own interpreter handler numbers for the
// pseudo-operations, so processor models of different kinds can share one
// memory space. A handler value of 0 is what an entry that was never
// written holds, so it is accepted only for the unknown operation.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_PDCIFACE_H
#define VORN_MEMORY_PDCIFACE_H

#include "vorn/MemAccess.h"
#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct vorn_PDCIface {
  void *(*getPDCForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void *(*allocPDCForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*disposePDCForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*writePDCForCpu)(void *Ms, int Cpu, uint64_t Pa, const void *Entry);
  void (*clearPDCForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*setPseudoOpHandlerForCpu)(void *Ms, int Cpu, uint32_t Code,
                                   uintptr_t Handler);
  void (*installTrampolineForCpu)(void *Ms, int Cpu, uint64_t Pa,
                                  void (*Fn)(void *));
  void (*installProfileForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*removeProfileForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*installIdleForCpu)(void *Ms, int Cpu, uint64_t Pa, uint32_t Param);
  void (*removeIdleForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*setBTForCpu)(void *Ms, int Cpu, uint64_t Pa, void *Code);
  void *(*allocPDCChainForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*releasePDCChainForCpu)(void *Ms, int Cpu, uint64_t Pa);
  uint64_t (*irToPAForCpu)(void *Ms, int Cpu, uint64_t EntryAddress);
  void (*installSkipForCpu)(void *Ms, int Cpu, uint64_t Pa, uint32_t Param);
  void (*removeSkipForCpu)(void *Ms, int Cpu, uint64_t Pa);
  void (*installCallForCpu)(void *Ms, int Cpu, uint64_t Pa, uint32_t Param);
  void (*removeCallForCpu)(void *Ms, int Cpu, uint64_t Pa);
};

typedef struct vorn_PDCIfaceRef {
  vorn_Object *Obj;
  vorn_PDCIface *Iface;
} vorn_PDCIfaceRef;

#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(sizeof(vorn_PDCIface) == 19 * sizeof(void *),
                   "vorn_PDCIface layout");
#endif

#ifdef __cplusplus
}
#endif

#endif
