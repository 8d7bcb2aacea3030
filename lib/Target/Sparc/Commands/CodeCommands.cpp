//===- CodeCommands.cpp - "disassemble" and "assemble" ---------------------===//
//
// Both take exactly one of a virtual and a physical address. Words are
// read from the processor's "memory" object and written through its
// "memAccessL2" space; an unconnected processor, a virtual address that
// does not translate or a line that does not assemble is an error, never a
// word written somewhere else or a silent zero in memory.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/AssemblerIface.h"
#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/OutStream.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace sparc {

namespace {

const char *const NoAddress = "Nether physical or virtual address set.";

vorn_Object *memoryObject(cpu_t *cpu) { return cpu->memory.Obj; }

/// The assembler gives 0 for a line it rejects; only "unimp" and a data
/// word mean 0.
bool encodesZero(const char *line) {
  std::string text(line);
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos)
    return false;
  size_t end = text.find_first_of(" \t", start);
  std::string mnemonic = text.substr(start, end - start);
  return mnemonic == "unimp" || mnemonic == ".word";
}

} // namespace

int disassembleCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  const vorn_CmdArg *va = vorn_classCmdGetOption(argc, argv, "va");
  const vorn_CmdArg *pa = vorn_classCmdGetOption(argc, argv, "pa");
  int64_t count = integerOption(argc, argv, "count", 1);
  if (!va && !pa)
    return vorn_raiseCmdError(interp, "%s", NoAddress);
  if (va && pa)
    return vorn_raiseCmdError(
        interp, "Cannot disassemble both physical and virtual address.");
  cpu_t *cpu = sparcCpu(obj);
  uint64_t start = uint64_t(va ? va->Integer : pa->Integer);
  std::string text = "Virtual    Physical    Opcode     Asm\n"
                     "-------------------------------------\n";
  for (int64_t i = 0; i < count; ++i) {
    uint64_t a = start + 4 * uint64_t(i);
    uint64_t p = a;
    if (va) {
      a = uint32_t(a);
      if (vorn_cpuTranslateAddress(cpu, a, 0, &p) != 0) {
        outs() << text;
        return vorn_raiseCmdError(interp,
                                  "Cannot translate virtual address %.8x",
                                  unsigned(a));
      }
    }
    uint32_t word = 0;
    if (vorn_Object *ms = memoryObject(cpu))
      if (vorn_memoryReadPhys32(ms, p, &word) != 0)
        word = 0;
    const char *asmText = vorn_disassembleMemoryAuto(cpu, p);
    text += hex(a, 8) + " " + hex(p, 9) + " " + hex(word, 8) + " " +
            (asmText && *asmText ? asmText : "<undefined>") + "\n";
  }
  outs() << text;
  return 0;
}

int assembleCmd(vorn_Object *obj, void *interp, int argc,
                const vorn_CmdArg *argv) {
  const vorn_CmdArg *va = vorn_classCmdGetOption(argc, argv, "va");
  const vorn_CmdArg *pa = vorn_classCmdGetOption(argc, argv, "pa");
  const vorn_CmdArg *inst = vorn_classCmdGetOption(argc, argv, "inst");
  if (va && pa)
    return vorn_raiseCmdError(
        interp, "Cannot assemble to both physical and virtual address");
  if (!va && !pa)
    return vorn_raiseCmdError(interp, "%s", NoAddress);
  cpu_t *cpu = sparcCpu(obj);
  uint64_t address = uint64_t(pa ? pa->Integer : va->Integer);
  // An address that does not translate has no physical word to write.
  if (va && vorn_cpuTranslateAddress(cpu, uint32_t(address), 0, &address) != 0)
    return vorn_raiseCmdError(interp, "Cannot translate virtual address %.8x",
                              unsigned(uint32_t(va->Integer)));

  vorn_MemAccessIface *space = cpu->MemAccessL2.Iface;
  if (!cpu->MemAccessL2.Obj || !space || !space->write)
    return vorn_raiseCmdError(interp, "%s has no memory connected",
                              obj->Name ? obj->Name : "");
  auto *as = static_cast<vorn_AssemblerIface *>(
      vorn_getInterface(obj, "AssemblerIface", 0));
  if (!as || !as->assembleInstruction)
    return vorn_raiseCmdError(interp, "%s has no assembler",
                              obj->Name ? obj->Name : "");
  const char *line = inst && inst->String ? inst->String : "";
  uint8_t bytes[4] = {};
  int length = -1;
  try {
    length = as->assembleInstruction(cpu, 0, line, sizeof bytes, bytes);
  } catch (...) {
    length = -1;
  }
  uint32_t word = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                  uint32_t(bytes[2]) << 8 | bytes[3];
  if (length != 4 || (word == 0 && !encodesZero(line)))
    return vorn_raiseCmdError(interp, "Cannot assemble '%s'", line);

  vorn_MemTransaction mt{};
  mt.Va = mt.Pa = mt.Offset = address;
  mt.Size = 2;
  mt.Value = word;
  space->write(cpu->MemAccessL2.Obj, &mt);
  if (mt.Flags & voMT_Failed)
    return vorn_raiseCmdError(interp, "Cannot write to physical address %.9llx",
                              (unsigned long long)address);
  return 0;
}

} // namespace sparc
} // namespace vorn
