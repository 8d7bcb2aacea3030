//===- PageTableRoots.cpp - "find-page-table-root" ------------------------===//
//
// Tries the translation of one virtual page through the root pointer of
// every context in the context table, with the class's rooted table walk.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/Support/OutStream.h"

#include <string>

namespace vorn {
namespace sparc {

int findPageTableRootCmd(vorn_Object *obj, void *interp, int argc,
                         const vorn_CmdArg *argv) {
  cpu_t *cpu = sparcCpu(obj);
  if (!(cpu->MMUCtrlReg & 1))
    return vorn_raiseCmdError(interp,
                              "MMU is disabled, command has no meaning.");
  const uint64_t pageMask = ~uint64_t(0xfff);
  uint64_t va = uint64_t(integerOption(argc, argv, "va", 0)) & pageMask;
  bool withPa = vorn_classCmdGetOption(argc, argv, "pa") != nullptr;
  uint64_t pa = uint64_t(integerOption(argc, argv, "pa", 0)) & pageMask;

  std::string text;
  if (withPa)
    text = "Candidate page table roots for translation between:\n"
           "\t Virtual:  " +
           hex(va, 8) + "\n\tPhysical: " + hex(pa, 9) + "\n";
  else
    text = "Valid page table roots for translating:\n\tVirtual:  " +
           hex(va, 8) + "\n";
  bool found = false;
  for (uint32_t c = 0; c < cpu->MMUCtxtCount; ++c) {
    uint32_t root = cpu->MMUCtxtPtrReg * 16 + 4 * c;
    uint64_t phys = 0;
    if (vorn_cpuTranslateAddressWithRootPointer(cpu, va, 0, &phys, root) != 0)
      continue;
    phys &= pageMask;
    if (withPa && phys != pa)
      continue;
    found = true;
    if (withPa)
      text += "\tContext " + std::to_string(c) +
              " matches with root pointer: " + hex(root, 9) + "\n";
    else
      text += "\tContext " + std::to_string(c) +
              " with root pointer: " + hex(root, 9) +
              " translates to physical: " + hex(phys, 9) + "\n";
  }
  outs() << text;
  if (!found)
    return vorn_raiseCmdError(interp, "No valid translations found.");
  return 0;
}

} // namespace sparc
} // namespace vorn
