//===- Registers.cpp - SPARC registers and their classes ------------------===//
//
// 128 registers under every name they may be written with, as the register
// name maps give them; the first name is the one the disassembler prints.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include "Target/Sparc/SparcRegisterNames.h"

#include <deque>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

namespace {

struct Tables {
  std::deque<Register> Regs;
  RegClass Gpr{"gpr", {}, {}}, Fpr{"fpr", {}, {}}, Asr{"asr", {}, {}},
      Cpr{"cpr", {}, {}};
  std::map<std::string, const RegClass *> Classes;

  // The names live in the name maps as long as the process.
  void addClass(RegClass &cls, const IdNameMap &names) {
    for (int32_t number = 0; number < 32; ++number) {
      Register r{number, {}};
      for (const std::string &n : names.at(uint32_t(number)))
        r.names.push_back(n.c_str());
      Regs.push_back(std::move(r));
      const Register *reg = &Regs.back();
      for (const char *n : reg->names)
        cls.byName.emplace(n, reg);
      cls.byNumber.emplace(number, reg);
    }
  }

  Tables() {
    addClass(Gpr, gprIdNames());
    addClass(Fpr, fprIdNames());
    addClass(Asr, asrIdNames());
    addClass(Cpr, cprIdNames());
    for (const RegClass *c : {&Asr, &Cpr, &Fpr, &Gpr})
      Classes.emplace(c->name, c);
  }
};

const Tables &tables() {
  static const Tables t;
  return t;
}

} // namespace

const RegClass &gpr() { return tables().Gpr; }
const RegClass &fpr() { return tables().Fpr; }
const RegClass &asr() { return tables().Asr; }
const RegClass &cpr() { return tables().Cpr; }
const std::map<std::string, const RegClass *> &regClasses() {
  return tables().Classes;
}

} // namespace sparc32Isa
} // namespace sparc
} // namespace vorn
