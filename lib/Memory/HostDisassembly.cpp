//===- HostDisassembly.cpp - Listings of translated host code -------------===//
//
// The host disassembler is an optional plug-in ("HostDisassembler"); its
// interface "HostDisassembleIface" turns (code, size, flags) into text,
// flag bit 0 asking for the alternate syntax and bit 1 for latencies.
// Without it listings are empty.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/CodeFragmentManager.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Support/OutStream.h"

#include <mutex>

using namespace vorn;

namespace {

struct HostDisassembleIface {
  const char *(*disassemble)(void *Obj, const uint8_t *Code, uint64_t Size,
                             uint64_t Flags);
};

vorn_Object *DisassemblerObject = nullptr;
const HostDisassembleIface *DisassemblerIface = nullptr;

} // namespace

void vorn::memory::initDisassembler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (vorn_loadPlugin("HostDisassembler") != 0) {
      OutStream &os = errs();
      os.changeColor(OutStream::Yellow, false);
      os << "warning";
      os.changeStyle(OutStream::Normal);
      os << ":"
         << "Could not load HostDisassembler plugin. The plugin is known to "
            "require a higher version of GLIBC (minimum 2.27) than VORN in "
            "general.\n";
      return;
    }
    vorn_Object *obj = vorn_objectForName("hostDisassembler");
    if (!obj)
      obj = vorn_createObject("HostDisassembler", "hostDisassembler", nullptr);
    if (!obj)
      return;
    DisassemblerObject = obj;
    DisassemblerIface = static_cast<const HostDisassembleIface *>(
        vorn_getInterface(obj, "HostDisassembleIface", 0));
  });
}

std::string vorn::memory::disassemble(const uint8_t *code, uint64_t size,
                                      uint64_t flags) {
  if (!DisassemblerIface || !DisassemblerIface->disassemble || !code)
    return std::string();
  const char *text =
      DisassemblerIface->disassemble(DisassemblerObject, code, size, flags);
  return text ? std::string(text) : std::string();
}
