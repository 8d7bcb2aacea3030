//===- Rom.cpp - Class "Rom": storage that refuses ordinary writes --------===//
//
// ROM reads like RAM. A transaction write changes it only when it carries
// the debugger flag; any other write is refused with an error, and a write
// from a processor is then handed to the processor's invalid-access table
// so the processor can raise its access error. Write probes without the
// debugger flag get no host page, so no processor writes ROM through a
// pointer. Byte access (loaders) always writes.
//
//===----------------------------------------------------------------------===//

#include "MemoryStorage.h"
#include "MemorySpaceInternal.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"

#include <cstddef>
#include <cstdlib>

using namespace vorn;
using namespace vorn::memory;

namespace {

/// The debugger's access: the only transaction write that changes ROM.
constexpr uint32_t DebuggerAccess = 0x4000;
/// A probe that asks for write access.
constexpr uint32_t WriteProbe = 0x10000;

vorn_MemoryStore *asRom(void *obj) {
  return static_cast<vorn_MemoryStore *>(obj);
}

vorn_Object *createRom(const char *name, int32_t argc,
                       const vorn_CreateArg *args) {
  auto *rom =
      static_cast<vorn_MemoryStore *>(std::calloc(1, sizeof(vorn_MemoryStore)));
  if (!rom)
    return nullptr;
  // A size that does not convert refuses the object: nothing half made.
  if (!applySizeArgs(rom, name, argc, args,
                     "creating ROM with bad size arg")) {
    releaseStorage(rom);
    std::free(rom);
    return nullptr;
  }
  return &rom->Super;
}

void disposeRom(void *obj) {
  releaseStorage(asRom(obj));
  std::free(obj);
}

void romRead(void *obj, vorn_MemTransaction *mt) {
  storageRead(asRom(obj), mt);
}

void romWrite(void *obj, vorn_MemTransaction *mt) {
  vorn_MemoryStore *rom = asRom(obj);
  if (mt->Flags & DebuggerAccess) {
    // The same unit forms as every other write path, so that what a
    // debugger writes reads back unchanged.
    storageWrite(rom, mt);
  } else {
    vorn_logError(rom, "wrote to ROM @ 0x%.8x", unsigned(mt->Pa));
  }
  mt->Cycles = rom->ws;
  mt->Page = nullptr;
  if (vorn_Object *cpu = cpu::initiatingCpu(mt)) {
    vorn_logError(cpu, "my pc = 0x%.8x", unsigned(cpu::getPc(cpu)));
    const vorn_MemAccessIface *invalid = cpu::invalidAccessOf(cpu);
    if (invalid && invalid->write)
      invalid->write(cpu, mt);
  }
}

void romExchange(void *obj, vorn_MemTransaction *mt) {
  vorn_MemoryStore *rom = asRom(obj);
  vorn_logError(rom, "atomic exchange to ROM");
  mt->Cycles = rom->ws;
  mt->Page = nullptr;
}

void romProbe(void *obj, vorn_MemTransaction *mt) {
  if ((mt->Flags & (DebuggerAccess | WriteProbe)) == WriteProbe)
    return;
  mt->Page = storagePage(asRom(obj), mt->Offset);
}

const vorn_MemAccessCapabilities RomCaps = {0x00ff, 1, voMK_ROM,
                                            voME_BigEndian};
const vorn_MemAccessCapabilities *romGetCapabilities(void *) {
  return &RomCaps;
}

int romReadBytes(void *obj, void *dst, uint64_t address, uint32_t size,
                 int swap) {
  return storageReadBytes(asRom(obj), dst, address, size, swap);
}
int romWriteBytes(void *obj, uint64_t address, uint32_t size, const void *src,
                  int swap) {
  return storageWriteBytes(asRom(obj), address, size, src, swap);
}

void romSerialise(void *obj, const char *path, void *extra) {
  serialiseStorage(asRom(obj), path, extra, "could not write rom dump");
}
void romDeserialise(void *obj, const char *path, void *extra) {
  deserialiseStorage(asRom(obj), path, extra);
}

void romSizeWr(void *obj, vorn_Propval value, int) {
  writeSize(asRom(obj), value);
}

// Fetch and read are one operation: a block fetch is served as a block
// read.
vorn_MemAccessIface RomAccessIface = {romRead,     romRead,
                                      romWrite,    romExchange,
                                      nullptr,     romGetCapabilities,
                                      romProbe};
vorn_MemoryIface RomMemoryIface = {romReadBytes, romWriteBytes};
vorn_ObjectIface RomObjectIface = {romSerialise, romDeserialise, nullptr,
                                   nullptr, nullptr};
MemVTable RomVTable = {&RomAccessIface, &RomMemoryIface, nullptr};

} // namespace

void InitROM() {
  vorn_Class *cls = vorn_registerClass("Rom", createRom, disposeRom);
  if (!cls)
    return;
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &RomAccessIface,
                    0, "");
  vorn_addInterface(cls, "MemoryIface", "MemoryIface", &RomMemoryIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &RomObjectIface, 0, "");
  vorn_addProperty(cls, "size", VORN_OFFSETOF(vorn_MemoryStore, size),
                   voTY_U64, 1, romSizeWr, nullptr, "");
  vorn_addProperty(cls, "ws", VORN_OFFSETOF(vorn_MemoryStore, ws), voTY_U16, 1,
                   nullptr, nullptr, "");
  vorn_qualifyAsMemory(cls);
  vorn_setSnapshotCheck(cls, checkStorage);
  vorn_setVTable(cls, &RomVTable);
  void *create = vorn_classGetCmd(cls, "new");
  if (!create)
    create = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(create, "size", voCOK_Int, 0, "size in bytes");
}
