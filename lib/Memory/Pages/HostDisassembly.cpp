//===- HostDisassembly.cpp - Listings of translated host code -------------===//
//
// Host code is listed by the optional plug-in "HostDisassembler" through
// the "HostDisassembleIface" of its object "hostDisassembler"; without the
// plug-in by LLVM's disassembler when the build has it. Only when neither
// is there is a warning printed, once, and every listing is empty. The
// first listing binds the disassembler, and a plug-in that is not there is
// no error of the loader's: only the warning tells of it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/CodeFragmentManager.h"

#include "LlvmDisassembler.h"

#include "vorn/HostDisassembleIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/PluginManager.h"

#include <mutex>

using namespace vorn;

namespace {

void *DisassemblerObject = nullptr;
const vorn_HostDisassembleIface *DisassemblerIface = nullptr;

/// The plug-in's object and interface, or false when it does not load.
bool bindPlugin() {
  int loaded = objsys::loadOptionalPlugin("HostDisassembler");
  // 1: an earlier user loaded it already.
  if (loaded != 0 && loaded != 1)
    return false;
  vorn_Object *obj = vorn_objectForName("hostDisassembler");
  if (!obj)
    obj = vorn_createObject("HostDisassembler", "hostDisassembler", nullptr);
  if (!obj)
    return false;
  DisassemblerObject = obj;
  DisassemblerIface = static_cast<const vorn_HostDisassembleIface *>(
      vorn_getInterface(obj, "HostDisassembleIface", 0));
  return true;
}

} // namespace

void vorn::memory::initDisassembler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (bindPlugin())
      return;
    if ((DisassemblerIface = llvmDisassembler()))
      return;
    OutStream &os = errs();
    os.changeColor(OutStream::Yellow, false);
    os << "warning";
    os.changeStyle(OutStream::Normal);
    os << ":"
       << "Could not load HostDisassembler plugin. The plugin is known to "
          "require a higher version of GLIBC (minimum 2.27) than VORN in "
          "general.\n";
  });
}

std::string vorn::memory::disassemble(const uint8_t *code, uint64_t size,
                                      uint64_t flags) {
  initDisassembler();
  if (!DisassemblerIface || !DisassemblerIface->disassemble || !code)
    return std::string();
  const char *text =
      DisassemblerIface->disassemble(DisassemblerObject, code, size, flags);
  return text ? std::string(text) : std::string();
}
