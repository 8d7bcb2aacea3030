//===- ImageLoadCommand.cpp - Putting a target image into memory ----------===//
//
// "memory-load" (alias "load") writes an image into a memory object: a raw
// file at a given address, or an S-record, ELF or raw image whose kind the
// loader recognises, in which case the start address is printed and can be
// kept in a variable. An ELF image also becomes the current debugging
// context, so that source-level breakpoints and symbol look-ups refer to
// it; an image whose symbols or debug information cannot be read is still
// loaded, with a warning.
//
//===----------------------------------------------------------------------===//

#include "vorn/ImageLoading.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/Debugging/DebuggingManager.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

int loadImage(cl::Interpreter *interp, const char *file, vorn_Object *obj,
              bool dwarf, const char *startVar, bool physical) {
  uint64_t start = 0;
  int rc = physical ? vorn_loadImagePhys(obj, file, &start)
                    : vorn_loadImageAndStartAddr(obj, file, &start);
  if (rc < 0)
    return 1;
  if (vorn_imageIsELF(file)) {
    try {
      if (dwarf)
        debugging::Manager::createNewDwarfCtxt(file, obj, true);
      else
        debugging::Manager::createNewSymtabCtxt(file, obj, true);
    } catch (...) {
      errs() << (std::string("warning: can't read symtabs or dwarf in '") +
                 file + "'\n");
      errs() << "note: the file otherwise loaded successfully\n";
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "start address = 0x%08" PRIx64 "\n", start);
  outs() << text;
  if (startVar && interp)
    interp->addScopedVar(startVar, (unsigned long)start);
  return 0;
}

int memoryLoad(cl::Interpreter *interp, const Named &named,
               const Positional &) {
  const vorn_CmdArg *fileArg = cl::findArg(named, "file");
  const vorn_CmdArg *objArg = cl::findArg(named, "obj");
  const char *file = fileArg ? fileArg->String : nullptr;
  vorn_Object *obj = objArg ? objArg->Obj : nullptr;
  const vorn_CmdArg *dwarf = cl::findArg(named, "dwarf");
  const vorn_CmdArg *startVar = cl::findArg(named, "start-addr-var");
  const vorn_CmdArg *usePa = cl::findArg(named, "use-pa");
  if (const vorn_CmdArg *addr = cl::findArg(named, "addr"))
    return vorn_loadBinaryImage(obj, file, uint64_t(addr->Integer));
  return loadImage(interp, file ? file : "", obj,
                   dwarf && int32_t(dwarf->Integer) != 0,
                   startVar ? startVar->String : nullptr,
                   usePa && usePa->Integer != 0);
}

cl::Command MemoryLoad(
    "memory-load",
    {cl::Option("obj", voCOK_Obj, true, "", "", false),
     cl::Option("file", voCOK_Path, true, "", "", false),
     cl::Option("addr", voCOK_Int, false,
                "Address to load file to (if set, treating file as binary)", "",
                false),
     cl::Option("dwarf", voCOK_Int, false, "enable experimental dwarf parsing",
                "", false),
     cl::Option("start-addr-var", voCOK_String, false,
                "Variable name to set start address in.", "", false),
     cl::Option("use-pa", voCOK_Int, false,
                "Use physical load address instead of virtual (supported by "
                "ELF files)",
                "", false)},
    memoryLoad,
    "Load file to memory. Set the address parameter to treat the file as "
    "binary,\notherwise the type will be auto-detected.",
    {"load"}, {});

} // namespace
