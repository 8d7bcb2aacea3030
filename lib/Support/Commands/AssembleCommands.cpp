//===- AssembleCommands.cpp - memory-assemble and memory-disassemble ------===//
//
// "memory-assemble" stores one assembled instruction, as often as asked, at
// consecutive words; "memory-disassemble" lists instructions with their
// addresses, words and texts, by physical or virtual address or for a
// function of the current debugging context. Each command remembers the
// address after the last word it handled (and the disassembler whether that
// address is virtual) for the next call without an address.
//
// Both reach memory through the processor's "memAccessL2" reference; a
// processor without one, or without a "CpuIface", is refused rather than
// called through the missing reference.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/Debugging/DebuggingContext.h"
#include "vorn/Support/Debugging/DebuggingManager.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

struct AssembleState {
  uint64_t nextAddr = 0;
};
struct DisassembleState {
  uint64_t nextAddr = 0;
  bool virtualMode = false;
};

AssembleState &assembleState() {
  static AssembleState s;
  return s;
}
DisassembleState &disassembleState() {
  static DisassembleState s;
  return s;
}

bool hasMemAccess(vorn_Object *cpu) {
  vorn_Propval v = vorn_readProp(cpu, "memAccessL2", 0);
  return v.Typ == voTY_IfaceRef && v.IfaceRef.Obj && v.IfaceRef.Iface;
}

int memoryAssemble(cl::Interpreter *, const Named &named, const Positional &) {
  AssembleState &state = assembleState();
  int64_t addr = 0;
  if (cl::intArg(named, "addr", addr))
    state.nextAddr = uint64_t(addr);
  int32_t count = int32_t(cl::integerOr(named, "count", 1));
  const char *instr = cl::textArg(named, "instr");
  vorn_Object *cpu = cl::objectArg(named, "cpu");
  if (count <= 0)
    return 0;
  if (!cpu || !hasMemAccess(cpu)) {
    errs() << "'" << objectNameOrEmpty(cpu)
           << "' has no memory to assemble into\n";
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    vorn_assembleToMemory(cpu, instr ? instr : "", state.nextAddr);
    state.nextAddr += 4;
  }
  return 0;
}

std::string printedNumber(const char *format, uint64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

int memoryDisassemble(cl::Interpreter *, const Named &named,
                      const Positional &) {
  DisassembleState &state = disassembleState();
  int64_t addr = 0;
  if (cl::intArg(named, "addr", addr))
    state.nextAddr = uint64_t(addr);
  if (cl::intArg(named, "va", addr)) {
    state.nextAddr = uint64_t(addr);
    state.virtualMode = true;
  }
  if (cl::intArg(named, "pa", addr)) {
    state.nextAddr = uint64_t(addr);
    state.virtualMode = false;
  }
  int32_t count = int32_t(cl::integerOr(named, "count", 1));
  vorn_Object *cpu = cl::objectArg(named, "cpu");
  const auto *ci = static_cast<const vorn_CpuIface *>(
      cpu ? vorn_getInterface(cpu, "CpuIface", 0) : nullptr);
  if (!ci || !ci->getPc || !ci->translateAddress) {
    errs() << "'" << objectNameOrEmpty(cpu) << "' is not a valid cpu\n";
    return 1;
  }
  if (!hasMemAccess(cpu)) {
    errs() << "'" << objectNameOrEmpty(cpu)
           << "' has no memory to disassemble\n";
    return 1;
  }
  const auto *si = static_cast<const vorn_SparcIface *>(
      vorn_getInterface(cpu, "SparcIface", 0));

  if (const char *func = cl::textArg(named, "func")) {
    state.virtualMode = true;
    if (debugging::Ctxt *ctxt =
            debugging::Manager::getDebuggingManager()->Current) {
      auto f = ctxt->getFunc(func);
      if (!f) {
        vorn_logError(cpu, "no such function '%s'", func);
        return 1;
      }
      state.nextAddr = f->getRange().first;
      count = int32_t(f->getRange().second >> 2);
    }
  }

  uint64_t pc = ci->getPc(cpu);
  uint32_t npc = 0, tbr = 0;
  if (si) {
    npc = si->getNPc ? si->getNPc(cpu) : 0;
    tbr = si->getTbr ? si->getTbr(cpu) : 0;
  }
  std::string listing;
  for (int32_t i = 0; i < count; ++i) {
    uint64_t pa = state.nextAddr;
    if (state.virtualMode) {
      uint32_t flags = 0;
      pa = ci->translateAddress(cpu, state.nextAddr, &flags);
      if (flags == 1) {
        vorn_logError(cpu, "invalid va = 0x%.8lx to pa translation",
                      (unsigned long)state.nextAddr);
        return 1;
      }
    }
    char *text = vorn_disassembleMemory(cpu, pa);
    uint32_t word = 0;
    vorn_memoryRead(cpu, &word, pa, 4, 2);
    if (state.virtualMode) {
      if (state.nextAddr == pc)
        listing += "( pc) ";
      else if (si && state.nextAddr == npc)
        listing += "(npc) ";
      else if (si && state.nextAddr == tbr)
        listing += "(tbr) ";
      else
        listing += "      ";
    }
    listing += printedNumber("%08" PRIx64, state.nextAddr) + " " +
               printedNumber("%09" PRIx64, pa) + " ";
    if (text) {
      listing += printedNumber("%08" PRIx64, word) + " " + text + "\n";
      std::free(text);
    } else {
      listing += "<unknown instruction>\n";
    }
    state.nextAddr += 4;
  }
  outs() << listing;
  return 0;
}

cl::Command memory_assemble(
    "memory-assemble",
    {cl::Option("cpu", voCOK_Obj, true, "", "", false),
     cl::Option("instr", voCOK_String, true, "", "", false),
     cl::Option("addr", voCOK_Int, false, "", "", false),
     cl::Option("count", voCOK_Int, false, "", "", false)},
    memoryAssemble, "assemble instruction", {"as", "assemble"}, {});

cl::Command memory_disassemble(
    "memory-disassemble",
    {cl::Option("cpu", voCOK_Obj, true, "", "", false),
     cl::Option("func", voCOK_String, false, "Function to disassemble", "",
                false),
     cl::Option("va", voCOK_Int, false, "", "", false),
     cl::Option("pa", voCOK_Int, false, "", "", false),
     cl::Option("addr", voCOK_Int, false, "", "", false),
     cl::Option("count", voCOK_Int, false, "number of instructions", "",
                false)},
    memoryDisassemble, "disassemble memory range", {"dis", "disassemble"},
    {});

} // namespace
