//===- PlaceholderDevice.cpp - Class "PlaceholderDevice" ------------------===//
//
// Stands in for an address range whose device is not modelled: every
// access is logged in the target category, reads come back as zero and
// writes change nothing.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"

#include <cstdlib>

namespace {

vorn_Object *createDummy(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}

void disposeDummy(void *obj) { std::free(obj); }

void dummyFetch(void *obj, vorn_MemTransaction *mt) {
  vorn_logTargetInfo(obj, "fetch va=%lx pa=%.lx offset=%lx size=%u",
                     (unsigned long)mt->Va, (unsigned long)mt->Pa,
                     (unsigned long)mt->Offset, unsigned(mt->Size));
  mt->Value = 0;
}

void dummyRead(void *obj, vorn_MemTransaction *mt) {
  vorn_logTargetInfo(obj, "read va=%lx pa=%.lx offset=%lx size=%u",
                     (unsigned long)mt->Va, (unsigned long)mt->Pa,
                     (unsigned long)mt->Offset, unsigned(mt->Size));
  mt->Value = 0;
}

void dummyWrite(void *obj, vorn_MemTransaction *mt) {
  vorn_logTargetInfo(obj, "write va=%lx pa=%.lx offset=%lx value=%lx size=%u",
                     (unsigned long)mt->Va, (unsigned long)mt->Pa,
                     (unsigned long)mt->Offset, (unsigned long)mt->Value,
                     unsigned(mt->Size));
}

void dummyExchange(void *obj, vorn_MemTransaction *mt) {
  vorn_logTargetInfo(obj,
                     "exchange va=%lx pa=%.lx offset=%lx value=%lx size=%u",
                     (unsigned long)mt->Va, (unsigned long)mt->Pa,
                     (unsigned long)mt->Offset, (unsigned long)mt->Value,
                     unsigned(mt->Size));
  mt->Value = 0;
}

vorn_MemAccessIface DummyAccessIface = {dummyFetch, dummyRead, dummyWrite,
                                        dummyExchange, nullptr, nullptr,
                                        nullptr};

} // namespace

void InitDummy() {
  vorn_Class *cls =
      vorn_registerClass("PlaceholderDevice", createDummy, disposeDummy);
  if (!cls)
    return;
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &DummyAccessIface,
                    0, "");
}
