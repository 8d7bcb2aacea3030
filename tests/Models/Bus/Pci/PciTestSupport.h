//===- PciTestSupport.h - Fakes and fixture of the PCI tests ----*- C++ -*-===//
//
// The PCI and PCI Express classes compiled into the test executable,
// registered afresh for each test, beside two fakes:
//  - "TestSpace", a memory space that records every mapping it is asked
//    for as "address+length:object" (the table's name, "ConfigAccessIface"
//    or "MemAccessIface", follows after a slash);
//  - "TestFunction", a function that publishes "ConfigAccessIface" and
//    "MemAccessIface" and answers nothing else: the windows a bus maps.
// The test root complex of the PCI Express tests reaches the placeholder
// functions the way a root complex does: through the bus's "pcieDevices"
// and each function's PCIDevIface.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_BUS_PCI_PCITESTSUPPORT_H
#define VORN_TESTS_MODELS_BUS_PCI_PCITESTSUPPORT_H

#include "BusRegistration.h"

#include "../../../Support/CommandTestSupport.h"
#include "../../../Support/EventTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/PciIface.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace pcitest {

struct TestSpace {
  vorn_Object Super;
  std::vector<std::string> Maps;
};

inline std::string hex(uint64_t Value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx",
                static_cast<unsigned long long>(Value));
  return text;
}

inline MemorySpaceIface &testSpaceTable() {
  static MemorySpaceIface table = {};
  table.mapExplicitMemoryIface = [](void *Ms, uint64_t Address,
                                    uint64_t Length, vorn_Object *Obj,
                                    vorn_MemAccessIface *Iface, uint32_t) {
    const char *name = vorn_nameForInterface(Obj, Iface);
    static_cast<TestSpace *>(Ms)->Maps.push_back(
        hex(Address) + "+" + hex(Length) + ":" + vorn_nameForObject(Obj) +
        "/" + (name ? name : "?"));
    return 0;
  };
  return table;
}

inline vorn_MemAccessIface &testFunctionTable() {
  static vorn_MemAccessIface table = {};
  return table;
}

inline void registerFakes() {
  vorn_Class *space = vorn_registerClass(
      "TestSpace",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new TestSpace())->Super;
      },
      [](void *Obj) { delete static_cast<TestSpace *>(Obj); });
  vorn_addInterface(space, "MemorySpaceIface", "MemorySpaceIface",
                    &testSpaceTable(), 0, "");
  vorn_Class *fn = vorn_registerClass(
      "TestFunction",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return new vorn_Object();
      },
      [](void *Obj) { delete static_cast<vorn_Object *>(Obj); });
  vorn_addInterface(fn, "ConfigAccessIface", "MemAccessIface",
                    &testFunctionTable(), 0, "");
}

class PciTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    registerFakes();
    bus::pci::registerClasses();
    bus::pci::registerPciDummyDev();
    bus::pcie::registerPCIeBusClasses();
    bus::pcie::registerPCIeDummyDev();
    bus::pcie::registerPCIeDummyBridge();
    Log.clear();
  }
  void TearDown() override { vorn_objsysClear(); }

  vorn_Object *make(const char *Class, const char *Name) {
    vorn_Object *obj = vorn_createObject(Class, Name, nullptr);
    EXPECT_NE(nullptr, obj) << Class << " " << Name;
    return obj;
  }
  static std::vector<std::string> &mapsOf(vorn_Object *Space) {
    return reinterpret_cast<TestSpace *>(Space)->Maps;
  }
  static PCIDeviceIface *device(vorn_Object *Obj) {
    return static_cast<PCIDeviceIface *>(
        vorn_getInterface(Obj, "PCIDevIface", 0));
  }

  /// One access through \p Table; the transaction as the callee left it.
  static vorn_MemTransaction access(vorn_Object *Obj,
                                    vorn_MemAccessIface *Table, bool Write,
                                    uint64_t Offset, uint64_t Value = 0) {
    vorn_MemTransaction mt;
    std::memset(&mt, 0, sizeof(mt));
    mt.Pa = mt.Va = 0x40000000 + Offset;
    mt.Offset = Offset;
    mt.Size = 2;
    mt.Value = Value;
    if (Write)
      Table->write(Obj, &mt);
    else
      Table->read(Obj, &mt);
    return mt;
  }

  int command(vorn_Object *Obj, const char *Name,
              std::vector<vorn_CmdArg> Args) {
    Interp.clearError();
    return vorn_objectInvokeCmd(Obj, &Interp, Name, int(Args.size()),
                                Args.data());
  }
  static vorn_CmdArg integer(const char *Name, int64_t Value) {
    return cmdtest::intArg(Name, Value);
  }
  static vorn_CmdArg iface(const char *Name, vorn_Object *Obj,
                           const char *IfaceName) {
    return cmdtest::ifaceArg(Name, Obj, IfaceName);
  }
  static vorn_CmdArg object(const char *Name, vorn_Object *Value) {
    return cmdtest::objectArg(Name, Value);
  }

  size_t count(vorn_LogLevel Level, const std::string &Text) {
    return Log.count(Level, Text);
  }

  cl::Interpreter Interp;
  eventtest::LogCapture Log;
};

} // namespace pcitest
} // namespace vorn

#endif
