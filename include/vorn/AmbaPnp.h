/*===- AmbaPnp.h - AMBA plug-and-play records of GRLIB devices ----*- C -*-===*\
|*                                                                            *|
|* Every GRLIB device carries its plug-and-play words right after its        *|
|* vorn_Object header: two in the APB form (identification word, bank        *|
|* address register), eight in the AHB form (identification word, three     *|
|* user words, four bank address registers). The plug-and-play controllers   *|
|* read them through "ApbIface" or "AhbIface" (also "MasterAhbIface" and     *|
|* "SlaveAhbIface" on a device that sits on two buses) at every access, so   *|
|* the result points into the live record.                                   *|
|*                                                                            *|
|* Identification word: vendor 31:24, device 23:12, version 9:5, irq 4:0.   *|
|* Bank address register: address 31:20, prefetchable 17, cacheable 16,     *|
|* mask 15:4, type 3:0 (1 APB I/O, 2 AHB memory, 3 AHB I/O).                *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_AMBAPNP_H
#define VORN_AMBAPNP_H

#include "vorn/Object.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorn_ApbPnp {
  uint32_t Config;
  uint32_t Bar;
} vorn_ApbPnp;

typedef struct vorn_AhbPnp {
  uint32_t Ident;
  uint32_t User[3];
  uint32_t Bar[4];
} vorn_AhbPnp;

typedef struct vorn_ApbIface {
  vorn_ApbPnp *(*getApbPnp)(void *Obj);
} vorn_ApbIface;

typedef struct vorn_AhbIface {
  vorn_AhbPnp *(*getAhbPnp)(void *Obj);
} vorn_AhbIface;

typedef struct vorn_ApbIfaceRef {
  vorn_Object *Obj;
  vorn_ApbIface *Iface;
} vorn_ApbIfaceRef;

typedef struct vorn_AhbIfaceRef {
  vorn_Object *Obj;
  vorn_AhbIface *Iface;
} vorn_AhbIfaceRef;

/* The fields of an identification word. */
#define VORN_AMBA_PNP_IDENT(Vendor, Device, Version, Irq)                      \
  ((((uint32_t)(Vendor)&0xFFu) << 24) | (((uint32_t)(Device)&0xFFFu) << 12) | \
   (((uint32_t)(Version)&0x1Fu) << 5) | ((uint32_t)(Irq)&0x1Fu))

enum {
  voAMBA_BarApbIo = 1,
  voAMBA_BarAhbMem = 2,
  voAMBA_BarAhbIo = 3
};

#ifdef __cplusplus
}
#endif

#endif
