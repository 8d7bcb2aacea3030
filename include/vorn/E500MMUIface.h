/*===- E500MMUIface.h - TLB entries of an e500 core as records ----*- C -*-===*\
|*                                                                            *|
|* An e500 core publishes "E500MMUIface" (type "vorn::E500MMUIface"): board   *|
|* models read and load its TLB entries through it, a boot sequencer for one  *|
|* loads the boot translation before it starts the core. Indices are not      *|
|* checked. Loading an entry drops the core's translation caches.            *|
|*                                                                            *|
|* An entry as a record:                                                      *|
|*   VirtualPage  V | TS << 1 | (TID & 3) << 2 | EPN << 4                     *|
|*   PhysicalPage RPN | TSIZE << 20 | SX << 24 | SR << 25 | SW << 26 |       *|
|*                UX << 27 | UR << 28 | UW << 29                              *|
|*   Attributes   WIMGE (E bit 0 to W bit 4) | X0 << 5 | X1 << 6 | U0 << 7 |  *|
|*                U1 << 8 | U2 << 9 | U3 << 10 | IPROT << 11                  *|
|*                                                                            *|
|* The records cross plug-in borders: field and operation order are frozen.  *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_E500MMUIFACE_H
#define VORN_E500MMUIFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_E500TLBEntry {
  uint32_t VirtualPage;
  uint32_t PhysicalPage;
  uint16_t Attributes;
} vorn_E500TLBEntry;

typedef struct vorn_E500MMUIface {
  vorn_E500TLBEntry (*getTLB0Entry)(void *Obj, unsigned Set, unsigned Way);
  void (*setTLB0Entry)(void *Obj, unsigned Set, unsigned Way,
                       const vorn_E500TLBEntry *Entry);
  vorn_E500TLBEntry (*getTLB1Entry)(void *Obj, unsigned Index);
  void (*setTLB1Entry)(void *Obj, unsigned Index,
                       const vorn_E500TLBEntry *Entry);
} vorn_E500MMUIface;

#ifdef __cplusplus
}
#endif

#endif
