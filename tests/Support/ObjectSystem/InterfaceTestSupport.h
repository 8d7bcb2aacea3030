//===- InterfaceTestSupport.h - Classes for interface tests -----*- C++ -*-===//
//
// The interface and connection tests need classes with every kind of
// reference property and with ports. "TestDev" mirrors the loader's test
// plug-in: an interrupt port "irq" paired with its input "irqIn", an
// interface array "lines", a plain reference "out", a fixed array "bus",
// a growable array "clients", vectors "refs" (of references) and "words"
// (of numbers), a reference "watched" served by a writer and a reader, and
// a number "counter". "HubDev" has a port whose property is a growable
// array, so that any number of devices can connect to it.
//
// Every test starts and ends with an empty object system and collects the
// log messages it causes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_INTERFACETESTSUPPORT_H
#define VORN_TESTS_SUPPORT_INTERFACETESTSUPPORT_H

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Vector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace test {

struct IrqOps {
  void (*raise)(void *obj, int line);
};
struct BusOps {
  uint32_t (*read)(void *obj, uint64_t address);
};

inline IrqOps IrqIn = {nullptr};
inline IrqOps Lines[2] = {{nullptr}, {nullptr}};
inline BusOps BusIn = {nullptr};
inline IrqOps HubIn = {nullptr};

struct TestDev {
  vorn_Object Header;
  vorn_IfaceRef Irq;
  vorn_IfaceRef Out;
  vorn_IfaceRef Bus[3];
  vorn_IfaceRefArray Clients;
  vorn_Vector Refs;
  vorn_Vector Words;
  vorn_IfaceRef Watched;
  int WatchedWrites;
  uint32_t Counter;
};

struct HubDev {
  vorn_Object Header;
  vorn_IfaceRefArray Callers;
};

inline vorn_Object *createTestDev(const char *, int32_t,
                                  const vorn_CreateArg *) {
  TestDev *dev = static_cast<TestDev *>(std::calloc(1, sizeof(TestDev)));
  dev->Clients = vorn_ifaceRefArrayAlloc(0);
  dev->Refs = vorn_vecCreate(voTY_IfaceRef);
  dev->Words = vorn_vecCreate(voTY_U32);
  return &dev->Header;
}

inline void disposeTestDev(void *obj) {
  TestDev *dev = static_cast<TestDev *>(obj);
  vorn_ifaceRefArrayDispose(&dev->Clients);
  vorn_vecDispose(&dev->Refs);
  vorn_vecDispose(&dev->Words);
  std::free(dev);
}

inline vorn_Object *createHubDev(const char *, int32_t,
                                 const vorn_CreateArg *) {
  HubDev *hub = static_cast<HubDev *>(std::calloc(1, sizeof(HubDev)));
  hub->Callers = vorn_ifaceRefArrayAlloc(0);
  return &hub->Header;
}

inline void disposeHubDev(void *obj) {
  HubDev *hub = static_cast<HubDev *>(obj);
  vorn_ifaceRefArrayDispose(&hub->Callers);
  std::free(hub);
}

inline void writeWatched(void *obj, vorn_Propval val, int) {
  TestDev *dev = static_cast<TestDev *>(obj);
  dev->Watched = val.IfaceRef;
  ++dev->WatchedWrites;
}

inline vorn_Propval readWatched(void *obj, int) {
  vorn_Propval pv = {};
  pv.Typ = voTY_IfaceRef;
  pv.IfaceRef = static_cast<TestDev *>(obj)->Watched;
  return pv;
}

inline vorn_Class *registerTestDev() {
  vorn_Class *cls =
      vorn_registerClass("TestDev", createTestDev, disposeTestDev);
  vorn_addInterface(cls, "irqIn", "IrqIface", &IrqIn, 0, "interrupt input");
  vorn_addInterfaceArray(cls, "lines", "IrqIface", &Lines[0], 2, sizeof(IrqOps),
                         "interrupt lines");
  vorn_addInterface(cls, "busIn", "BusIface", &BusIn, 0, "bus slave");
  vorn_addInterfaceReference(cls, "irq", offsetof(TestDev, Irq), "IrqIface", 1,
                             0, nullptr, nullptr, "interrupt output");
  vorn_addPort(cls, "irq", "irqIn", "interrupt port");
  vorn_addInterfaceReference(cls, "out", offsetof(TestDev, Out), "IrqIface", 1,
                             0, nullptr, nullptr, "plain output");
  vorn_addInterfaceReference(cls, "bus", offsetof(TestDev, Bus), "BusIface", 3,
                             0, nullptr, nullptr, "bus masters");
  vorn_addProperty(cls, "clients", offsetof(TestDev, Clients),
                   voTY_IfaceRefArray, 1, nullptr, nullptr, "clients");
  vorn_addProperty(cls, "refs", offsetof(TestDev, Refs), voTY_Vector, 1,
                   nullptr, nullptr, "references");
  vorn_addProperty(cls, "words", offsetof(TestDev, Words), voTY_Vector, 1,
                   nullptr, nullptr, "numbers");
  vorn_addInterfaceReference(cls, "watched", offsetof(TestDev, Watched),
                             "IrqIface", 1, 0, writeWatched, readWatched,
                             "served by model functions");
  vorn_addProperty(cls, "counter", offsetof(TestDev, Counter), voTY_U32, 1,
                   nullptr, nullptr, "a number");
  return cls;
}

inline vorn_Class *registerHubDev() {
  vorn_Class *cls = vorn_registerClass("HubDev", createHubDev, disposeHubDev);
  vorn_addInterface(cls, "hubIn", "IrqIface", &HubIn, 0, "shared input");
  vorn_addProperty(cls, "callers", offsetof(HubDev, Callers),
                   voTY_IfaceRefArray, 1, nullptr, nullptr, "callers");
  vorn_addPort(cls, "callers", "hubIn", "shared port");
  return cls;
}

struct LogEntry {
  vorn_Object *Obj;
  vorn_LogLevel Level;
  std::string Message;
};

/// Starts and ends every test with an empty object system and collects
/// the log messages in between.
class ObjsysTest : public testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    Log().clear();
    vorn_logSetAdvancedFunc(
        [](void *, vorn_Object *obj, unsigned, vorn_LogLevel level,
           const char *message) {
          Log().push_back({obj, level, message});
        },
        nullptr);
  }
  void TearDown() override {
    vorn_logSetDefaultFile(stdout);
    vorn_objsysClear();
  }

  static std::vector<LogEntry> &Log() {
    static std::vector<LogEntry> Entries;
    return Entries;
  }
  /// The messages logged since the last call.
  static std::vector<std::string> takeMessages() {
    std::vector<std::string> texts;
    for (const LogEntry &entry : Log())
      texts.push_back(entry.Message);
    Log().clear();
    return texts;
  }
};

} // namespace test
} // namespace vorn

#endif
