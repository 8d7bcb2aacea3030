//===- LeonVariant.cpp - What the LEON processor variants set up alike ---===//

#include "Target/Sparc/LeonVariant.h"

#include "Target/Sparc/SparcCpuIface.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "Target/Sparc/Sparc32Isa.h"
#include "vorn/Commands.h"
#include "vorn/Frequency.h"
#include "vorn/Logging.h"
#include "vorn/Propval.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vorn {
namespace sparc {
namespace leon {

namespace {

// The two slots below receive no variant, so they read it from here. It is one value for all
// processors served by this code, set by registerAssembler.
Variant AssemblerVariant = SPARC_L5;

// Null text is assembled as an empty string. An exception ends here and becomes 0, so none reaches
// the caller of the slot.
uint32_t assembleSlot(void *, const char *text) {
  try {
    return sparc32Isa::instructionSet(AssemblerVariant)
        .assemble(text ? text : "");
  } catch (...) {
    return 0;
  }
}

// The text is copied with strdup because the local string dies on return; the caller receives the
// copy and releases it with free. A failed or empty disassembly gives null.
char *disassembleSlot(void *, uint32_t word) {
  std::string text;
  try {
    text = sparc32Isa::instructionSet(AssemblerVariant).disassemble(word);
  } catch (...) {
    text.clear();
  }
  return text.empty() ? nullptr : strdup(text.c_str());
}

// Changes only the reset values, not the current program counter. Both must be set together:
// 0xFFFFFFFC gives a next counter of 0, and 0x140000000 is cut to 0x40000000, followed by
// 0x40000004.
void setResetAddress(void *obj, uint64_t address) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->pc_reset = uint32_t(address);
  cpu->npc_reset = cpu->pc_reset + 4u;
}

uint64_t getResetAddress(void *obj) { return sparcCpu(obj)->pc_reset; }

} // namespace

void installAsiHandlers(cpu_t *cpu, const AsiHandlers *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const AsiHandlers &h = rows[i];
    // The third argument selects the direction: 0 for the read handler, 1 for the write handler.
    setAsiHandler(cpu, h.Asi, 0, reinterpret_cast<void *>(h.Read));
    setAsiHandler(cpu, h.Asi, 1, reinterpret_cast<void *>(h.Write));
    if (h.Probe)
      setAsiProbeHandler(cpu, h.Asi, reinterpret_cast<void *>(h.Probe));
  }
}

// The register number indexes the handler array without a range check, so each row must name an
// existing element. A null Write is stored as it is, unlike a null probe above.
void installAsrHandlers(cpu_t *cpu, const AsrHandlers *rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    cpu->asr_write_handler[rows[i].Asr] = rows[i].Write;
}

namespace {

// The key is tested for null first, since strcmp needs a string.
bool isFrequency(const vorn_CreateArg &a) {
  return a.Key && std::strcmp(a.Key, "freq") == 0 && vorn_isNumber(a.Val);
}

void applyFrequency(cpu_t *cpu, const char *name, const vorn_CreateArg &a) {
  // The object has neither its name nor its logging flags before create
  // returns: the message names it itself.
  if (int64_t hz = vorn_frequencyOf(a.Val))
    cpu->Super.Super.Frequency = hz;
  else
    vorn_warnFrequencyRefused(nullptr, name ? name : "", a.Val,
                              cpu->Super.Super.Frequency);
}

} // namespace

void applyCreateArguments(cpu_t *cpu, const char *name, int32_t argc,
                          const vorn_CreateArg *args) {
  for (int32_t i = 0; i < argc; ++i) {
    const vorn_CreateArg &a = args[i];
    if (a.Key && std::strcmp(a.Key, "cpuid") == 0 && vorn_isDiscrete(a.Val)) {
      uint64_t n = vorn_asUnsigned(a.Val);
      // For cpuid 0x12, %asr17 gets 2 in bits 31-28 and CPUId becomes 18. The OR preserves the
      // lower bits and relies on the top four being clear beforehand.
      cpu->asr[17] |= uint32_t(n & 0xF) << 28;
      cpu->Super.CPUId = uint32_t(n);
    } else if (isFrequency(a)) {
      applyFrequency(cpu, name, a);
    }
  }
}

void applyFrequencyArgument(cpu_t *cpu, const char *name, int32_t argc,
                            const vorn_CreateArg *args) {
  // Arguments are applied in order, so the last accepted "freq" wins.
  for (int32_t i = 0; i < argc; ++i)
    if (isFrequency(args[i]))
      applyFrequency(cpu, name, args[i]);
}

void *addCreateParameters(vorn_Class *cls) {
  // A class without its own "new" command falls back to the one of its superclass, and the
  // parameters are then added to that command.
  void *newCmd = vorn_classGetCmd(cls, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  if (!newCmd)
    vorn_logFatal(nullptr, "assertion failed: NewCmd != nullptr");
  vorn_classCmdAddParam(newCmd, "cpuid", voCOK_Int, 0,
                        "cpuid in multiprocessor config");
  vorn_classCmdAddParam(newCmd, "freq", voCOK_Double, 0, "frequency in Hz");
  return newCmd;
}

// The written value is ignored: any write to the register enters idle mode.
void asr19Write(void *obj, uint32_t) { cpuIface().enterIdleMode(obj); }

void registerAssembler(vorn_Class *cls, Variant v) {
  // Set before the slots are filled, so they work with v from the start. A later call with another
  // variant switches both slots for every user of this interface.
  AssemblerVariant = v;
  cpuIface().assemble = assembleSlot;
  cpuIface().disassemble = disassembleSlot;
  registerAssemblerIface(cls, v);
}

const DynamicResetAddressIface &dynamicResetAddressIface() {
  static const DynamicResetAddressIface iface = {setResetAddress,
                                                 getResetAddress};
  return iface;
}

void initPnp(vorn_AhbPnp &pnp, uint32_t device) {
  // Clears all bits outside 0xC1F first, because ORing over an earlier vendor or device number
  // would mix the two.
  pnp.Ident = (pnp.Ident & 0xC1F) | VORN_AMBA_PNP_IDENT(0x01, device, 0, 0);
}

} // namespace leon
} // namespace sparc
} // namespace vorn
