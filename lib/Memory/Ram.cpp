//===- Ram.cpp - Class "Ram": read-write storage --------------------------===//
//
// RAM serves single-unit and block reads, writes and single-unit exchanges
// from its storage, and hands out the host page of every access so that
// processors can reach it directly. A cold reset zeroes the contents in
// place: the storage stays where processors may still point.
//
//===----------------------------------------------------------------------===//

#include "MemoryStorage.h"
#include "MemorySpaceInternal.h"

#include "vorn/Commands.h"
#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"

#include <cstddef>
#include <cstdlib>

using namespace vorn;
using namespace vorn::memory;

namespace {

vorn_MemoryStore *asRam(void *obj) {
  return static_cast<vorn_MemoryStore *>(obj);
}

vorn_Object *createRam(const char *name, int32_t argc,
                       const vorn_CreateArg *args) {
  auto *ram =
      static_cast<vorn_MemoryStore *>(std::calloc(1, sizeof(vorn_MemoryStore)));
  if (!ram)
    return nullptr;
  // A size that does not convert refuses the object: nothing half made.
  if (!applySizeArgs(ram, name, argc, args,
                     "creating RAM with bad size arg")) {
    releaseStorage(ram);
    std::free(ram);
    return nullptr;
  }
  return &ram->Super;
}

void disposeRam(void *obj) {
  releaseStorage(asRam(obj));
  std::free(obj);
}

void ramFetch(void *obj, vorn_MemTransaction *mt) {
  storageRead(asRam(obj), mt);
}
void ramRead(void *obj, vorn_MemTransaction *mt) {
  storageRead(asRam(obj), mt);
}
void ramWrite(void *obj, vorn_MemTransaction *mt) {
  storageWrite(asRam(obj), mt);
}
void ramExchange(void *obj, vorn_MemTransaction *mt) {
  storageExchange(asRam(obj), mt);
}
void ramProbe(void *obj, vorn_MemTransaction *mt) {
  mt->Page = storagePage(asRam(obj), mt->Offset);
}

const vorn_MemAccessCapabilities RamCaps = {0xffff, 1, voMK_RAM,
                                            voME_BigEndian};
const vorn_MemAccessCapabilities *ramGetCapabilities(void *) {
  return &RamCaps;
}

int ramReadBytes(void *obj, void *dst, uint64_t address, uint32_t size,
                 int swap) {
  return storageReadBytes(asRam(obj), dst, address, size, swap);
}
int ramWriteBytes(void *obj, uint64_t address, uint32_t size, const void *src,
                  int swap) {
  return storageWriteBytes(asRam(obj), address, size, src, swap);
}

void ramSerialise(void *obj, const char *path, void *extra) {
  serialiseStorage(asRam(obj), path, extra, "could not write ram dump");
}
void ramDeserialise(void *obj, const char *path, void *extra) {
  deserialiseStorage(asRam(obj), path, extra);
}

void ramReset(void *obj, int kind) {
  vorn_MemoryStore *ram = asRam(obj);
  if (kind == 0 && ram->size != 0)
    clearStorage(ram);
}

void ramSizeWr(void *obj, vorn_Propval value, int) {
  writeSize(asRam(obj), value);
}

vorn_MemAccessIface RamAccessIface = {ramFetch, ramRead,
                                      ramWrite, ramExchange,
                                      nullptr,  ramGetCapabilities,
                                      ramProbe};
vorn_MemoryIface RamMemoryIface = {ramReadBytes, ramWriteBytes};
vorn_ObjectIface RamObjectIface = {ramSerialise, ramDeserialise, nullptr,
                                   nullptr, nullptr};
vorn_DeviceIface RamDeviceIface = {ramReset, nullptr};
vorn_ResetIface RamResetIface = {ramReset};
MemVTable RamVTable = {&RamAccessIface, &RamMemoryIface, nullptr};

} // namespace

void InitRAM() {
  vorn_Class *cls = vorn_registerClass("Ram", createRam, disposeRam);
  if (!cls)
    return;
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &RamAccessIface,
                    0, "");
  vorn_addInterface(cls, "MemoryIface", "MemoryIface", &RamMemoryIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &RamObjectIface, 0, "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &RamDeviceIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &RamResetIface, 0, "");
  vorn_addProperty(cls, "size", VORN_OFFSETOF(vorn_MemoryStore, size),
                   voTY_U64, 1, ramSizeWr, nullptr, "");
  vorn_addProperty(cls, "ws", VORN_OFFSETOF(vorn_MemoryStore, ws), voTY_U16, 1,
                   nullptr, nullptr, "");
  vorn_qualifyAsMemory(cls);
  vorn_setSnapshotCheck(cls, checkStorage);
  vorn_setVTable(cls, &RamVTable);
  void *create = vorn_classGetCmd(cls, "new");
  if (!create)
    create = vorn_classGetCmd(cls->Super.Class, "new");
  vorn_classCmdAddParam(create, "size", voCOK_Int, 0, "size in bytes");
}
