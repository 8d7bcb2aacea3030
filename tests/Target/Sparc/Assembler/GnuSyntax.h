//===- GnuSyntax.h - Our SPARC texts in the GNU assembler's syntax ---------===//
//
// The test-side rewriting of a disassembled text where our syntax departs
// from GNU's: displacements are word counts here and addresses there, and
// coprocessor loads and stores are written with general registers here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_GNUSYNTAX_H
#define VORN_TESTS_TARGET_SPARC_GNUSYNTAX_H

#include "Target/Sparc/Sparc32Isa.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace gnu_syntax {

using namespace vorn::sparc;
using namespace vorn::sparc::sparc32Isa;

inline bool haveTool(const char *tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline const char *gprName(uint32_t n) { return gpr().byNumber.at(int32_t(n))->names[0]; }

// The GNU spelling of a coprocessor load or store of the word.
inline std::string coprocessorText(const std::string &name, uint32_t word) {
  std::string base = name.substr(0, name.find('_'));
  std::ostringstream addr;
  addr << "[ " << gprName(word >> 14 & 31) << " + ";
  if (word & 0x2000)
    addr << int32_t(word << 19) / (1 << 19);
  else
    addr << gprName(word & 31);
  addr << " ]";
  std::string c = "%c" + std::to_string(word >> 25 & 31);
  if (base == "ldc")
    return "ld " + addr.str() + ", " + c;
  if (base == "lddc")
    return "ldd " + addr.str() + ", " + c;
  if (base == "ldcsr")
    return "ld " + addr.str() + ", %csr";
  if (base == "stc")
    return "st " + c + ", " + addr.str();
  if (base == "stdc")
    return "std " + c + ", " + addr.str();
  if (base == "stcsr")
    return "st %csr, " + addr.str();
  return "std %cq, " + addr.str();  // stdcq
}

inline std::string gnuText(const InstDef &d, uint32_t word, const std::string &ours) {
  std::string name = d.name;
  if (name.rfind("ldc", 0) == 0 || name.rfind("lddc", 0) == 0 ||
      name.rfind("stc", 0) == 0 || name.rfind("stdc", 0) == 0)
    return coprocessorText(name, word);
  if (d.form->target != BranchTarget::None) {
    size_t blank = ours.find(' ');
    long long words = std::stoll(ours.substr(blank + 1));
    std::ostringstream out;
    out << ours.substr(0, blank) << " ." << (words < 0 ? "-" : "+")
        << 4 * (words < 0 ? -words : words);
    return out.str();
  }
  return ours;
}

} // namespace gnu_syntax

#endif
