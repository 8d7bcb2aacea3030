//===- ComponentInheritanceTest.cpp - Merging component documents ---------===//
//
// Each case merges a base and a derived document given as YAML text and
// compares the result, emitted as flow-style YAML, with the expected text.
//
//===----------------------------------------------------------------------===//

#include "ComponentInheritance.h"

#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <string>

using namespace vorn::component;

namespace {

// Merges pairs of YAML documents with applyFixesFromComp and checks what comes out. merged()
// parses both texts, runs the merge and prints six fixed sections through flow(), and the table in
// Cases compares that text with literals. The shape test calls the merge directly and expects a
// YAML::Exception, while the last test exercises keyOf on its own. The rows of Cases depend on
// their order, because one of them is compared with the output of an earlier row.
std::string flow(const YAML::Node &node) {
  YAML::Emitter out;
  out << YAML::Flow << node;
  return out.c_str();
}

/// The merged sections as one line each.
std::string merged(const std::string &base, const std::string &derived) {
  // Both texts are parsed anew on each call, so a merge that changed its input nodes could not
  // affect a later case.
  YAML::Node result = applyFixesFromComp(YAML::Load(base), YAML::Load(derived));
  std::string text;
  // The fixed key list sets the order of the lines, so the comparison is blind to the order of the
  // sections in the result but not to the order inside a section. Keys outside the list, such as
  // extends and without, do not reach the text.
  for (const char *key :
       {"name", "plugins", "objects", "configuration", "connect", "maps"})
    text += std::string(key) + ": " + flow(result[key]) + "\n";
  return text;
}

// In this base uart is an object, a configuration entry, the source of one connection, the target
// of another and the interface of an entry in two maps, so removing it exercises all of these
// places. The name space is both an object and a key under maps.
const char *Base = R"(
name: base
plugins: [Memory]
objects:
  - cpu: TestCpu
  - ram: Ram
  - uart: Uart
  - space: MemorySpace
configuration:
  - ram: {size: 4096}
  - uart: {scaler: 3}
connect:
  - {from: cpu.memory, to: space:MemoryIface}
  - {from: uart.irq, to: cpu:IrqIface}
  - {from: cpu.console, to: uart:SerialIface}
maps:
  space:
    - {addr: 0, length: ram.size, iface: ram:MemAccessIface}
    - {addr: 0x80000100, length: 256, iface: uart:MemAccessIface}
  io:
    - {addr: 0, length: 16, iface: uart:MemAccessIface}
)";

// The expected texts pin down the order of the merge: surviving base entries come first, the
// derived ones follow, and a plug-in named by both appears once, so [Memory] with [Extra, Memory]
// gives [Memory, Extra]. A map whose last entry is removed stays as an empty list (io: []),
// whereas removing the memory space itself drops its key.
TEST(ComponentInheritanceTest, Cases) {
  struct Case {
    const char *What;
    const char *Base;
    const char *Derived;
    // Null means that the output must equal that of the first row that has a literal.
    const char *Expected;
  } cases[] = {
      {"extends and nothing else", Base, "name: board\nextends: base.yaml\n",
       "name: board\n"
       "plugins: [Memory]\n"
       "objects: [{cpu: TestCpu}, {ram: Ram}, {uart: Uart}, "
       "{space: MemorySpace}]\n"
       "configuration: [{ram: {size: 4096}}, {uart: {scaler: 3}}]\n"
       "connect: [{from: cpu.memory, to: space:MemoryIface}, "
       "{from: uart.irq, to: cpu:IrqIface}, "
       "{from: cpu.console, to: uart:SerialIface}]\n"
       "maps: {space: [{addr: 0, length: ram.size, iface: ram:MemAccessIface}, "
       "{addr: 0x80000100, length: 256, iface: uart:MemAccessIface}], "
       "io: [{addr: 0, length: 16, iface: uart:MemAccessIface}]}\n"},
      {"without an object drops it everywhere in the base", Base,
       "name: board\nwithout: [uart]\n",
       "name: board\n"
       "plugins: [Memory]\n"
       "objects: [{cpu: TestCpu}, {ram: Ram}, {space: MemorySpace}]\n"
       "configuration: [{ram: {size: 4096}}]\n"
       "connect: [{from: cpu.memory, to: space:MemoryIface}]\n"
       "maps: {space: [{addr: 0, length: ram.size, iface: "
       "ram:MemAccessIface}], io: []}\n"},
      {"without a memory space drops its maps entry; the derived gives anew",
       Base,
       "name: board\nwithout: [space]\nobjects: [{space: MemorySpace}]\n"
       "maps: {space: [{addr: 16, length: 16, iface: ram:MemAccessIface}]}\n",
       "name: board\n"
       "plugins: [Memory]\n"
       "objects: [{cpu: TestCpu}, {ram: Ram}, {uart: Uart}, "
       "{space: MemorySpace}]\n"
       "configuration: [{ram: {size: 4096}}, {uart: {scaler: 3}}]\n"
       "connect: [{from: uart.irq, to: cpu:IrqIface}, "
       "{from: cpu.console, to: uart:SerialIface}]\n"
       "maps: {io: [{addr: 0, length: 16, iface: uart:MemAccessIface}], "
       "space: [{addr: 16, length: 16, iface: ram:MemAccessIface}]}\n"},
      {"without never removes the derived file's own entries", Base,
       "name: board\nwithout: [ram]\nplugins: [Extra, Memory]\n"
       "objects: [{ram: Rom}]\nconfiguration: [{ram: {size: 8}}]\n"
       "connect: [{from: ram.x, to: ram:Y}]\n"
       "maps: {space: [{addr: 0, length: 8, iface: ram:MemAccessIface}], "
       "extra: [{addr: 1, length: 1, iface: ram:A}]}\n",
       "name: board\n"
       "plugins: [Memory, Extra]\n"
       "objects: [{cpu: TestCpu}, {uart: Uart}, {space: MemorySpace}, "
       "{ram: Rom}]\n"
       "configuration: [{uart: {scaler: 3}}, {ram: {size: 8}}]\n"
       "connect: [{from: cpu.memory, to: space:MemoryIface}, "
       "{from: uart.irq, to: cpu:IrqIface}, "
       "{from: cpu.console, to: uart:SerialIface}, {from: ram.x, to: ram:Y}]\n"
       "maps: {space: [{addr: 0x80000100, length: 256, iface: "
       "uart:MemAccessIface}, {addr: 0, length: 8, iface: "
       "ram:MemAccessIface}], io: [{addr: 0, length: 16, iface: "
       "uart:MemAccessIface}], extra: [{addr: 1, length: 1, iface: "
       "ram:A}]}\n"},
      {"a scalar without removes nothing", Base, "name: board\nwithout: uart\n",
       nullptr},
      {"an element with several entries keeps the ones not removed",
       "name: b\nobjects: [{a: A, b: B, c: C}]\n", "name: d\nwithout: [b]\n",
       "name: d\nplugins: []\nobjects: [{a: A, c: C}]\nconfiguration: []\n"
       "connect: []\nmaps: {}\n"},
      {"an unreadable base gives the derived file alone", "~",
       "name: d\nobjects: [{x: X}]\n",
       "name: d\nplugins: []\nobjects: [{x: X}]\nconfiguration: []\n"
       "connect: []\nmaps: {}\n"},
  };
  // Filled by the first row, which removes nothing. A row with a null Expected must therefore come
  // later and use the same base and derived name.
  std::string unfiltered;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    std::string got = merged(c.Base, c.Derived);
    if (c.Expected) {
      EXPECT_EQ(c.Expected, got);
      // Only the first text is kept; the later rows remove or add entries and must not replace it.
      if (unfiltered.empty())
        unfiltered = got;
    } else {
      // Same as the unfiltered merge but for the name.
      EXPECT_EQ(unfiltered, got);
    }
  }
}

TEST(ComponentInheritanceTest, WrongShapesThrow) {
  const char *derived[] = {
      "name: d\nwithout: {a: b}\n",
      "name: d\nwithout: [[a]]\n",
      "name: d\nmaps: [a]\n",
  };
  for (const char *text : derived) {
    SCOPED_TRACE(text);
    // The derived texts are well-formed YAML, so the exception comes from the merge and not from
    // the parser.
    EXPECT_THROW(applyFixesFromComp(YAML::Load(Base), YAML::Load(text)),
                 YAML::Exception);
  }
  // The derived file removes nothing here, yet a base connection without a from still throws.
  EXPECT_THROW(applyFixesFromComp(YAML::Load("name: b\nconnect: [{to: x:y}]"),
                                  YAML::Load("name: d\n")),
               YAML::Exception);
  // The same holds for a base map entry that has an addr but no iface.
  EXPECT_THROW(applyFixesFromComp(YAML::Load("name: b\nmaps: {s: [{addr: 0}]}"),
                                  YAML::Load("name: d\n")),
               YAML::Exception);
}

// A text without the separator is its own key, and one that starts with it has an empty key
// instead of failing. In the documents above, '.' ends the object name in from, and ':' ends it in
// to and iface.
TEST(ComponentInheritanceTest, KeysAreTheTextBeforeTheSeparator) {
  EXPECT_EQ("cpu", keyOf("cpu.memory", '.'));
  EXPECT_EQ("uart", keyOf("uart:SerialIface", ':'));
  EXPECT_EQ("whole", keyOf("whole", ':'));
  EXPECT_EQ("", keyOf(":x", ':'));
}

} // namespace
