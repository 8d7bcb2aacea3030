//===- SparcRegisterNames.h - Names of SPARC registers and trap types -----===//
//
// The one naming of the SPARC registers, from which the name maps, the
// assembler's register classes and the register banks are built. Built
// once when the plug-in is loaded and never changed afterwards, so that any
// thread may look them up without a lock. Names are matched whole and
// case-sensitively; a general-register number addresses the register of
// the current window.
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

/// Registers known by a name of their own ("%sp" for %o6), which stands
/// before the names of their class.
struct OwnRegisterName {
  uint32_t id;
  const char *name;  // without the "%"
  const char *doc;   // the register's description in its bank
  bool plainName;    // also known without the "%"
};
inline constexpr OwnRegisterName OwnGprNames[] = {
    {14, "sp", "Stack Pointer", true},
    {30, "fp", "Frame Pointer", false},
};
inline constexpr OwnRegisterName OwnAsrNames[] = {
    {0, "y", "Y register", true},
};

/// The own name of a register of the class, or null.
const OwnRegisterName *ownGprName(uint32_t id);
const OwnRegisterName *ownAsrName(uint32_t id);

/// The window group of a general register, "g", "o", "l" or "i", and its
/// window name, "%o6"; its number name, "%r14".
const char *gprGroup(uint32_t id);
std::string gprWindowName(uint32_t id);
std::string gprNumberName(uint32_t id);

using IdNameMap = std::unordered_map<uint32_t, std::vector<std::string>>;
using NameIdMap = std::unordered_map<std::string, uint32_t>;

/// Every name of a number, the canonical one first. The functions hold the
/// same maps and may be called before the plug-in's static initialisation
/// is over.
const IdNameMap &gprIdNames();
const IdNameMap &asrIdNames();
const IdNameMap &fprIdNames();
const IdNameMap &cprIdNames();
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
