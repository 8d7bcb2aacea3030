//===- Leon3WrpsrTest.cpp - PSR writes in the LEON3 instruction set -------===//
//
// The LEON3 has no partial PSR write: every encoding of op3 0x31, whatever
// its rd field, is wrpsr_rr or wrpsr_ri and replaces the whole writable
// part of the PSR. Run on a LEON3 record through the forms' semantics.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon3/Leon3Cpu.h"
#include "Target/Sparc/Leon3/Leon3TestSupport.h"
#include "Target/Sparc/Semantics/AllForms.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Objsys.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using namespace vorn::sparc;

namespace {

struct Context {
  explicit Context(cpu_t *cpu) : cpu(cpu), atc(emu__currentAtc(cpu)) {}
  void sync() {}
  void reload() { atc = emu__currentAtc(cpu); }
  uint32_t pc() const { return currentPc(cpu); }
  cpu_t *cpu;
  vorn_ATC *atc;
};

// wr %rs1, %rs2 (or simm13), %psr with the rd field given.
uint32_t wrpsrWord(unsigned rd, unsigned rs1, bool immediate, uint32_t op2) {
  uint32_t w = 2u << 30 | (rd & 31) << 25 | 0x31u << 19 | (rs1 & 31) << 14;
  return immediate ? w | 1u << 13 | (op2 & 0x1fff) : w | (op2 & 31);
}

// Runs the form that the LEON3 instruction set decodes the word to.
uint32_t runWrpsr(cpu_t *cpu, uint32_t word, std::string *form) {
  const sparc32Isa::InstDef *def =
      sparc32Isa::instructionSet(SPARC_MAC).lookup(word);
  *form = def ? def->name : "";
  Context c(cpu);
  if (*form == "wrpsr_rr")
    return sem::Sem<FormId::wrpsr_rr>::run(c, word);
  if (*form == "wrpsr_ri")
    return sem::Sem<FormId::wrpsr_ri>::run(c, word);
  return ~0u;
}

class Leon3WrpsrTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(leon3test::leon3Class(), nullptr);
    vorn_CreateArg end{nullptr, {}};
    Obj = vorn_createObject("Leon3", "wrpsr0", &end);
    ASSERT_NE(Obj, nullptr);
    Cpu = sparcCpu(Obj);
  }
  void TearDown() override { vorn_disposeObject(Obj); }
  vorn_Object *Obj = nullptr;
  cpu_t *Cpu = nullptr;
};

TEST_F(Leon3WrpsrTest, EveryRdWritesTheWholePsr) {
  struct Case {
    const char *What;
    unsigned Rd;
    bool Immediate;
    uint32_t Before, Value, Trap, After;
  } cases[] = {
      // PIL 15, S, PS, ET, EF, CWP 3, icc N and V: every writable field.
      {"rd 0, register", 0, false, 0xF3000080, 0x00A01FE3, 0, 0xF3A01FE3},
      {"rd 5, register", 5, false, 0xF3000080, 0x00A01FE3, 0, 0xF3A01FE3},
      {"rd 31, register", 31, false, 0xF3000080, 0x00A01FE3, 0, 0xF3A01FE3},
      {"rd 1, immediate", 1, true, 0xF3000080, 0x00000FE1, 0, 0xF3000FE1},
      {"rd 0, immediate", 0, true, 0xF3000080, 0x00000FE1, 0, 0xF3000FE1},
      // ET cleared as well: not only ET follows the value.
      {"rd 7 clears ET and sets PIL", 7, false, 0xF30000A0, 0x00000F80, 0,
       0xF3000F80},
      // Implementation, version and the reserved bits are kept.
      {"impl and version kept", 3, false, 0xF3000080, 0xFF0FE080, 0,
       0xF3000080},
      // User mode: privileged, nothing changes.
      {"user mode, rd 0", 0, false, 0xF3000000, 0x00000080, 3, 0xF3000000},
      {"user mode, rd 9", 9, true, 0xF3000020, 0x00000FA0, 3, 0xF3000020},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    emu__sparcSetPsr(Cpu, c.Before);
    // %g1 holds the value; the second operand is %g0 or 0.
    Cpu->g[1] = c.Value;
    std::string form;
    uint32_t trap = runWrpsr(Cpu, wrpsrWord(c.Rd, 1, c.Immediate, 0), &form);
    EXPECT_EQ(form, c.Immediate ? "wrpsr_ri" : "wrpsr_rr");
    EXPECT_EQ(trap, c.Trap);
    EXPECT_EQ(getPsr(Cpu), c.After);
  }
}

TEST_F(Leon3WrpsrTest, OperandsAreCombinedByXor) {
  emu__sparcSetPsr(Cpu, 0xF3000080);
  Cpu->g[1] = 0x00000FFF;
  Cpu->g[2] = 0x0000003F; // the XOR keeps S, PS and PIL; CWP 0
  std::string form;
  uint32_t w = wrpsrWord(4, 1, false, 2);
  EXPECT_EQ(runWrpsr(Cpu, w, &form), 0u);
  EXPECT_EQ(getPsr(Cpu), 0xF3000FC0u);
  EXPECT_EQ(runWrpsr(Cpu, wrpsrWord(2, 0, true, 0x1080), &form), 0u);
  // simm13 0x1080 sign-extends to 0xFFFFF080: EF and S, PIL 0, icc all set.
  EXPECT_EQ(getPsr(Cpu), 0xF3F01080u);
}

TEST_F(Leon3WrpsrTest, LeavingSupervisorModeAsksForARebind) {
  emu__sparcSetPsr(Cpu, 0xF30000A0);
  Cpu->g[1] = 0x00000020; // ET only: user mode
  std::string form;
  EXPECT_EQ(runWrpsr(Cpu, wrpsrWord(6, 1, false, 0), &form), 0u);
  EXPECT_EQ(Cpu->RebindNeeded, 1);
  EXPECT_EQ(emu__currentAtc(Cpu), &Cpu->atc[0]);
  emu__sparcSetPsr(Cpu, 0xF30000A0);
  Cpu->g[1] = 0x000000A0;
  EXPECT_EQ(runWrpsr(Cpu, wrpsrWord(6, 1, false, 0), &form), 0u);
  EXPECT_EQ(Cpu->RebindNeeded, 0);
}

} // namespace
