//===- ComponentTestSupport.h - What component tests read back --*- C++ -*-===//
//
// The tests of a system component load its plug-in from the build tree
// (VORN_PLUGIN_DIR) once per process, create the component and read back
// what it built. A member is named "<component>-<local name>"; the memory
// space of a component is its member "mem". Every test starts and ends
// with no objects, and Log holds what the test logged.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_COMPONENTS_COMPONENTTESTSUPPORT_H
#define VORN_TESTS_MODELS_COMPONENTS_COMPONENTTESTSUPPORT_H

#include "../../Support/EventTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace componenttest {

/// One entry of a memory space's map, as the tests compare it.
struct Mapping {
  uint64_t Base;
  uint64_t Length;
  std::string Object;
  bool operator==(const Mapping &O) const {
    return Base == O.Base && Length == O.Length && Object == O.Object;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Mapping &m) {
  return os << std::hex << "{0x" << m.Base << ", 0x" << m.Length << ", "
            << m.Object << "}";
}

inline vorn_CreateArg number(const char *key, uint64_t value) {
  vorn_CreateArg arg{key, {}};
  arg.Val.Typ = voTY_U64;
  arg.Val.u64 = value;
  return arg;
}

inline vorn_CreateArg real(const char *key, double value) {
  vorn_CreateArg arg{key, {}};
  arg.Val.Typ = voTY_Double;
  arg.Val.d = value;
  return arg;
}

/// Creates the object \p name of class \p cls with \p args.
inline vorn_Object *create(const char *cls, const std::string &name,
                           std::vector<vorn_CreateArg> args) {
  args.push_back({nullptr, {}});
  return vorn_createObject(cls, name.c_str(), args.data());
}

/// The object a reference property holds at \p idx, or null.
inline vorn_Object *target(vorn_Object *obj, const char *prop, int idx = 0) {
  vorn_Propval pv = vorn_readValue(obj, prop, idx);
  return pv.Typ == voTY_IfaceRef ? pv.IfaceRef.Obj : nullptr;
}

/// The names of the objects a list of references holds ("<null>" for an
/// empty slot); each slot must be a reference.
inline std::vector<std::string> references(vorn_Object *obj, const char *prop) {
  std::vector<std::string> out;
  for (int i = 0; i < vorn_getPropDynLength(obj, prop); ++i) {
    vorn_Propval pv = vorn_getValue(obj, prop, i);
    EXPECT_EQ(voTY_IfaceRef, pv.Typ);
    out.push_back(pv.IfaceRef.Obj ? vorn_nameForObject(pv.IfaceRef.Obj)
                                  : "<null>");
  }
  return out;
}

/// The map of the memory space \p mem, in its order.
inline std::vector<Mapping> memoryMapOf(vorn_Object *mem) {
  auto *iface = static_cast<const MemMapEntryIface *>(
      vorn_getInterface(mem, "MemMapEntryIface", 0));
  uint32_t count = 0;
  vorn_MemSpaceMapEntry *list = nullptr;
  iface->getMemoryMapEntries(mem, &count, &list);
  std::vector<Mapping> out;
  for (uint32_t i = 0; i < count; ++i)
    out.push_back(
        {list[i].Base, list[i].Length, vorn_nameForObject(list[i].Object)});
  return out;
}

/// Creates \p name, an object of the class \p cls (registered by the first
/// call) that serves the interface \p iface with \p table and nothing else:
/// a stand-in for what a test connects to a component.
inline vorn_Object *createPeer(const char *cls, const char *iface, void *table,
                               const char *name) {
  vorn_Class *c = vorn_registerClass(
      cls,
      [](const char *, int32_t, const vorn_CreateArg *) {
        return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
      },
      [](void *obj) { std::free(obj); });
  if (c)
    vorn_addInterface(c, iface, iface, table, 0, "");
  return vorn_createObject(cls, name, nullptr);
}

/// The fixture of the component \p Name whose classes the plug-in \p Plugin
/// registers. The first test of the process loads the plug-in, which warns
/// once that component support is experimental.
template <typename Base = ::testing::Test> class ComponentTest : public Base {
protected:
  ComponentTest(const char *plugin, const char *name)
      : Plugin(plugin), Name(name) {}

  void SetUp() override {
    static bool loaded = false;
    if (!loaded) {
      loaded = true;
      vorn_pluginPathAppend(VORN_PLUGIN_DIR);
      ASSERT_EQ(0, vorn_loadPlugin(Plugin));
      EXPECT_EQ(1u,
                Log.count(voLL_Warning, "component support is experimental"));
    }
    vorn_objsysClearObjects();
    Log.clear();
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  /// The name of the member \p local of the component \p comp.
  static std::string nameIn(const std::string &comp, const std::string &local) {
    return comp + "-" + local;
  }
  std::string name(const std::string &local) const {
    return nameIn(Name, local);
  }
  vorn_Object *member(const std::string &local) const {
    return vorn_objectForName(name(local).c_str());
  }
  vorn_Object *member(const std::string &local, const std::string &comp) const {
    return vorn_objectForName(nameIn(comp, local).c_str());
  }
  uint64_t unsignedProp(const std::string &local, const char *prop,
                        int idx = 0) const {
    return vorn_readValueUnsigned(member(local), prop, idx);
  }
  std::vector<Mapping> memoryMap() const { return memoryMapOf(member("mem")); }
  std::vector<Mapping> memoryMap(const std::string &comp) const {
    return memoryMapOf(member("mem", comp));
  }

  /// The error messages logged, one per line.
  std::string errors() {
    std::string out;
    for (const auto &e : Log.entries())
      if (e.Level == voLL_Error)
        out += e.Message + "\n";
    return out;
  }

  const char *const Plugin;
  const std::string Name;
  eventtest::LogCapture Log;
};

} // namespace componenttest
} // namespace vorn

#endif
