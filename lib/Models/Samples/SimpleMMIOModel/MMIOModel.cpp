//===- MMIOModel.cpp - One memory-mapped register -------------------------===//
//
// Register A sits at the first byte of the mapping and is reached both as
// the property "regA" and by memory transactions; any other offset is an
// error that still costs the access its cycle and reads as 0, not as
// whatever the initiator's record held.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace samples {
namespace {

struct MMIOModel {
  vorn_Object Super;
  uint32_t regA;
};

MMIOModel *self(void *obj) { return static_cast<MMIOModel *>(obj); }

void writeRegA(void *obj, vorn_Propval val, int) {
  vorn_logInfo(obj, "writing register a");
  self(obj)->regA = val.u32;
}

vorn_Propval readRegA(void *obj, int) {
  vorn_logInfo(obj, "reading register a");
  vorn_Propval val = {};
  val.Typ = voTY_U32;
  val.u32 = self(obj)->regA;
  return val;
}

void memRead(void *obj, vorn_MemTransaction *mt) {
  mt->Cycles = 1;
  if (mt->Offset != 0) {
    vorn_logError(obj, "read from non-existing register");
    mt->Value = 0;
    return;
  }
  vorn_logInfo(obj, "reading register a");
  mt->Value = self(obj)->regA;
}

void memWrite(void *obj, vorn_MemTransaction *mt) {
  mt->Cycles = 1;
  if (mt->Offset != 0) {
    vorn_logError(obj, "write to non-existing register");
    return;
  }
  vorn_logInfo(obj, "writing register a");
  self(obj)->regA = static_cast<uint32_t>(mt->Value);
}

const vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                         nullptr, nullptr, nullptr};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  MMIOModel *model =
      static_cast<MMIOModel *>(std::calloc(1, sizeof(MMIOModel)));
  return model ? &model->Super : nullptr;
}

void destroy(void *obj) { std::free(obj); }

} // namespace
} // namespace samples
} // namespace vorn

using namespace vorn::samples;

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("MMIOModel", create, destroy);
  if (!cls)
    return;
  vorn_addProperty(cls, "regA", VORN_OFFSETOF(MMIOModel, regA), voTY_U32, 1,
                   writeRegA, readRegA, "Register A triggers foo");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface",
                    const_cast<vorn_MemAccessIface *>(&AccessIface), 1,
                    "My Interface is used for MMIO transactions");
}
