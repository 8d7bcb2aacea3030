//===- TranslationCommands.cpp - Switching binary translation -------------===//
//
// "enable-binary-translation" and "disable-binary-translation" switch the
// translator of every processor whose class has one (the Translation
// member of its class virtual table); the others are left alone.
//
//===----------------------------------------------------------------------===//

#include "vorn/BinaryTranslationIface.h"
#include "vorn/CmdArg.h"
#include "vorn/CpuIface.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

using Switch = void (*vorn_BinaryTranslationControlIface::*)(void *);

// Runs for each processor that the walk in switchAll visits. A processor with no class virtual
// table, no Translation member, or an interface that leaves this operation null is passed over
// without an error.
void switchTranslator(vorn_Object *cpu, void *arg) {
  auto *vt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(cpu));
  const vorn_BinaryTranslationControlIface *bt =
      vt ? vt->Translation : nullptr;
  // arg points at the member pointer instead of being it, because C++ has no conversion from a
  // pointer to member to void *.
  Switch operation = *static_cast<const Switch *>(arg);
  if (bt && bt->*operation)
    (bt->*operation)(cpu);
}

// Both commands share this walk and differ only in the interface member they pass. The callback
// gets the address of this function's own parameter, so it must not keep that pointer. The result
// is 0 even if no processor had a translator to switch.
int switchAll(Switch operation) {
  vorn_foreachProcessor(switchTranslator, &operation);
  return 0;
}

cl::Command enableBinaryTranslation(
    "enable-binary-translation", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      return switchAll(&vorn_BinaryTranslationControlIface::enableBinaryTranslator);
    },
    "Enable binary translation for all processors supporting it.", {}, {});

cl::Command disableBinaryTranslation(
    "disable-binary-translation", {},
    [](cl::Interpreter *, const Named &, const Positional &) {
      return switchAll(
          &vorn_BinaryTranslationControlIface::disableBinaryTranslator);
    },
    "Disable binary translation for all processors that supports it.", {}, {});

} // namespace

} // namespace vorn
