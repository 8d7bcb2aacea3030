//===- RecordedFormsTest.cpp - The value-context forms, recorded ----------===//
//
// The same semantic bodies the interpreter runs, instantiated with the
// recording context: per form the operations a translator emits, in order.
//
//===----------------------------------------------------------------------===//

#include "RecordingContext.h"
#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

using namespace vorn;
using namespace vorn::sparctest;

namespace {

using sparc::FormId;

/// One form on rs1 %l1 (r17), rs2 %l2 (r18) or simm13 Imm, rd as given.
struct RecordedCase {
  FormId Form;
  uint32_t (*Run)(RecordingContext &, uint32_t);
  unsigned Rd;
  int32_t Imm;
  const char *Trace;
  uint32_t Trap;
};
#define VORN_RECORDED(f)                                                       \
  FormId::f, sparc::sem::Sem<FormId::f>::run<RecordingContext>

void check(const RecordedCase &k) {
  const char *name = sparc::instructionForm(k.Form).name;
  SCOPED_TRACE(name);
  RecordingContext x;
  uint32_t w = formWord(k.Form, k.Rd, 17, 18, k.Imm);
  EXPECT_EQ(k.Run(x, w), k.Trap);
  EXPECT_EQ(x.text(), k.Trace);
}

TEST(RecordedFormsTest, AddAndSubtract) {
  const RecordedCase cases[] = {
      {VORN_RECORDED(add_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1; r19 = v2", 0},
      {VORN_RECORDED(add_ri), 19, -5, "v0 = r17; v1 = v0 + -5; r19 = v1", 0},
      {VORN_RECORDED(add_rr_g0), 0, 0, "v0 = r17; v1 = r18; v2 = v0 + v1", 0},
      {VORN_RECORDED(add_ri_g0), 0, -5, "v0 = r17; v1 = v0 + -5", 0},
      {VORN_RECORDED(addcc_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1; icc from add v2; r19 = v2", 0},
      {VORN_RECORDED(addcc_ri_g0), 0, -5,
       "v0 = r17; v1 = v0 + -5; icc from add v1", 0},
      {VORN_RECORDED(addx_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1 + C; r19 = v2", 0},
      {VORN_RECORDED(addxcc_ri), 19, 7,
       "v0 = r17; v1 = v0 + 7 + C; icc from add v1; r19 = v1", 0},
      {VORN_RECORDED(sub_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 - v1; r19 = v2", 0},
      {VORN_RECORDED(subcc_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 - v1; icc from sub v2; r19 = v2", 0},
      // The compare.
      {VORN_RECORDED(subcc_ri_g0), 0, -5,
       "v0 = r17; v1 = v0 - -5; icc from sub v1", 0},
      {VORN_RECORDED(subx_ri), 19, 1, "v0 = r17; v1 = v0 - 1 - C; r19 = v1", 0},
      {VORN_RECORDED(subxcc_rr_g0), 0, 0,
       "v0 = r17; v1 = r18; v2 = v0 - v1 - C; icc from sub v2", 0},
  };
  for (const RecordedCase &k : cases)
    check(k);
}

TEST(RecordedFormsTest, TaggedArithmeticAddsTheTagToV) {
  const RecordedCase cases[] = {
      {VORN_RECORDED(taddcc_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1; icc from add v2; v3 = v0 | v1; "
       "v4 = v3 & 3; V |= v4 != 0; r19 = v2",
       0},
      {VORN_RECORDED(tsubcc_ri_g0), 0, 4,
       "v0 = r17; v1 = v0 - 4; icc from sub v1; v2 = v0 | 4; v3 = v2 & 3; "
       "V |= v3 != 0",
       0},
      // The trapping forms keep the old icc to put back.
      {VORN_RECORDED(taddcctv_ri), 19, -5,
       "v0 = r17; v1 = icc; v2 = v0 + -5; icc from add v2; v3 = v0 | -5; "
       "v4 = v3 & 3; V |= v4 != 0; trap 10 if V, icc = v1; r19 = v2",
       0},
      {VORN_RECORDED(tsubcctv_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = icc; v3 = v0 - v1; icc from sub v3; "
       "v4 = v0 | v1; v5 = v4 & 3; V |= v5 != 0; trap 10 if V, icc = v2; "
       "r19 = v3",
       0},
  };
  for (const RecordedCase &k : cases)
    check(k);
}

TEST(RecordedFormsTest, LogicComplementsTheSecondOperandOrTheResult) {
  const RecordedCase cases[] = {
      {VORN_RECORDED(and_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 & v1; r19 = v2", 0},
      {VORN_RECORDED(andcc_ri), 19, 255,
       "v0 = r17; v1 = v0 & 255; icc from logic v1; r19 = v1", 0},
      {VORN_RECORDED(andn_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = ~v1; v3 = v0 & v2; r19 = v3", 0},
      {VORN_RECORDED(andncc_ri_g0), 0, -5,
       "v0 = r17; v1 = ~-5; v2 = v0 & v1; icc from logic v2", 0},
      {VORN_RECORDED(or_ri), 19, 1, "v0 = r17; v1 = v0 | 1; r19 = v1", 0},
      {VORN_RECORDED(orcc_rr_g0), 0, 0,
       "v0 = r17; v1 = r18; v2 = v0 | v1; icc from logic v2", 0},
      {VORN_RECORDED(orn_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = ~v1; v3 = v0 | v2; r19 = v3", 0},
      {VORN_RECORDED(orncc_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = ~v1; v3 = v0 | v2; icc from logic v3; r19 = "
       "v3",
       0},
      {VORN_RECORDED(xor_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 ^ v1; r19 = v2", 0},
      {VORN_RECORDED(xorcc_ri), 19, -1,
       "v0 = r17; v1 = v0 ^ -1; icc from logic v1; r19 = v1", 0},
      // xnor complements the result of the exclusive or.
      {VORN_RECORDED(xnor_ri), 19, 0,
       "v0 = r17; v1 = v0 ^ 0; v2 = ~v1; r19 = v2", 0},
      {VORN_RECORDED(xnoxcc_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 ^ v1; v3 = ~v2; icc from logic v3; r19 = "
       "v3",
       0},
  };
  for (const RecordedCase &k : cases)
    check(k);
}

TEST(RecordedFormsTest, ShiftsAndSethi) {
  const RecordedCase cases[] = {
      {VORN_RECORDED(sll_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 << v1; r19 = v2", 0},
      {VORN_RECORDED(sll_ri), 19, 3, "v0 = r17; v1 = v0 << 3; r19 = v1", 0},
      {VORN_RECORDED(srl_ri_g0), 0, 31, "v0 = r17; v1 = v0 >> 31", 0},
      {VORN_RECORDED(sra_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 >>a v1; r19 = v2", 0},
  };
  for (const RecordedCase &k : cases)
    check(k);

  // sethi %hi(0x12345400), %l3: the constant alone is written.
  RecordingContext x;
  uint32_t w = sparc::instructionForm(FormId::sethi).match | 19u << 25 |
               0x12345400u >> 10;
  EXPECT_EQ(sparc::sem::Sem<FormId::sethi>::run(x, w), 0u);
  EXPECT_EQ(x.text(), "r19 = 0x12345400");
}

TEST(RecordedFormsTest, LoadsAndStores) {
  const RecordedCase cases[] = {
      {VORN_RECORDED(ld_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1; v3 = load32 [v2]; r19 = v3", 0},
      {VORN_RECORDED(ld_ri), 19, -5,
       "v0 = r17; v1 = v0 + -5; v2 = load32 [v1]; r19 = v2", 0},
      {VORN_RECORDED(ldub_ri), 19, 1,
       "v0 = r17; v1 = v0 + 1; v2 = load8 [v1]; r19 = v2", 0},
      {VORN_RECORDED(ldsb_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1; v3 = load8s [v2]; r19 = v3", 0},
      {VORN_RECORDED(lduh_rr), 19, 0,
       "v0 = r17; v1 = r18; v2 = v0 + v1; v3 = load16 [v2]; r19 = v3", 0},
      {VORN_RECORDED(ldsh_ri), 19, 2,
       "v0 = r17; v1 = v0 + 2; v2 = load16s [v1]; r19 = v2", 0},
      {VORN_RECORDED(ldd_ri), 18, 8,
       "v0 = r17; v1 = v0 + 8; v2 = load64 [v1]; r18:r19 = v2", 0},
      // A store reads its data first.
      {VORN_RECORDED(st_rr), 19, 0,
       "v0 = r19; v1 = r17; v2 = r18; v3 = v1 + v2; store32 [v3] = v0", 0},
      {VORN_RECORDED(stb_ri), 19, -5,
       "v0 = r19; v1 = r17; v2 = v1 + -5; store8 [v2] = v0", 0},
      {VORN_RECORDED(sth_rr), 19, 0,
       "v0 = r19; v1 = r17; v2 = r18; v3 = v1 + v2; store16 [v3] = v0", 0},
      {VORN_RECORDED(std_rr), 18, 0,
       "v0 = r18:r19; v1 = r17; v2 = r18; v3 = v1 + v2; store64 [v3] = v0", 0},
      // An odd register pair is decided by the word alone: no operation.
      {VORN_RECORDED(ldd_rr), 19, 0, "", TrapIllegalInstruction},
      {VORN_RECORDED(std_ri), 19, 0, "", TrapIllegalInstruction},
  };
  for (const RecordedCase &k : cases)
    check(k);
}

} // namespace
