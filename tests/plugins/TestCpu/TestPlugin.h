//===- TestPlugin.h - Shared pieces of the test processor plug-in ---------===//
//
// The call record both test classes keep in their "calls" text, and the
// registration of the machine class. A model's record holds its calls as
// "std::string *Calls".
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_PLUGINS_TESTCPU_TESTPLUGIN_H
#define VORN_TESTS_PLUGINS_TESTCPU_TESTPLUGIN_H

#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace testcpu {

/// Appends \p line and a newline to \p calls; with \p log 1 also prints it
/// to standard output as "<kind> <name>: <line>".
void recordCall(std::string &calls, uint8_t log, const char *kind,
                const vorn_Object *obj, const std::string &line);

/// "0x" and lowercase hexadecimal digits.
std::string hex(uint64_t value);

/// The integer of a create argument given as a number or as a text.
bool argAsU64(const vorn_Propval &val, uint64_t &out);

/// The class's "new" command, where create arguments are declared.
void *newCommand(vorn_Class *cls);

/// Adds the pseudo-property "calls", read and written as the text of
/// Model::Calls; writes of other kinds are ignored.
template <class Model> void addCallsProperty(vorn_Class *cls) {
  auto read = [](void *obj, int) {
    vorn_Propval v{};
    v.Typ = voTY_String;
    v.String = static_cast<Model *>(obj)->Calls->c_str();
    return v;
  };
  auto write = [](void *obj, vorn_Propval v, int) {
    if (v.Typ == voTY_String)
      *static_cast<Model *>(obj)->Calls = v.String ? v.String : "";
  };
  vorn_addPseudoProperty(cls, "calls", voTY_String, 1, write, read, write, read,
                         "the calls made, one a line");
}

/// Registers "TestMachine"; nothing when it exists.
void registerTestMachine();

} // namespace testcpu
} // namespace vorn

#endif
