//===- AllFormsTest.cpp - Which forms have semantics ----------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

#include <set>
#include <string>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

/// Instantiates form F's semantics for the test context, when it has them.
template <sparc::FormId F> void note(std::set<std::string> &names, const char *name) {
  // The body is discarded for a form without semantics, so run is never named where there may be
  // none to name.
  if constexpr (sparc::sem::Sem<F>::Defined) {
    // Taking the address instantiates the whole handler for TestContext, so a form whose semantics
    // don't compile against it breaks the build instead of failing a test.
    uint32_t (*run)(TestContext &, uint32_t) = &sparc::sem::Sem<F>::template run<TestContext>;
    if (run)
      names.insert(name);
  }
}

std::set<std::string> formsWithSemantics() {
  std::set<std::string> names;
// Each table entry becomes one note call; the variadic part swallows the columns that aren't
// needed here.
#define SPARC_FORM(Name, ...) note<sparc::FormId::Name>(names, #Name);
#include "Target/Sparc/InstructionForms.def"
  return names;
}

/// Control transfers, floating point and coprocessor forms have their
/// semantics elsewhere; unimp is the illegal instruction.
bool integerUnitForm(const sparc::InstructionForm &f) {
  static const std::set<std::string> elsewhere = {
      "unimp",  "ldf_ri",  "ldf_rr",   "ldfsr_ri", "ldfsr_rr", "lddf_ri",
      "lddf_rr", "stf_ri", "stf_rr",   "stfsr_ri", "stfsr_rr", "stdfq_ri",
      "stdfq_rr", "stdf_ri", "stdf_rr", "ldc_ri",  "ldc_rr",   "ldcsr_ri",
      "ldcsr_rr", "lddc_ri", "lddc_rr", "stc_ri",  "stc_rr",   "stcsr_ri",
      "stcsr_rr", "stdcq_ri", "stdcq_rr", "stdc_ri", "stdc_rr"};
  std::string name = f.name;
  if (f.flags & sparc::SPARC_TRANSFER)
    return false;
  // Bits 31:30 and 24:19 pick the instruction class: a match word of 0x81D00000 gives 2 and 58 and
  // is left out.
  if (f.match >> 30 == 2 && (f.match >> 19 & 0x3f) == 58)
    return false; // the conditional traps
  // A leading f marks floating point, but flush shares the letter and has to stay in.
  if (name[0] == 'f' && name.rfind("flush", 0) != 0)
    return false;
  if (name.rfind("Fi", 0) == 0)
    return false;
  return !elsewhere.count(name);
}

TEST(AllFormsTest, EveryIntegerUnitFormHasSemantics) {
  std::set<std::string> defined = formsWithSemantics();
  // The check runs one way: a form that has semantics although the filter excludes it is no
  // failure.
  for (size_t i = 0; i < sparc::instructionFormCount; ++i) {
    const sparc::InstructionForm &f = sparc::instructionForms()[i];
    if (integerUnitForm(f)) {
      EXPECT_TRUE(defined.count(f.name)) << f.name;
    }
  }
  EXPECT_TRUE(defined.count("casa"));
  EXPECT_TRUE(defined.count("xnoxcc_ri_g0"));
}

} // namespace
