//===- FakeHostDisassembler.cpp - A stand-in for the host disassembler ----===//
//
// Registers "HostDisassembler" with a "HostDisassembleIface" whose listing
// names the byte count, the first byte and the address. Each object made
// is counted in VORN_TEST_HOSTDISASSEMBLER_OBJECTS.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct HostDisassembleOps {
  const char *(*disassemble)(vorn_Object *obj, const uint8_t *code,
                             size_t size, uint64_t address);
};

const char *listing(vorn_Object *, const uint8_t *code, size_t size,
                    uint64_t address) {
  static char text[128];
  std::snprintf(text, sizeof text, "%zu bytes from %02x at %" PRIx64, size,
                size ? code[0] : 0, address);
  return text;
}

HostDisassembleOps ops = {listing};

vorn_Object *createObject(const char *, int32_t, const vorn_CreateArg *) {
  const char *count = std::getenv("VORN_TEST_HOSTDISASSEMBLER_OBJECTS");
  int made = count ? std::atoi(count) : 0;
  ::setenv("VORN_TEST_HOSTDISASSEMBLER_OBJECTS",
           std::to_string(made + 1).c_str(), 1);
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}

void disposeObject(void *obj) { std::free(obj); }

} // namespace

void vorn_pluginInit(void) {
  if (vorn_Class *cls =
          vorn_registerClass("HostDisassembler", createObject, disposeObject))
    vorn_addInterface(cls, "HostDisassembleIface", "HostDisassembleIface",
                      &ops, 0, "host code listings");
}
