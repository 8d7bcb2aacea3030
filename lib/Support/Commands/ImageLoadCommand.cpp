//===- ImageLoadCommand.cpp - Putting a target image into memory ----------===//
//
// "memory-load" (alias "load") writes an image into a memory object: a raw
// file at a given address, or an S-record, ELF or raw image whose kind the
// loader recognises, in which case the start address is printed and can be
// kept in a variable. An ELF image also becomes the current debugging
// context, so that source-level breakpoints and symbol look-ups refer to
// it; an image whose symbols or debug information cannot be read is still
// loaded, with a warning. With raw=0 a file that is neither ELF nor
// S-records is refused with what it is, as a board does with the image it
// is given: a directory, a text file or stray data is no program.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/ImageLoading.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/Debugging/DebuggingManager.h"
#include "vorn/Support/Debugging/SRecord.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/OutStream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// True when the S-record file \p file holds at least one data record; its
/// bad lines are not reported here (the load reports them).
bool holdsSrecData(const char *file) {
  try {
    std::unique_ptr<MemoryBuffer> buffer = MemoryBuffer::mapFile(file, false);
    if (!buffer)
      return false;
    DiagnosticsEngine quiet;
    quiet.Clients.clear();
    return SRECObjectFile(std::move(buffer), std::move(quiet))
               .getNumSegments() != 0;
  } catch (...) {
    return false;
  }
}

/// Why \p file is no ELF or S-record image, completing a sentence that
/// starts with its name; empty when it is one. Only a regular file is
/// opened, so that a FIFO or a device cannot hold the command up.
std::string whyNotAnImage(const char *file) {
  struct stat status;
  if (::stat(file, &status) != 0)
    return std::string("cannot be read: ") + std::strerror(errno);
  const char *kind = nullptr;
  if (S_ISDIR(status.st_mode))
    kind = "is a directory";
  else if (!S_ISREG(status.st_mode))
    kind = "is a device, FIFO or socket";
  else if (status.st_size == 0)
    kind = "is empty";
  if (!kind) {
    // What is wrong with an ELF image the loader says.
    vorn_FileType type = vorn_identifyImageFormat(file);
    if (type == voFT_ELF || (type == voFT_SRec && holdsSrecData(file)))
      return "";
    std::ifstream in(file, std::ios::binary);
    if (!in)
      return std::string("cannot be read: ") + std::strerror(errno);
    char head[4096];
    in.read(head, sizeof head);
    // Control characters other than white space mark binary data; bytes
    // from 0x80 up may be UTF-8 text.
    bool text = true;
    for (std::streamsize i = 0; i < in.gcount() && text; ++i) {
      unsigned char c = static_cast<unsigned char>(head[i]);
      text = c >= 0x20 ? c != 0x7f : c >= '\t' && c <= '\r';
    }
    kind = text ? "is a text file" : "holds raw data";
  }
  return std::string(kind) + ", not an ELF or S-record image";
}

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
  const vorn_CmdArg *raw = cl::findArg(named, "raw");
  if (const vorn_CmdArg *addr = cl::findArg(named, "addr"))
    return vorn_loadBinaryImage(obj, file, uint64_t(addr->Integer));
  if (raw && raw->Integer == 0 && file) {
    std::string why = whyNotAnImage(file);
    if (!why.empty()) {
      // A refused image fails as a failed load does.
      vorn_raiseCmdError(interp, "'%s' %s", file, why.c_str());
      return 1;
    }
  }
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
                "", false),
     cl::Option("raw", voCOK_Int, false,
                "0: refuse a file that is neither ELF nor S-records, saying "
                "what it is (without addr; default 1)",
                "", false)},
    memoryLoad,
    "Load file to memory. Set the address parameter to treat the file as "
    "binary,\notherwise the type will be auto-detected.",
    {"load"}, {});

} // namespace
