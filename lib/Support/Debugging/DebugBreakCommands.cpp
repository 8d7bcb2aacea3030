//===- DebugBreakCommands.cpp - Debug commands for breakpoints and variables -===//
//
// The "experimental-debug-" commands that set execution breakpoints by
// address, line, relative line, file and line or function through the
// context's break manager, change what a breakpoint does when hit, feed a
// made-up fetch to the break manager, and read and list the variables of
// the function a processor is in.
//
//===----------------------------------------------------------------------===//

#include "DebugCommandSupport.h"

#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/DWARF/SourceRecords.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/OutStream.h"

#include <cstring>

using namespace vorn;
using namespace vorn::debugging;
using namespace vorn::debugging::commands;

namespace {

// Turns command-line arguments into changes to a context's break manager and into reads of a
// processor's variables. The breakpoint handlers pick a context, resolve a location to one address
// through the DWARF information where needed, and create a fetch breakpoint there; the later
// commands find it again by the id printed at that point. The variable handlers start from the
// processor's pc, which selects the function whose entries are searched. State lives in the
// context and in the debugging manager, so a change made by one command is seen by the next. The
// command objects at the end tie each name and its options to a handler.
BreakPoint *breakAt(Ctxt &context, uint64_t address) {
  return context.Breakpoints.createHandler(BreakPoint::Fetch, address);
}

// Creation can yield null, which is shown as id 0 so that the message can still be built.
std::string idOf(const BreakPoint *bp) {
  return std::to_string(bp ? bp->Id : 0);
}

// The breakpoint is created while the message is being built, so this call is what sets it, not
// just what reports it. No DWARF lookup is involved: the address is used as given.
void reportAddressBreak(Ctxt &context, uint64_t address) {
  outs() << "Breakpoint " + idOf(breakAt(context, address)) + " set " +
                " @ " + hex(address) + "\n";
}

// Shared by the two location kinds that start from the pc: a bare line needs it to find the
// compilation unit, a relative line to find the current source line.
const char *const NoCpu = "could not get current CPU cannot determine break loc\n";

/// Sets the breakpoint that \p text names; the command's status, or 0.
int breakAtLocation(Ctxt &context, dwarf::DebugInfo &info, const char *text,
                    bool haveCpu, uint64_t pc) {
  // The meaning of Words depends on Kind: a word can hold a line number, a signed offset, an
  // address or a pointer to characters. Each case therefore casts only the words that belong to
  // its own kind.
  vorn_DebugBreakLoc loc = vorn_debugParseBreakStr(text);
  switch (loc.Kind) {
  case BK_Line: {
    if (!haveCpu) {
      errs() << NoCpu;
      return 1;
    }
    // A bare line number has no file, so the file is taken to be the primary source of the unit
    // that contains pc. A line in a header included by that unit needs the file and line form
    // instead.
    dwarf::CompilationUnit *unit = info.getCompUnitForAddress(pc);
    const char *name = unit ? unit->getName() : nullptr;
    if (!name) {
      errs() << "could not get name for CU\n";
      return 1;
    }
    // The name is normalised before the lookup, and the same normalised path appears in both
    // messages.
    std::string path = fs::normalisePath(name);
    int64_t line = int64_t(loc.Words[0]);
    std::optional<uint64_t> address = info.getBreakLoc(path.c_str(), line);
    if (!address) {
      errs() << "could not get address for " + path + "\n";
      return -1;
    }
    // The address is known to exist here, so the breakpoint is created only after a successful
    // lookup; a failed one leaves the break manager untouched.
    outs() << "Breakpoint " + idOf(breakAt(context, *address)) + " set at " +
                  path + ":" + std::to_string(line) + " @ " + hex(*address) +
                  "\n";
    return 0;
  }
  case BK_RelativeLine: {
    if (!haveCpu) {
      errs() << NoCpu;
      return 1;
    }
    vorn_SourceLoc here = info.getSourceLocForAddr(pc);
    int64_t target = int64_t(here.Line) + int64_t(loc.Words[0]);
    // The path is copied before getBreakLoc runs, because a later query may overwrite the storage
    // that here.File points to. The copy also serves the success message.
    std::string file = here.File ? here.File : "";
    std::optional<uint64_t> address;
    // Without a source file for pc there is nothing to look up, so address stays empty and the
    // same message covers both failures.
    if (here.File)
      address = info.getBreakLoc(file.c_str(), target);
    if (!address) {
      errs() << "could not get address for line" + std::to_string(target) +
                    "\n";
      return 1;
    }
    outs() << "Breakpoint " + idOf(breakAt(context, *address)) + " set at " +
                  file + ":" + std::to_string(target) + " @ " +
                  hex(*address) + "\n";
    return 0;
  }
  case BK_FileLine: {
    const char *first = reinterpret_cast<const char *>(loc.Words[0]);
    const char *last = reinterpret_cast<const char *>(loc.Words[1]);
    // The two words point to the first and the last character of the file name, both included,
    // hence the + 1. For main.c the pointers are 5 apart and the length is 6. The name is not
    // terminated at its end, so it has to be copied into a string before it is used as one.
    std::string file(first, size_t(last - first) + 1);
    int64_t line = int64_t(loc.Words[2]);
    vorn_logDebugFunc(nullptr, "file with line '%s'", file.c_str());
    std::optional<uint64_t> address = info.getBreakLoc(file.c_str(), line);
    if (!address) {
      errs() << "could not get address for line " + file + ":" +
                    std::to_string(line) + "\n";
      return 0;
    }
    outs() << "Breakpoint " + idOf(breakAt(context, *address)) + " set at " +
                  file + ":" + std::to_string(line) + " @ " + hex(*address) +
                  "\n";
    return 0;
  }
  case BK_Function: {
    // Unlike the file name above, this word points to a terminated string and can be used
    // directly.
    const char *name = reinterpret_cast<const char *>(loc.Words[0]);
    auto range = info.getAddressRange(name);
    if (!range) {
      outs() << std::string("cound not get address range for '") + name +
                    "'\n";
      return 1;
    }
    // Only the start of the range matters: the breakpoint sits on the function's first address,
    // before any of its instructions have run.
    outs() << "Breakpoint " + idOf(breakAt(context, range->first)) +
                  " set at " + name + " @ " + hex(range->first) + "\n";
    return 0;
  }
  // The one kind that uses neither the processor nor the DWARF information.
  case BK_Address:
    reportAddressBreak(context, loc.Words[0]);
    return 0;
  default:
    errs() << "break location cannot be parsed\n";
    return 1;
  }
}

// The location is handled before the plain address, and both may be given: each then sets its own
// breakpoint. A nonzero status from the location ends the command before the address is looked at.
// With neither option the command sets nothing and returns 0.
int setBreakPoint(cl::Interpreter *, const Named &named, const Positional &) {
  // This check comes before the options are read, so even a break by plain address needs a context
  // with DWARF information.
  DwarfContext chosen = chosenDwarf(named, -1);
  if (!chosen.Info)
    return chosen.Status;
  Ctxt *context = chosen.Context;
  dwarf::DebugInfo *info = chosen.Info;
  // Kept apart from pc because 0 is a possible program counter and cannot stand for a missing
  // processor.
  bool haveCpu = false;
  uint64_t pc = 0;
  // The processor is optional, but an object that is given must offer a usable interface, even
  // when the location would not need its pc.
  if (vorn_Object *cpu = cl::objectArg(named, "cpu")) {
    const vorn_CpuIface *iface = cpuIfaceOf(cpu);
    if (!iface) {
      errs() << "object does not implement CpuIface\n";
      return 1;
    }
    pc = iface->getPc(cpu);
    haveCpu = true;
  }
  if (const char *loc = cl::textArg(named, "loc")) {
    int status = breakAtLocation(*context, *info, loc, haveCpu, pc);
    if (status != 0)
      return status;
  }
  int64_t address = 0;
  if (cl::intArg(named, "addr", address))
    reportAddressBreak(*context, uint64_t(address));
  return 0;
}

/// The breakpoint named by the "id" option, or null after the message.
BreakPoint *namedBreakPoint(const Named &named) {
  // Ids are looked up in the chosen context only, so a breakpoint set in another context needs the
  // same "ctxt" option here.
  Ctxt *context = chosenContext(named);
  if (!context) {
    errs() << "No debugging context\n";
    return nullptr;
  }
  int64_t id = cl::integerOr(named, "id", 0);
  BreakPoint *bp = context->Breakpoints.getBreakForID(uint64_t(id));
  if (!bp)
    errs() << std::to_string(id) + " is not a valid break point id\n";
  return bp;
}

/// Applies \p change to the breakpoint that the "id" option names.
template <class Change>
int changeNamedBreakPoint(const Named &named, Change change) {
  // A missing context and an unknown id both give status 1; namedBreakPoint has already written
  // the message that tells them apart.
  BreakPoint *bp = namedBreakPoint(named);
  if (!bp)
    return 1;
  change(*bp);
  return 0;
}

// Touches only the printing flag. What the breakpoint does to the simulation is held in Action and
// stays as it was, so a muted breakpoint can still stop.
int muteBreak(cl::Interpreter *, const Named &named, const Positional &) {
  return changeNamedBreakPoint(named,
                               [](BreakPoint &bp) { bp.PrintOnHit = false; });
}

int demuteBreak(cl::Interpreter *, const Named &named, const Positional &) {
  return changeNamedBreakPoint(named,
                               [](BreakPoint &bp) { bp.PrintOnHit = true; });
}

// Sets the action alone; a muted breakpoint stays muted. ignoreBreak is the counterpart, and the
// breakpoint remains registered under its id in both cases.
int stopBreak(cl::Interpreter *, const Named &named, const Positional &) {
  return changeNamedBreakPoint(named,
                               [](BreakPoint &bp) { bp.Action = Stop; });
}

int ignoreBreak(cl::Interpreter *, const Named &named, const Positional &) {
  return changeNamedBreakPoint(named,
                               [](BreakPoint &bp) { bp.Action = Resume; });
}

// Calls the same handler object that holds the real breakpoints, so the answer reflects their
// current actions. The command reports that answer in the log and returns 0 whichever it is.
int simulateBreak(cl::Interpreter *, const Named &named, const Positional &) {
  Ctxt *context = chosenContext(named);
  if (!context)
    return 1;
  vorn_Object *cpu = cl::objectArg(named, "cpu");
  uint64_t address = uint64_t(cl::integerOr(named, "addr", 0));
  vorn_MemTransaction mt;
  // The fields not set below must be zero rather than leftover stack contents, since the whole
  // transaction is handed to the handler.
  std::memset(&mt, 0, sizeof mt);
  // Virtual and physical address are made equal, as if no translation took place, so the handler
  // sees the given address in whichever field it reads.
  mt.Va = address;
  mt.Pa = address;
  uint32_t answer = context->Breakpoints.handleFetch(cpu, &mt);
  if (answer == Resume)
    vorn_logTargetInfo(cpu, "ignoring");
  else if (answer == Stop)
    vorn_logTargetInfo(cpu, "stopping");
  return 0;
}

// Sets a flag on the manager itself, not on a context, so it needs no options and does not depend
// on the current context. No command here clears it again.
int autoResume(cl::Interpreter *, const Named &, const Positional &) {
  Manager::getDebuggingManager()->AutoResumeEnabled = true;
  return 0;
}

/// DW_OP_addr: the operation of a location that is one fixed address.
constexpr uint8_t OpAddr = 0x03;

/// The address of a variable at file scope: a DW_OP_addr location of a
/// unit-level entry (the unit of \p pc first, then the others), else a
/// global data symbol of the name.
std::optional<uint64_t> staticAddress(Ctxt &context, dwarf::DebugInfo &info,
                                      uint64_t pc, const char *name) {
  // Searches one unit and yields the first usable match. A candidate that fails a check is skipped
  // rather than ending the search, because a declaration without a location may precede the
  // definition of the same name.
  auto fromUnit = [name](const dwarf::Unit *unit) -> std::optional<uint64_t> {
    if (!unit || !unit->Root)
      return std::nullopt;
    // Only direct children of the unit are visited, so locals and statics inside functions are not
    // found here.
    for (const auto &child : unit->Root->getChildren()) {
      if (!child || !child->Abbrev || child->getTag() != dwarf::DW_TAG_variable)
        continue;
      const char *childName = child->getDIEName();
      if (!childName || std::strcmp(childName, name) != 0)
        continue;
      const dwarf::Attribute *loc = child->findAttribute(dwarf::DW_AT_location);
      if (!loc)
        continue;
      // Newer producers write the location as an expression form, older ones as a block; the bytes
      // inside have the same layout.
      std::vector<uint8_t> bytes = loc->getForm() == dwarf::DW_FORM_exprloc
                                       ? loc->getExprLoc()
                                       : loc->getBlock();
      // The expression must be the opcode plus exactly one address and nothing else: with 4-byte
      // addresses that is 5 bytes. A longer expression computes something more, so its first
      // operand alone would not be the variable's address. The limit of 8 keeps the value within
      // 64 bits.
      unsigned size = unit->AddressSize;
      if (size == 0 || size > 8 || bytes.size() != size + 1u ||
          bytes[0] != OpAddr)
        continue;
      // The address bytes are read most significant first. The bytes 03 40 00 12 34 give 0x40,
      // 0x4000, 0x400012 and finally 0x40001234.
      uint64_t address = 0;
      for (unsigned i = 1; i <= size; ++i)
        address = address << 8 | bytes[i];
      return address;
    }
    return std::nullopt;
  };
  // The unit around pc comes first so that, of several file-level variables with one name, the one
  // visible to the running code wins.
  dwarf::CompilationUnit *own = info.getCompUnitForAddress(pc);
  if (auto address = fromUnit(own))
    return address;
  // The unit already searched is skipped. When pc lies in no unit, own is null and every unit is
  // searched.
  for (const auto &entry : info.CompUnits)
    if (entry.second.get() != own)
      if (auto address = fromUnit(entry.second.get()))
        return address;
  // The symbol table is the last resort, for names that the DWARF entries do not place.
  if (std::optional<Object> symbol = context.getObj(name))
    return symbol->Start;
  return std::nullopt;
}

/// What the variable commands read: the chosen context, its DWARF
/// information and the processor of the "cpu" option.
struct VariableScope {
  Ctxt *Context = nullptr;
  dwarf::DebugInfo *Info = nullptr;
  vorn_Object *Cpu = nullptr;
  const vorn_CpuIface *Iface = nullptr;
};

/// Fills \p scope; otherwise, after the message, the status to return.
int findVariableScope(const Named &named, VariableScope &scope) {
  DwarfContext chosen = chosenDwarf(named, -1);
  if (!chosen.Info)
    return chosen.Status;
  scope.Context = chosen.Context;
  scope.Info = chosen.Info;
  scope.Cpu = cl::objectArg(named, "cpu");
  scope.Iface = cpuIfaceOf(scope.Cpu);
  return scope.Iface ? 0 : 1;
}

// The interfaces are checked before anything is evaluated. The name is then resolved from the
// innermost scope outwards: first the function at pc, then file scope. A location in memory is
// read through the processor's own memory interface.
int readVar(cl::Interpreter *, const Named &named, const Positional &) {
  VariableScope scope;
  if (int status = findVariableScope(named, scope))
    return status;
  Ctxt *context = scope.Context;
  dwarf::DebugInfo *info = scope.Info;
  vorn_Object *cpu = scope.Cpu;
  const vorn_CpuIface *iface = scope.Iface;
  auto *memory = static_cast<const vorn_MemoryIface *>(
      vorn_getInterface(cpu, "MemoryIface", 0));
  if (!memory || !memory->readBytes) {
    errs() << "cpu does not implement MemoryIface\n";
    return 1;
  }
  const char *variable = cl::textArg(named, "variable");
  // A missing name becomes an empty string, so that the calls below always get a valid pointer.
  std::string name = variable ? variable : "";
  uint64_t pc = iface->getPc(cpu);
  dwarf::VariableLocation location = info->computeLoc(cpu, pc, name.c_str());
  // Not a local or parameter of the function at pc: a variable at file
  // scope, in memory.
  if (location.Kind == dwarf::VariableLocation::LK_None)
    if (std::optional<uint64_t> address =
            staticAddress(*context, *info, pc, name.c_str()))
      location = {dwarf::VariableLocation::LK_Memory, *address};
  switch (location.Kind) {
  case dwarf::VariableLocation::LK_Memory: {
    // Four bytes are read whatever type the variable has, and they are shown as an unsigned
    // decimal: an int holding -1 prints 4294967295. The value is printed only when all four bytes
    // arrived.
    uint32_t word = 0;
    if (memory->readBytes(cpu, &word, location.RegOrAddr, 4, 2) == 4)
      outs() << name + " = " + std::to_string(word) + "\n";
    else
      errs() << "could not access memory at " + hex(location.RegOrAddr) +
                    "\n";
    return 0;
  }
  case dwarf::VariableLocation::LK_Register:
    errs() << "found register for " + name + "\n";
    return 0;
  default:
    errs() << "could not determine location for " + name + "\n";
    return 1;
  }
}

// Lists only the direct children of the function entry, so variables of nested blocks do not
// appear. No location is evaluated, which means that a name listed here may still have no readable
// value at this pc.
int listVar(cl::Interpreter *, const Named &named, const Positional &) {
  VariableScope scope;
  if (int status = findVariableScope(named, scope))
    return status;
  dwarf::DebugInfo *info = scope.Info;
  vorn_Object *cpu = scope.Cpu;
  const vorn_CpuIface *iface = scope.Iface;
  dwarf::DebugInfoEntry *function =
      info->getFunctionDIEForAddress(iface->getPc(cpu));
  if (!function)
    return 1;
  std::string out;
  for (const auto &child : function->getChildren()) {
    if (!child || !child->Abbrev)
      continue;
    // Serves as both the line's prefix and the filter: it stays null for entries that are neither
    // variable nor parameter, and then no name is fetched.
    const char *start = nullptr;
    if (child->getTag() == dwarf::DW_TAG_variable)
      start = "\tvariable: ";
    else if (child->getTag() == dwarf::DW_TAG_formal_parameter)
      start = "\tparam: ";
    const char *name = start ? child->getDIEName() : nullptr;
    if (!name)
      continue;
    out += std::string(start) + name;
    // The type is added only if the reference resolves to an entry with a name. Pointer types
    // usually have none, so for main an int argc shows as "param: argc : int" while argv shows
    // without a type.
    if (const dwarf::Attribute *type = child->findAttribute(dwarf::DW_AT_type))
      if (dwarf::DebugInfoEntry *typeEntry = type->getRef())
        if (const char *typeName = typeEntry->getDIEName())
          out += std::string(" : ") + typeName;
    out += "\n";
  }
  outs() << out;
  return 0;
}

// Built by a function so that the four commands that work on an existing breakpoint share one
// declaration.
cl::Option idOption() {
  return cl::Option("id", voCOK_Int, true, "Break point ID", "", false);
}

// The processor, location and address options are all optional to the parser because which of them
// are needed depends on the kind of location; breakAtLocation makes that check.
cl::Command SetBreakPoint(
    "experimental-debug-break",
    {ctxtOption(),
     cl::Option("cpu", voCOK_Obj, false, "CPU (for relative breakpoints)", "",
                false),
     cl::Option("loc", voCOK_String, false, "Breakpoint location", "", false),
     cl::Option("addr", voCOK_Int, false, "Breakpoint address", "", false)},
    setBreakPoint, "", {}, {});

cl::Command MuteBreakPoint(
    "experimental-debug-mute-break", {ctxtOption(), idOption()}, muteBreak,
    "Mute break point, when hit no message will be printed.", {}, {});

cl::Command DemuteBreakPoint(
    "experimental-debug-demute-break", {ctxtOption(), idOption()}, demuteBreak,
    "Unmute break point, when hit a message will be printed.", {}, {});

cl::Command StopBreakPoint("experimental-debug-stop-break",
                           {ctxtOption(), idOption()}, stopBreak,
                           "Set break point action to stop simulator.", {},
                           {});

cl::Command IgnoreBreakPoint(
    "experimental-debug-ignore-break", {ctxtOption(), idOption()}, ignoreBreak,
    "Set break point action to resume simulator. I.e. sim should ignore it.",
    {}, {});

// The "addr" value is used for both addresses of the fetch, so no breakpoint has to exist there
// for the command to run.
cl::Command SimulateBreakPoint(
    "experimental-debug-simulate-break",
    {ctxtOption(),
     cl::Option("cpu", voCOK_Obj, true, "CPU triggering the break", "", false),
     cl::Option("addr", voCOK_Int, true, "Breakpoint address", "", false)},
    simulateBreak, "", {}, {});

// The processor is needed twice: its pc selects the scope and its memory interface supplies the
// value.
cl::Command ReadVar(
    "experimental-debug-read-variable",
    {ctxtOption(), cl::Option("cpu", voCOK_Obj, true, "Processor", "", false),
     cl::Option("variable", voCOK_String, true, "Variable name", "", false)},
    readVar, "", {}, {});

cl::Command ListVar("experimental-debug-list-variables",
                    {ctxtOption(),
                     cl::Option("cpu", voCOK_Obj, true, "Processor", "",
                                false)},
                    listVar, "", {}, {});

cl::Command AutoResume("experimental-debug-enable-auto-resume", {}, autoResume,
                       "", {}, {});

} // namespace
