//===- ClassProperties.h - The register properties of a class --*- C++ -*-===//
//
// What a PowerPC class publishes beyond the properties every processor
// has (the time source's and the common processor ones): name, element
// kind and length, sorted by name, for comparison with a table written
// out in a test.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_POWERPC_CLASSPROPERTIES_H
#define VORN_TESTS_TARGET_POWERPC_CLASSPROPERTIES_H

#include "Target/Common/CpuOperations.h"

#include "vorn/Event.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace ppctest {

struct PropertyShape {
  std::string Name;
  vorn_Type Kind;
  uint64_t Count;
  bool operator==(const PropertyShape &o) const {
    return std::tie(Name, Kind, Count) == std::tie(o.Name, o.Kind, o.Count);
  }
  bool operator<(const PropertyShape &o) const { return Name < o.Name; }
};

inline std::ostream &operator<<(std::ostream &os, const PropertyShape &p) {
  return os << p.Name << " " << vorn_typeToName(p.Kind) << "[" << p.Count
            << "]";
}

inline std::vector<PropertyShape> allProperties(vorn_Class *cls) {
  std::vector<vorn_PropInfo> infos(
      size_t(vorn_propInfoForClass(cls, 0, 0, nullptr)));
  int n = vorn_propInfoForClass(cls, 0, uint32_t(infos.size()), infos.data());
  std::vector<PropertyShape> shapes;
  for (int i = 0; i < n; ++i)
    shapes.push_back(
        {infos[size_t(i)].Name, infos[size_t(i)].Typ, infos[size_t(i)].Count});
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

/// The properties of \p className that a bare processor class lacks.
inline std::vector<PropertyShape> modelProperties(const char *className) {
  vorn_Class *bare = vorn_classForName("ppctestBareProcessor");
  if (!bare) {
    bare = vorn_registerClass(
        "ppctestBareProcessor",
        [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
          return nullptr;
        },
        [](void *) {});
    vorn_publishTimeSource(bare);
    cpu::registerCommonProperties(bare);
  }
  std::set<std::string> common;
  for (const PropertyShape &p : allProperties(bare))
    common.insert(p.Name);
  vorn_Class *cls = vorn_classForName(className);
  EXPECT_NE(cls, nullptr) << className;
  std::vector<PropertyShape> own;
  if (cls)
    for (PropertyShape &p : allProperties(cls))
      if (!common.count(p.Name))
        own.push_back(std::move(p));
  return own;
}

inline std::vector<PropertyShape> sorted(std::vector<PropertyShape> v) {
  std::sort(v.begin(), v.end());
  return v;
}

} // namespace ppctest
} // namespace vorn

#endif
