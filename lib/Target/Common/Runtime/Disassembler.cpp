//===- Disassembler.cpp - Listings of translated host code ----------------===//
//
// The plug-in is asked for once, when the first listing is wanted: asking
// at every translator's creation would print the plug-in loader's errors
// among a guest's output for every processor of a board without it.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Disassembler.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Support/OutStream.h"

namespace emugen {

namespace {
vorn_Object *hostDisassembler = nullptr;
HostDisassembleIface *hostDisassembleIface = nullptr;
} // namespace

void initDisassembler() {
  int loaded = vorn_loadPlugin("HostDisassembler");
  if (loaded != 0 && loaded != 1) {
    vorn::OutStream &errs = vorn::errs();
    errs.changeColor(vorn::OutStream::Yellow);
    errs << "warning";
    errs.changeStyle(vorn::OutStream::Reset);
    errs << ":"
         << "Could not load HostDisassembler plugin. The plugin is known to "
            "require a higher version of GLIBC (minimum 2.27) than VORN in "
            "general.\n";
    return;
  }
  vorn_Object *object = vorn_objectForName("hostDisassembler");
  if (!object)
    object = vorn_createObject("HostDisassembler", "hostDisassembler", nullptr);
  hostDisassembler = object;
  hostDisassembleIface = object ? static_cast<HostDisassembleIface *>(
                                      vorn_getInterface(
                                          object, "HostDisassembleIface", 0))
                                : nullptr;
}

std::string disassemble(const uint8_t *code, size_t size, uint64_t address) {
  static const bool tried = (initDisassembler(), true);
  (void)tried;
  if (!hostDisassembler || !hostDisassembleIface ||
      !hostDisassembleIface->disassemble)
    return std::string();
  const char *text =
      hostDisassembleIface->disassemble(hostDisassembler, code, size, address);
  return text ? std::string(text) : std::string();
}

} // namespace emugen
