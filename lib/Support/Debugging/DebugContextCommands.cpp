//===- DebugContextCommands.cpp - Debug commands for contexts and sources -===//
//
// The "experimental-debug-" commands that create, select, list and dispose
// of debugging contexts, tell the DWARF reader where source files are, list
// the source around an address and dump symbols, compilation units and
// line-number programs. Failures are statuses with a message; none stops a
// script.
//
//===----------------------------------------------------------------------===//

#include "DebugCommandSupport.h"

#include "vorn/ImageLoading.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/OutStream.h"

#include <exception>
#include <stdexcept>

using namespace vorn;
using namespace vorn::debugging;
using namespace vorn::debugging::commands;

namespace {

// Manages the set of debugging contexts and prints what their object files hold. Contexts belong
// to the debugging manager, whose Current pointer is the state these commands share. The path and
// source-listing commands work only on that current context, so one has to be selected first,
// while the line-program, range and unit dumps also accept a context by name. Remapped paths and
// added directories are stored in the DWARF information of the context, where a later source
// listing uses them.
const char *const NoContext = "no current debugging context found\n";

// Both kinds of context get the same file and memory object; only the source of the information
// differs. A missing file name or a file that is not ELF returns 1 before the manager is touched.
int loadCtxt(cl::Interpreter *, const Named &named, const Positional &) {
  const char *file = cl::textArg(named, "file");
  vorn_Object *mem = cl::objectArg(named, "mem");
  if (!file || !vorn_imageIsELF(file))
    return 1;
  // A file without DWARF still gives a usable context, but one with symbols only: range listing
  // works on it, while the source, unit and line-program commands return their status for missing
  // DWARF.
  if (vorn_elfHasDwarf(file))
    Manager::createNewDwarfCtxt(file, mem, true);
  else
    Manager::createNewSymtabCtxt(file, mem, true);
  return 0;
}

int disposeCtxt(cl::Interpreter *, const Named &named, const Positional &) {
  const char *name = cl::textArg(named, "ctxt");
  // Any exception from the manager ends here and becomes a warning with status 1, so a wrong name
  // does not propagate to the interpreter.
  try {
    Manager::disposeCtxt(name);
  } catch (...) {
    // The name is checked again because building a string from a null pointer is undefined.
    errs() << std::string("warning: can't erase context '") +
                  (name ? name : "") + "'\n";
    return 1;
  }
  return 0;
}

int listContexts(cl::Interpreter *, const Named &, const Positional &) {
  Manager *manager = Manager::getDebuggingManager();
  OutStream &os = outs();
  for (const auto &entry : manager->Contexts) {
    // The current context is recognised by pointer, not by name, as the manager keeps only a
    // pointer to it.
    bool current = entry.second.get() == manager->Current;
    if (current) {
      os << "*";
      // The colour starts after the asterisk and is reset once the entry is written, so it covers
      // only the current context's text. The asterisk keeps the mark visible on streams without
      // colour.
      os.changeColor(OutStream::Green);
    }
    // The line break is part of both alternatives, so each entry ends its own line. A DWARF
    // context named main that is current prints as "*main: DWARF".
    os << entry.first + ": " +
              (dwarfOf(entry.second.get()) ? "DWARF\n" : "symtab\n");
    if (current)
      os.resetColor();
  }
  return 0;
}

int setContext(cl::Interpreter *, const Named &named, const Positional &) {
  // The lookup comes before the assignment, so an unknown name returns 1 and leaves the previous
  // context selected.
  Ctxt *context = Manager::getCtxt(cl::textArg(named, "ctxt"));
  if (!context)
    return 1;
  Manager::getDebuggingManager()->Current = context;
  return 0;
}

/// The DWARF information of the current context, or null after the
/// message; \p status is then the command's result.
dwarf::DebugInfo *currentDwarf(int &status) {
  // Status is written only on failure, so callers start it at 0 and read it only after a null
  // result. It is 1 without a context and -1 for a context without DWARF.
  Ctxt *context = Manager::getDebuggingManager()->Current;
  if (!context) {
    errs() << NoContext;
    status = 1;
    return nullptr;
  }
  dwarf::DebugInfo *info = dwarfOf(context);
  if (!info) {
    errs() << NoDwarf;
    status = -1;
  }
  return info;
}

int remapPath(cl::Interpreter *, const Named &named, const Positional &) {
  int status = 0;
  dwarf::DebugInfo *info = currentDwarf(status);
  if (!info)
    return status;
  const char *to = cl::textArg(named, "to");
  if (!to)
    throw std::runtime_error("experimental-debug-remap-path needs 'to'");
  info->addSourcePrefixRemap(cl::textArg(named, "from"), to);
  return 0;
}

// The directory is added to the current context's DWARF information only; other contexts keep
// their own search setup.
int addPath(cl::Interpreter *, const Named &named, const Positional &) {
  int status = 0;
  dwarf::DebugInfo *info = currentDwarf(status);
  if (!info)
    return status;
  info->addSourceDir(cl::textArg(named, "path"));
  return 0;
}

/// Writes \p text with a gutter of line numbers from \p first; \p marked is
/// highlighted, where the stream shows colours, up to the end of its line.
void printNumbered(const char *text, int64_t first, int64_t marked) {
  OutStream &os = outs();
  // Collects output so that it reaches the stream in whole pieces. It must be flushed before each
  // colour change, or text gathered earlier would come out in the new colour.
  std::string pending;
  int64_t line = first;
  bool atStart = true;
  char gutter[32];
  for (const char *c = text; *c; ++c) {
    if (atStart) {
      std::snprintf(gutter, sizeof gutter,
                    "%c%5lld: ", line == marked ? '*' : ' ', (long long)line);
      pending += gutter;
      // The gutter goes out before the colour is switched on, which leaves the number plain and
      // highlights only the source text.
      if (line == marked) {
        os << pending;
        pending.clear();
        os.changeColor(OutStream::Green);
      }
      atStart = false;
    }
    // Carriage returns are dropped so that files with CRLF line ends print like those with plain
    // line feeds.
    if (*c == '\r')
      continue;
    pending += *c;
    if (*c == '\n') {
      os << pending;
      pending.clear();
      // Called after each complete line, marked or not, so the highlight cannot run into the line
      // that follows.
      os.resetColor();
      ++line;
      atStart = true;
    }
  }
  // Writes what is left when the text does not end in a line break; otherwise pending is already
  // empty.
  os << pending;
}

// An explicit address wins over the processor, whose pc is read only when "addr" is missing. The
// address is turned into a file and line, then into text, and each of these steps can fail with
// its own message and status 1.
int listSource(cl::Interpreter *, const Named &named, const Positional &) {
  int status = 0;
  dwarf::DebugInfo *info = currentDwarf(status);
  if (!info)
    return status;
  int64_t lines = cl::integerOr(named, "lines", 5);
  int64_t address = 0;
  if (!cl::intArg(named, "addr", address)) {
    vorn_Object *cpu = cl::objectArg(named, "cpu");
    if (!cpu) {
      errs() << "neither addr nor cpu specified\n";
      return 1;
    }
    const vorn_CpuIface *iface = cpuIfaceOf(cpu);
    if (!iface) {
      errs() << "object does not implement CpuIface\n";
      return 1;
    }
    address = int64_t(iface->getPc(cpu));
  }
  vorn_SourceLoc loc = info->getSourceLocForAddr(uint64_t(address));
  if (!loc.File) {
    errs() << "could not get filename\n";
    return 1;
  }
  // The location's path is overwritten by the next query: keep a copy.
  std::string file = loc.File;
  // The location is passed on to the next query, so its path must point to the copy and not to
  // storage which that query may overwrite while reading it.
  loc.File = file.c_str();
  // A negative count is refused here, because its conversion to unsigned would ask for an enormous
  // number of lines. It then takes the same failure path as source that cannot be read.
  const char *text =
      lines < 0 ? nullptr
                : info->getSourceLinesAroundLoc(&loc, unsigned(lines));
  if (!text) {
    errs() << "could not get source from: " + file + "\n";
    return 1;
  }
  // The file name goes to the error stream, so the normal output holds nothing but the numbered
  // source.
  errs() << "in " + file + "\n";
  printNumbered(text, int64_t(loc.Line) - lines, loc.Line);
  return 0;
}

// Goes from function name to address range, from the range's first address to its unit, and from
// the unit to its line-number program. The whole program of that unit is printed, not just the
// rows of the function. An unknown function gives status 1, a missing unit or program -1.
int printLineProg(cl::Interpreter *, const Named &named, const Positional &) {
  DwarfContext chosen = chosenDwarf(named, 1);
  if (!chosen.Info)
    return chosen.Status;
  dwarf::DebugInfo *info = chosen.Info;
  const char *func = cl::textArg(named, "func");
  auto range = info->getAddressRange(func);
  if (!range) {
    // The name is guarded only for the message.
    errs() << std::string("could not get address range for '") +
                  (func ? func : "") + "'\n";
    return 1;
  }
  dwarf::CompilationUnit *unit = info->getCompUnitForAddress(range->first);
  if (!unit) {
    errs() << "no compilation unit found for address " + hex(range->first) +
                  "\n";
    return -1;
  }
  dwarf::LineNumberProgram *program = unit->getLineNumberProgram();
  if (!program) {
    errs() << "no line number program found\n";
    return -1;
  }
  program->print();
  return 0;
}

// Reads the object file's symbol table and never asks for DWARF information, so it also works for
// a context made from symbols alone.
int listRanges(cl::Interpreter *, const Named &named, const Positional &) {
  Ctxt *context = chosenContext(named);
  if (!context)
    return 1;
  const ObjectFile &image = *context->ObjFile;
  std::string out = "SYMTABS\n";
  struct Pass {
    const char *Title;
    bool Local;
    bool Func;
  };
  // The table is walked once for each row, which groups the output by kind and scope without
  // sorting; within a group the symbols keep their table order.
  const Pass passes[] = {{"FUNCTION GLOBAL ", false, true},
                         {"OBJECT GLOBAL ", false, false},
                         {"FUNCTION LOCAL ", true, true},
                         {"OBJECT LOCAL ", true, false}};
  for (const Pass &pass : passes) {
    for (size_t i = 0, n = image.getNumSymbols(); i < n; ++i) {
      const Symbol *symbol = image.getSymbol(i);
      // Each pass takes only functions or only data, so symbols that are neither, such as section
      // symbols, appear in no group.
      if (!symbol || (pass.Func ? !symbol->isFunc() : !symbol->isData()))
        continue;
      if (pass.Local ? !symbol->isLocal() : !symbol->isGlobal())
        continue;
      out += pass.Title;
      // Local names may repeat across source files, so the file name is put in front to tell them
      // apart. Global names stand alone.
      if (pass.Local) {
        const char *file = symbol->getFileName();
        out += std::string(file ? file : "") + ":";
      }
      // The end shown is the last address inside the symbol, hence the - 1: a local function step
      // of util.c at 0x1000 with size 0x20 prints as "util.c:step: 0x1000 - 0x101f".
      out += std::string(symbol->getName() ? symbol->getName() : "") + ": " +
             hex(symbol->getAddress()) + " - " +
             hex(symbol->getAddress() + symbol->getSize() - 1) + "\n";
    }
  }
  outs() << out;
  return 0;
}

// Units are listed in the container's order with their base address. Language and name may be
// absent from a unit, and placeholders then keep the line complete. Without DWARF the status is
// -11, unlike the -1 or 1 of the other commands.
int listCompUnits(cl::Interpreter *, const Named &named, const Positional &) {
  DwarfContext chosen = chosenDwarf(named, -11);
  if (!chosen.Info)
    return chosen.Status;
  dwarf::DebugInfo *info = chosen.Info;
  std::string out = "Compilation Units:\n";
  for (const auto &entry : info->CompUnits) {
    const dwarf::CompilationUnit &unit = *entry.second;
    const char *language = unit.getLanguageName();
    const char *name = unit.getName();
    out += "\t" + hex(unit.getBaseAddress()) + ": (" +
           (language ? language : "<unknown language>") + ") " +
           (name ? name : "<unknown cu-name>") + "\n";
  }
  outs() << out;
  return 0;
}

cl::Command LoadCtxt("experimental-debug-load-ctxt",
                     {cl::Option("mem", voCOK_Obj, true, "Memory space object",
                                 "", false),
                      cl::Option("file", voCOK_Path, true,
                                 "Path to file to load", "", false)},
                     loadCtxt, "", {}, {});

// Declares its own "ctxt" option instead of using ctxtOption(), because falling back to the
// current context when the name is left out is not offered here; the same holds for setting the
// context.
cl::Command DisposeCtxt("experimental-debug-dispose-ctxt",
                        {cl::Option("ctxt", voCOK_String, true,
                                    "Name of debugging context", "", false)},
                        disposeCtxt, "", {}, {});

// Neither the processor nor the address is mandatory to the parser, since either one is enough;
// listSource reports the case where both are missing.
cl::Command ListSource(
    "experimental-debug-list-source",
    {cl::Option("cpu", voCOK_Obj, false,
                "CPU whose PC will be used to list source", "", false),
     cl::Option("addr", voCOK_Int, false, "Address to list source around", "",
                false),
     cl::Option("lines", voCOK_Int, false, "Lines around address (default 5)",
                "", false)},
    listSource, "", {}, {});

cl::Command ListContexts("experimental-debug-list-contexts", {}, listContexts,
                         "", {}, {});

cl::Command SetContexts("experimental-debug-set-context",
                        {cl::Option("ctxt", voCOK_String, true,
                                    "Debugging context name", "", false)},
                        setContext, "", {}, {});

cl::Command RemapPath("experimental-debug-remap-path",
                      {cl::Option("from", voCOK_String, true, "", "", false),
                       cl::Option("to", voCOK_Path, false, "", "", false)},
                      remapPath, "", {}, {});

cl::Command AddPath("experimental-debug-add-path",
                    {cl::Option("path", voCOK_Path, true, "", "", false)},
                    addPath, "", {}, {});

cl::Command PrintLineProg("experimental-debug-print-linenum-prog",
                          {ctxtOption(), cl::Option("func", voCOK_String, true,
                                                    "function", "", false)},
                          printLineProg, "", {}, {});

// Takes only the shared context option, so without it the current context is listed.
cl::Command ListCtxtData("experimental-debug-list-ranges", {ctxtOption()},
                         listRanges, "", {}, {});

cl::Command ListCtxtCompUnits("experimental-debug-list-cu", {ctxtOption()},
                              listCompUnits, "", {}, {});

} // namespace
