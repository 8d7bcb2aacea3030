//===- Registers.cpp - SPARC registers and their classes ------------------===//
//
// 128 registers under every name they may be written with; the first name is
// the one the disassembler prints.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <deque>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

namespace {

// Name strings live as long as the process.
const char *keep(std::deque<std::string> &store, std::string s) {
  store.push_back(std::move(s));
  return store.back().c_str();
}

struct Tables {
  std::deque<std::string> Names;
  std::deque<Register> Regs;
  RegClass Gpr{"gpr", {}, {}}, Fpr{"fpr", {}, {}}, Asr{"asr", {}, {}},
      Cpr{"cpr", {}, {}};
  std::map<std::string, const RegClass *> Classes;

  void add(RegClass &cls, int32_t number, std::vector<std::string> names) {
    Register r{number, {}};
    for (auto &n : names)
      r.names.push_back(keep(Names, n));
    Regs.push_back(std::move(r));
    const Register *reg = &Regs.back();
    for (const char *n : reg->names)
      cls.byName.emplace(n, reg);
    cls.byNumber.emplace(number, reg);
  }

  Tables() {
    const char *banks = "goli";
    for (int b = 0; b < 4; ++b)
      for (int n = 0; n < 8; ++n) {
        int m = b * 8 + n;
        std::string bank = std::string(1, banks[b]) + std::to_string(n);
        std::string r = "r" + std::to_string(m);
        if (m == 14)
          add(Gpr, m, {"%sp", "%r14", "%o6", "r14", "o6", "sp"});
        else if (m == 30)
          add(Gpr, m, {"%fp", "%r30", "%i6", "r30", "i6"});
        else
          add(Gpr, m, {"%" + bank, "%" + r, r, bank});
      }
    for (int n = 0; n < 32; ++n)
      add(Fpr, n, {"%f" + std::to_string(n)});
    add(Asr, 0, {"%y", "%asr0", "y", "asr0"});
    for (int n = 1; n < 32; ++n)
      add(Asr, n, {"%asr" + std::to_string(n), "asr" + std::to_string(n)});
    for (int n = 0; n < 32; ++n)
      add(Cpr, n, {"%c" + std::to_string(n)});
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
