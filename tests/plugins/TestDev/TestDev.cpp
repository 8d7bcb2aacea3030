//===- TestDev.cpp - A plug-in for the loader's tests ---------------------===//
//
// Registers the class "TestDev" (refused quietly when it exists, as it does
// when a second copy of this library is loaded), whose reference "irq" is a
// port paired with its own interface "IrqIface", and counts its
// initialisations in the environment variable VORN_TEST_TESTDEV_INITS,
// which every copy of the library loaded into the process shares, so that a
// test sees how often vorn_pluginInit ran whichever file it came from. When
// VORN_TEST_TESTDEV_LOAD names a plug-in, the initialisation loads it, as a
// machine plug-in loads the plug-ins it needs.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

struct TestDev {
  vorn_Object Super;
  vorn_IfaceRef Irq;
};

struct IrqOps {
  void (*raise)(void *obj, int line);
};

void raiseIrq(void *, int) {}
IrqOps IrqIface = {raiseIrq};

vorn_Object *createTestDev(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(TestDev)));
}

void disposeTestDev(void *obj) { std::free(obj); }

} // namespace

void vorn_pluginInit(void) {
  if (vorn_Class *cls =
          vorn_registerClass("TestDev", createTestDev, disposeTestDev)) {
    vorn_addInterface(cls, "IrqIface", "IrqIface", &IrqIface, 0,
                      "interrupt input");
    vorn_addInterfaceReference(cls, "irq", VORN_OFFSETOF(TestDev, Irq),
                               "IrqIface", 1, 0, nullptr, nullptr,
                               "interrupt output");
    vorn_addPort(cls, "irq", "IrqIface", "interrupt port");
  }

  const char *count = std::getenv("VORN_TEST_TESTDEV_INITS");
  int inits = count ? std::atoi(count) : 0;
  ::setenv("VORN_TEST_TESTDEV_INITS", std::to_string(inits + 1).c_str(), 1);

  if (const char *next = std::getenv("VORN_TEST_TESTDEV_LOAD")) {
    std::string name = next;
    int result = vorn_loadPlugin(name.c_str());
    ::setenv("VORN_TEST_TESTDEV_LOAD_RESULT", std::to_string(result).c_str(),
             1);
  }
}
