//===- FakeHostDisassembler.cpp - A stand-in for the host disassembler ----===//
//
// Registers "HostDisassembler" with a "HostDisassembleIface" whose listing
// names the byte count, the first byte and the flags. Each object made
// is counted in VORN_TEST_HOSTDISASSEMBLER_OBJECTS.
//
//===----------------------------------------------------------------------===//

#include "vorn/HostDisassembleIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char *listing(void *, const uint8_t *code, uint64_t size,
                    uint64_t flags) {
  static char text[128];
  std::snprintf(text, sizeof text, "%" PRIu64 " bytes from %02x with flags %" PRIu64,
                size, size ? code[0] : 0, flags);
  return text;
}

vorn_HostDisassembleIface ops = {listing};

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
