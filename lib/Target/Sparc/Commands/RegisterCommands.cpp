//===- RegisterCommands.cpp - Printing and setting SPARC registers --------===//
//
// Registers print as a grid of four "name: 0x%08x" entries a line. Writes
// go through the processor interfaces, so that the state record keeps its
// invariants (window row, condition codes, rebind state).
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisterNames.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/Support/OutStream.h"

#include <cstring>
#include <string>

namespace vorn {
namespace sparc {

namespace {

/// Eight lines of four entries, each line ended by a newline.
template <class NameOf, class ValueOf>
std::string grid(NameOf nameOf, ValueOf valueOf) {
  std::string text;
  for (unsigned i = 0; i < 32; ++i) {
    text += nameOf(i);
    text += ": " + hex(valueOf(i), 8);
    text += (i % 4 == 3) ? "\n" : "  ";
  }
  return text;
}

std::string gprName(unsigned i) { return getRegName(nullptr, int(i)); }

bool isNamed(const char *name, const char *bare) {
  return std::strcmp(name, bare) == 0 ||
         (name[0] == '%' && std::strcmp(name + 1, bare) == 0);
}

/// The state registers setReg knows by name, with or without "%".
struct StateRegister {
  const char *Name;
  void (*Set)(void *cpu, uint32_t value);
};
const StateRegister StateRegisters[] = {{"wim", vorn_sparcSetWim},
                                        {"psr", vorn_sparcSetPsr},
                                        {"tbr", vorn_sparcSetTbr},
                                        {"y", vorn_sparcSetY}};

} // namespace

int pregsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu_t *cpu = sparcCpu(obj);
  std::string text =
      grid(gprName, [cpu](unsigned i) { return __emu_getgpr(cpu, i); });
  text += "\n";
  text += "%psr: " + hex(getPsr(cpu), 8) + " %tbr: " + hex(cpu->tbr, 8) +
          " %wim: " + hex(cpu->wim, 8) + " %y: " + hex(cpu->asr[0], 8) + "\n";
  text += "%fsr: " + hex(getFsr(cpu), 8) + "\n\n";
  text += "%pc: " + hex(uint32_t(getPc(cpu)), 8) + " %npc: " +
          hex(getNPc(cpu), 8) + "\n";
  outs() << text;
  return 0;
}

int pfregsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu_t *cpu = sparcCpu(obj);
  outs() << grid([](unsigned i) { return "%f" + std::to_string(i); },
                 [cpu](unsigned i) { return cpu->fprs[i]; });
  return 0;
}

int setPCCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  uint32_t pc = uint32_t(integerOption(argc, argv, "pc", 0));
  uint32_t npc = uint32_t(integerOption(argc, argv, "npc", int64_t(pc) + 4));
  vorn_cpuSetPc(obj, pc);
  vorn_sparcSetNPc(obj, npc);
  return 0;
}

int setRegCmd(vorn_Object *obj, void *interp, int argc,
              const vorn_CmdArg *argv) {
  const vorn_CmdArg *reg = vorn_classCmdGetOption(argc, argv, "reg");
  const char *name = reg && reg->String ? reg->String : "";
  uint32_t value = uint32_t(integerOption(argc, argv, "value", 0));
  int id = getRegId(obj, name);
  if (id >= 0) {
    vorn_cpuSetReg(obj, unsigned(id), value);
    return 0;
  }
  for (const StateRegister &r : StateRegisters)
    if (isNamed(name, r.Name)) {
      r.Set(obj, value);
      return 0;
    }
  auto asr = asr_nameIdMap.find(name);
  if (asr != asr_nameIdMap.end()) {
    vorn_sparcSetAsr(obj, asr->second, value);
    return 0;
  }
  auto fpr = fpr_nameIdMap.find(name);
  if (fpr != fpr_nameIdMap.end()) {
    vorn_cpuSetFpr32Bits(obj, fpr->second, value);
    return 0;
  }
  return vorn_raiseCmdError(interp, "Unknown register");
}

int pwinCmd(vorn_Object *obj, void *interp, int argc,
            const vorn_CmdArg *argv) {
  int64_t win = integerOption(argc, argv, "win", -1);
  if (win < -1 || win >= int64_t(SparcWindows))
    return vorn_raiseCmdError(interp, "Invalid register window.");
  cpu_t *cpu = sparcCpu(obj);
  unsigned cwp = cpu->psr & PsrCwpMask;
  unsigned shown = win == -1 ? cwp : unsigned(win);
  bool invalid = (cpu->wim >> shown) & 1;
  std::string text = "Current window (cwp): " + std::to_string(cwp) + "\n";
  text += "Displayed window: " + std::to_string(shown) + "\n";
  text += "%wim: " + hex(cpu->wim, 8) + (invalid ? " (invalid)" : " (valid)") +
          "\n";
  text += grid(gprName, [obj, win](unsigned i) {
    return getWindowedReg(obj, int(win), i);
  });
  outs() << text;
  return 0;
}

} // namespace sparc
} // namespace vorn
