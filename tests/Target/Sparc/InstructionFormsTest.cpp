//===- InstructionFormsTest.cpp - Kinds, fields and targets of the forms --===//

#include "Target/Sparc/InstructionForms.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vorn::sparc;

namespace {

// Checks the table of instruction forms that is shared by the SPARC variants, without any
// processor. A form is looked up by its identifier and gives its kind, its set of operand fields,
// its assembly syntax and the decoder of its branch target. The tests compare chosen forms with
// fixed values, cut fields out of raw words, and walk the whole table once to hold the syntax
// against the fields.
TEST(InstructionFormsTest, FormsHaveTheirKind) {
  struct Case {
    FormId id;
    InstructionKind kind;
  } cases[] = {
      {FormId::add_ri, InstructionKind::Alu},
      {FormId::xnoxcc_rr_g0, InstructionKind::Alu},
      {FormId::umac_ri, InstructionKind::Alu},
      {FormId::sethi, InstructionKind::Sethi},
      {FormId::save_rr, InstructionKind::Window},
      {FormId::ldsb_ri, InstructionKind::Load},
      {FormId::lda, InstructionKind::Load},
      {FormId::stha, InstructionKind::Store},
      {FormId::swap_rr, InstructionKind::Atomic},
      {FormId::casa, InstructionKind::Atomic},
      {FormId::bn_a, InstructionKind::Branch},
      {FormId::fbule_, InstructionKind::FpBranch},
      {FormId::cb012_a, InstructionKind::CpBranch},
      {FormId::call, InstructionKind::Call},
      {FormId::jmpl_ri, InstructionKind::Jump},
      {FormId::rett_rr, InstructionKind::Rett},
      {FormId::ta_ri, InstructionKind::Trap},
      {FormId::rdy, InstructionKind::StateRead},
      {FormId::rdasr, InstructionKind::StateRead},
      {FormId::wrpsr_partial_ri, InstructionKind::StateWrite},
      {FormId::wry_rr, InstructionKind::StateWrite},
      {FormId::FiTOd, InstructionKind::Fpop},
      {FormId::fcmped, InstructionKind::Fpop},
      {FormId::lddf_ri, InstructionKind::FpLoad},
      {FormId::stdfq_rr, InstructionKind::FpStore},
      {FormId::ldcsr_ri, InstructionKind::CpLoad},
      {FormId::stdc_rr, InstructionKind::CpStore},
      {FormId::flush_ri, InstructionKind::Flush},
      {FormId::stbar, InstructionKind::Barrier},
      {FormId::unimp, InstructionKind::Unimp},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(instructionForm(c.id).name);
    // The kinds are compared as integers so that a failure prints readable numbers.
    EXPECT_EQ(int(instructionForm(c.id).kind), int(c.kind));
  }
}

TEST(InstructionFormsTest, FieldsAreCutWhereTheyLie) {
  // Signed fields are extended to 32 bits: simm13 turns 0x1fff into 0xffffffff but keeps 0xfff,
  // and uimm13 keeps 0x1fff. Displacements remain counts of words: disp22 of 0x00200000 has only
  // its sign bit set and gives 0xffe00000, not yet multiplied by 4. Bits outside a field must not
  // leak in, as with rs2, where 0xffffffe1 gives 1.
  struct Case {
    OperandField field;
    uint32_t word, value;
  } cases[] = {
      {OperandField::rd, 0x3e000000, 31},
      {OperandField::rs1, 0x0007c000, 31},
      {OperandField::rs2, 0xffffffe1, 1},
      {OperandField::simm13, 0x00001fff, 0xffffffff},
      {OperandField::simm13, 0x00000fff, 0xfff},
      {OperandField::uimm13, 0x00001fff, 0x1fff},
      {OperandField::asi, 0x00001fe0, 0xff},
      {OperandField::imm22, 0x003fffff, 0x3fffff},
      {OperandField::disp22, 0x003fffff, 0xffffffff},
      {OperandField::disp22, 0x00200000, 0xffe00000},
      {OperandField::disp30, 0x7fffffff, 0xffffffff},
      {OperandField::disp30, 0x5fffffff, 0x1fffffff},
      {OperandField::opf, 0x81a01a20, 0xd1},
      {OperandField::cond, 0x3e800000, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(fieldInfo(c.field).name);
    EXPECT_EQ(fieldValue(c.field, c.word), c.value) << std::hex << c.word;
  }
}

TEST(InstructionFormsTest, FormsCarryTheirOperandFields) {
  // A field is listed only where the form leaves it open. add_rr_g0 has no rd because the form
  // itself fixes it to %g0, and ta_ri takes the unsigned uimm13 where add_ri takes simm13.
  struct Case {
    FormId id;
    uint32_t fields;
  } cases[] = {
      {FormId::add_ri, SPARC_F_rd | SPARC_F_rs1 | SPARC_F_simm13},
      {FormId::add_rr_g0, SPARC_F_rs1 | SPARC_F_rs2},
      {FormId::ta_ri, SPARC_F_rs1 | SPARC_F_uimm13},
      {FormId::lda, SPARC_F_asi | SPARC_F_rd | SPARC_F_rs1 | SPARC_F_rs2},
      {FormId::sethi, SPARC_F_imm22 | SPARC_F_rd},
      {FormId::bne_a, SPARC_F_disp22},
      {FormId::call, SPARC_F_disp30},
      {FormId::rdpsr, SPARC_F_rd | SPARC_F_rs1},
      {FormId::rdy, SPARC_F_rd},
      {FormId::stbar, SPARC_F_rs2},
      {FormId::wrpsr_ri, SPARC_F_rs1 | SPARC_F_simm13},
      {FormId::fcmps, SPARC_F_rd | SPARC_F_rs1 | SPARC_F_rs2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(instructionForm(c.id).name);
    // The whole mask is compared, so a field too many fails as well as a missing one.
    EXPECT_EQ(instructionForm(c.id).fields, c.fields);
  }
}

// An operand of the assembly syntax is a field the form carries.
TEST(InstructionFormsTest, SyntaxNamesOnlyFieldsOfTheForm) {
  for (size_t i = 0; i < instructionFormCount; ++i) {
    const InstructionForm &f = instructionForms()[i];
    std::istringstream in(f.syntax);
    std::string token;
    while (in >> token) {
      // A token may carry a suffix after a colon, which is cut off; without a colon find returns
      // npos and substr keeps the whole token.
      std::string name = token.substr(0, token.find(':'));
      // The loop variable must stay a reference into fieldInfos, since its address gives the index
      // of the field below.
      for (const FieldInfo &field : fieldInfos) {
        // The position in fieldInfos is the bit number in the mask, so the order of that array and
        // the SPARC_F_ bits have to change together.
        bool carried = f.fields & (1u << (&field - fieldInfos));
        // Fails only when the token is the name of a field that the form does not carry; tokens
        // that name no field pass.
        EXPECT_TRUE(name != field.name || carried) << f.name << " " << name;
      }
    }
  }
}

TEST(InstructionFormsTest, RelativeTransfersDecodeTheirTarget) {
  // The target is pc plus four times the signed displacement, modulo 2^32. The first ba goes back
  // one word from 0x1000 to 0x0ffc, and the call at 0xfffffff0 with displacement 8 adds 0x20 and
  // wraps to 0x10. jmpl takes its target from registers, so its row expects 0.
  struct Case {
    FormId id;
    uint32_t pc, word, target;
  } cases[] = {
      {FormId::ba_, 0x1000, 0x10bfffff, 0x0ffc},
      {FormId::ba_, 0, 0x10a00000, 0xff800000},
      {FormId::fbe_a, 0x40000ff8, 0x33800002, 0x40001000},
      {FormId::call, 0x1000, 0x7fffffff, 0x0ffc},
      {FormId::call, 0xfffffff0, 0x40000008, 0x00000010},
      {FormId::jmpl_ri, 0x1000, 0x81c3e008, 0},
  };
  for (const Case &c : cases) {
    const InstructionForm &f = instructionForm(c.id);
    SCOPED_TRACE(f.name);
    EXPECT_EQ(branchTarget(f, c.pc, c.word), c.target);
    // A target of 0 doubles as the mark for a form without a target decoder, so a row for a
    // relative transfer must not be chosen to land on address 0.
    EXPECT_EQ(branchTargetDecoder(f.target) != nullptr, c.target != 0);
  }
}

} // namespace
