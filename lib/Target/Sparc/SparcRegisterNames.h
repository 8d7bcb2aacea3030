//===- SparcRegisterNames.h - Names of SPARC registers and trap types -----===//
//
// Built once when the plug-in is loaded and never changed afterwards, so
// that any thread may look them up without a lock. Names are matched whole
// and case-sensitively; a general-register number addresses the register
// of the current window.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCREGISTERNAMES_H
#define VORN_TARGET_SPARC_SPARCREGISTERNAMES_H

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace sparc {

using IdNameMap = std::unordered_map<uint32_t, std::vector<std::string>>;
using NameIdMap = std::unordered_map<std::string, uint32_t>;

/// Every name of a number, the canonical one first.
extern const IdNameMap &gpr_idNameMap, &asr_idNameMap, &fpr_idNameMap,
    &cpr_idNameMap;
extern const NameIdMap &gpr_nameIdMap, &asr_nameIdMap, &fpr_nameIdMap,
    &cpr_nameIdMap;

/// The trap types of the SPARC V8 architecture and their names.
extern const std::map<uint32_t, std::string> &Traps;

/// The number of a general-register name, -1 when unknown.
int getRegId(void *cpu, const char *name);
/// The canonical name of a general register, null outside 0..31.
const char *getRegName(void *cpu, int id);
/// "trap_instruction_<n>" for 0x80 + n (in a per-thread buffer that the
/// next call on the thread replaces), else the table's name or null.
const char *getTrapName(void *cpu, int tt);

} // namespace sparc
} // namespace vorn

#endif
