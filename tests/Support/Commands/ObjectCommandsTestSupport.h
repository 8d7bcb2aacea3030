//===- ObjectCommandsTestSupport.h - A model for the object commands ------===//
//
// "OcDev" has a property of each kind the object and property commands
// treat apart, an ObjectIface that records its calls, and a reference
// property to the "PingIface" that "OcPeer" publishes. Commands run with
// their standard output and error captured.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_OBJECTCOMMANDSTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_OBJECTCOMMANDSTESTSUPPORT_H

#include "../CommandTestSupport.h"
#include "../ObjsysTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace objcmd_test {

using objsys_test::Device;
using vorn::cmdtest::args;
using vorn::cmdtest::classArg;
using vorn::cmdtest::CommandOutcome;
using vorn::cmdtest::intArg;
using vorn::cmdtest::Named;
using vorn::cmdtest::objectArg;
using vorn::cmdtest::pathArg;
using vorn::cmdtest::propArg;
using vorn::cmdtest::realArg;
using vorn::cmdtest::textArg;

struct PingIface {
  int (*ping)(void *obj);
};

inline std::vector<std::string> &objectIfaceCalls() {
  static std::vector<std::string> calls;
  return calls;
}

inline void recordTimeSourceSet(void *obj) {
  objectIfaceCalls().push_back(std::string("timeSourceSet ") +
                               static_cast<vorn_Object *>(obj)->Name);
}
inline void recordPrint(void *obj) {
  objectIfaceCalls().push_back(std::string("printObject ") +
                               static_cast<vorn_Object *>(obj)->Name);
}

inline int pong(void *) { return 1; }

/// The whole reference array as one value, as a model's reader may give it.
inline vorn_Propval readAllRefs(void *obj, int) {
  vorn_Propval value{};
  value.Typ = voTY_IfaceRefArray;
  value.IfaceRefArray = static_cast<Device *>(obj)->Refs;
  return value;
}

/// Registers "OcDev" (with an ObjectIface) and "OcPeer" (with "PingIface").
inline void registerClasses() {
  static vorn_ObjectIface objectIface = {nullptr, nullptr, nullptr,
                                         recordTimeSourceSet, recordPrint};
  static PingIface ping = {pong};
  vorn_Class *peer = vorn_registerClass("OcPeer", objsys_test::createDevice,
                                        objsys_test::disposeDevice);
  vorn_addInterface(peer, "PingIface", "PingIface", &ping, 0, "ping me");

  vorn_Class *cls = vorn_registerClass("OcDev", objsys_test::createDevice,
                                       objsys_test::disposeDevice);
#define OC_OFF(field) VORN_OFFSETOF(Device, field)
  struct Decl {
    const char *Name;
    int Offset;
    vorn_Type Kind;
    int Count;
  } decls[] = {
      {"u8", OC_OFF(U8), voTY_U8, 1},       {"u16", OC_OFF(U16), voTY_U16, 1},
      {"u64", OC_OFF(U64), voTY_U64, 1},    {"i32", OC_OFF(I32), voTY_I32, 1},
      {"i8", OC_OFF(I8), voTY_I8, 1},       {"f", OC_OFF(F), voTY_Float, 1},
      {"d", OC_OFF(D), voTY_Double, 1},     {"regs", OC_OFF(Regs), voTY_U32, 4},
      {"text", OC_OFF(Text), voTY_String, 1},
      {"peer", OC_OFF(Peer), voTY_Obj, 1},
      {"refs", OC_OFF(Refs), voTY_IfaceRefArray, 1},
      {"dict", OC_OFF(Dict), voTY_Dict, 1},
  };
  for (const Decl &d : decls)
    vorn_addProperty(cls, d.Name, d.Offset, d.Kind, d.Count, nullptr, nullptr,
                     "");
  vorn_addInterfaceReference(cls, "ref", OC_OFF(Ref), "PingIface", 1, 0,
                             nullptr, nullptr, "the peer");
  vorn_addPseudoProperty(cls, "allRefs", voTY_IfaceRefArray, 1, nullptr,
                         readAllRefs, nullptr, nullptr, "");
#undef OC_OFF
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &objectIface, 0, "");
}

inline Device *device(vorn_Object *obj) {
  return reinterpret_cast<Device *>(obj);
}

/// Registry emptied, the two classes registered, before and after each test.
class ObjectCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    objectIfaceCalls().clear();
    registerClasses();
  }
  void TearDown() override { vorn_objsysClear(); }

  /// Runs the global command with its output captured.
  CommandOutcome run(const char *command, const Named &named) {
    Interp.resetError();
    return vorn::cmdtest::runCommand(&Interp, command, named);
  }

  vorn_Object *create(const char *cls, const char *name) {
    vorn_Object *obj = vorn_createObject(cls, name, nullptr);
    EXPECT_NE(obj, nullptr) << name;
    return obj;
  }

  vorn::cl::Interpreter Interp;
};

} // namespace objcmd_test

#endif
