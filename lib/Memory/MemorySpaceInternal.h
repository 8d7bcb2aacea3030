//===- MemorySpaceInternal.h - Operations of the memory space ---*- C++ -*-===//
//
// The functions behind the interface tables of class "MemorySpace", shared
// by the files of the memory plug-in. Other plug-ins reach them only
// through those tables.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MEMORY_MEMORYSPACEINTERNAL_H
#define VORN_LIB_MEMORY_MEMORYSPACEINTERNAL_H

#include "vorn/MemAccess.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/Memory/PDCIface.h"

#include <cstdint>

// Mapping and decoding (MemorySpaceMapping.cpp).
int vorn_mapExplicitMemoryIface(void *ms, uint64_t address, uint64_t length,
                                vorn_Object *obj, vorn_MemAccessIface *iface,
                                uint32_t flags);
int vorn_mapNamedMemoryIface(void *ms, uint64_t address, uint64_t length,
                             vorn_Object *obj, const char *ifaceName,
                             uint32_t flags);
int vorn_mapMemorySpaceFlags(void *ms, uint64_t address, uint64_t length,
                             vorn_Object *obj, uint32_t flags);
int vorn_mapMemorySpace(void *ms, uint64_t address, uint64_t length,
                        vorn_Object *obj);
int vorn_unmapRange(void *ms, uint64_t address, uint64_t length);
void vorn_setMemAttr(void *ms, uint64_t address, uint64_t length,
                     vorn_MemoryAttr attr);
void vorn_clearMemAttr(void *ms, uint64_t address, uint64_t length,
                       vorn_MemoryAttr attr);
uint8_t vorn_getMemAttrs(void *ms, uint64_t address);
void vorn_getMemoryMapEntries(void *ms, uint32_t *count,
                              vorn_MemSpaceMapEntry **entries);
void vorn_memspaceReset(void *ms, int resetKind);

// Access paths (MemorySpaceAccess.cpp).
void memspaceFetch(void *ms, vorn_MemTransaction *mt);
void memspaceRead(void *ms, vorn_MemTransaction *mt);
void memspaceWrite(void *ms, vorn_MemTransaction *mt);
void memspaceExchange(void *ms, vorn_MemTransaction *mt);
void memspaceProbe(void *ms, vorn_MemTransaction *mt);
void memspaceFetchFast(void *ms, vorn_MemTransaction *mt);
void memspaceReadFast(void *ms, vorn_MemTransaction *mt);
void memspaceWriteFast(void *ms, vorn_MemTransaction *mt);
void memspaceExchangeFast(void *ms, vorn_MemTransaction *mt);
const vorn_MemAccessCapabilities *memspaceGetCaps(void *ms);
int memspaceReadBytes(void *ms, void *dst, uint64_t address, uint32_t size,
                      int swap);
int memspaceWriteBytes(void *ms, uint64_t address, uint32_t size,
                       const void *src, int swap);
uint64_t vorn_memspaceGetStat(void *ms, vorn_MemoryStat stat);
int vorn_memspaceReadPhys32(void *ms, uint64_t pa, uint32_t *value);
int vorn_memspaceWritePhys32(void *ms, uint64_t pa, uint32_t value);

namespace vorn {
namespace memory {

/// The memory space behind an object or interface pointer.
inline vorn_MemSpace *asSpace(void *ms) {
  return static_cast<vorn_MemSpace *>(ms);
}

/// The table of the words of a partly mapped page that nothing maps.
extern vorn_MemAccessIface AbsentAccessIface;
extern vorn_MemAccessIface MemSpaceAccessIface;
extern vorn_MemAccessIface MemSpaceFastAccessIface;
extern vorn_MemoryIface MemSpaceMemoryIface;
extern vorn_PDCIface MemSpacePDCIface;

/// Drops every processor's pre-decoded state on the pages that the
/// pre-decode index of the space lists, and empties the index. The
/// processors of the space first drop their translations, so that each
/// binds again from its pc and npc.
void dropPredecodedState(vorn_MemSpace *ms);

/// The MakeLazyTable and MakePage of every space (MemorySpaceMapping.cpp).
PageTable *makeLazyTable(vorn_MemSpace *ms, unsigned index);
Page *makePage(PageTable *table, unsigned index);

/// Unmaps [address, address + length) from the pages, below 2^36, and
/// leaves the list of mappings alone.
void unmapPages(vorn_MemSpace *ms, uint64_t address, uint64_t length);

/// Withdraws the quantum-end drop of pages that other threads' processors
/// still have to lose; for a space being disposed.
void forgetDeferredDrops(vorn_MemSpace *ms);

/// Unmaps \p obj from \p ms, and drops it from the reset list, when it is
/// disposed (MappedObjectRelease.cpp).
void watchMappedObject(vorn_MemSpace *ms, vorn_Object *obj);
/// Withdraws what watchMappedObject set up; for a space being disposed.
void forgetMappedObjects(vorn_MemSpace *ms);
/// Clears the references of the space's processors to it; for a space
/// being disposed.
void releaseProcessors(vorn_MemSpace *ms);

/// Largest "dump" length.
constexpr uint64_t MaxDumpLength = uint64_t(64) << 20;

} // namespace memory
} // namespace vorn

// Snapshot and printed form (MemorySpaceSnapshot.cpp, MemorySpacePrint.cpp).
void memspaceSerialise(void *ms, const char *path, void *extra);
void memspaceDeserialise(void *ms, const char *path, void *extra);
/// The check of a saved memory map before a restore.
void memspaceCheck(const char *objName, const char *path, void *properties,
                   void *extra);
void memspacePrint(void *ms);

// Class registration (MemorySpaceClass.cpp and the files of the models).
void InitMemorySpace();
void InitMemorySpaceCommands(vorn_Class *cls);
void InitROM();
void InitRAM();
void InitDummy();
void InitBreakManager();
void InitGenericCache();
void InitTracer();

#endif
