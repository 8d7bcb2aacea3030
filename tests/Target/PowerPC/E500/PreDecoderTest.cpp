//===- PreDecoderTest.cpp - Words to handlers, the odd words included -----===//
//
// The pre-decoder picks a word's handler from the form description: fields
// an instruction does not use are not examined, words that name no e500
// instruction get the illegal handler, and direct branches get the
// on-page handler when their target lies on the page of the pc.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <gtest/gtest.h>

namespace vorn {
namespace e500test {
namespace {

using powerpc::FormId;
using namespace powerpc::interp;

constexpr FormId Illegal = FormId::Count;

uint32_t handlerOf(FormId id, HandlerKind kind) {
  const HandlerTable &t = handlerTable();
  return uint32_t(id == Illegal ? t.Illegal : t.Form[size_t(id)][kind]);
}

TEST(E500PreDecoder, OddWords) {
  struct Case {
    uint32_t Word;
    FormId Form;
    const char *What;
  } cases[] = {
      {0x00000000, Illegal, "primary opcode 0"},
      {0xFC0007CE, Illegal, "primary opcode 63, unknown extended opcode"},
      {0x7C0000E8, FormId::lwarx, "lwarx with extended opcode 116"},
      {0x7C000029, FormId::lwarx, "lwarx with bit 31 set"},
      {0x7FFFF808, FormId::tw, "tw with every operand field all ones"},
      {0x7C0007DE, FormId::isel, "isel with condition field 31"},
      {0x7C100120, FormId::mtcrf, "mtcrf with bit 11 set"},
      {0x7C00012C, FormId::stwcx, "stwcx. with bit 31 clear"},
      {0x7C00012D, FormId::stwcx, "stwcx. with bit 31 set"},
      {0x7C000000, FormId::cmp, "opcode 31, everything else 0"},
      {0x7C000214, FormId::add_, "add"},
      {0x7C000215, FormId::addrc, "add."},
      {0x44000000, FormId::sc, "sc with no other bits"},
      {0x47FFFFFF, FormId::sc, "sc with all other bits"},
      {0x1000027F, FormId::evsel, "evsel with bits 29-31 set"},
      {0x100002D0, FormId::efscfui, "efscfui"},
      {0x100102D0, Illegal, "efscfui with rA 1"},
      {0x7C1FFAA6, FormId::mfspr, "mfspr of SPR 1023"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    for (uint32_t mode : {0u, 1u}) {
      decinst_t d = emu__pdcDecode_ppc32(0x2000, c.Word, mode);
      EXPECT_EQ(uint32_t(d.ir >> 32), c.Word);
      ASSERT_NE(d.meta, nullptr);
      if (c.Form == Illegal) {
        EXPECT_EQ(uint32_t(d.ir), handlerOf(Illegal, Normal));
        EXPECT_EQ(d.meta->flags, uint64_t(DecodeIllegal));
      } else {
        EXPECT_EQ(uint32_t(d.ir),
                  handlerOf(c.Form, mode ? Profiling : Normal));
        EXPECT_EQ(d.meta->flags & DecodeIllegal, 0u);
      }
    }
  }
}

TEST(E500PreDecoder, DirectBranchesOnAndOffThePage) {
  struct Case {
    uint32_t Pc, Word;
    FormId Form;
    bool OnPage;
  } cases[] = {
      {0x2000, 0x48000010, FormId::b, true},    // forward 16 bytes
      {0x2000, 0x4BFFFFFC, FormId::b, false},   // back 4 from the first word
      {0x2FFC, 0x48000008, FormId::b, false},   // forward 8 from the last word
      {0x2000, 0x42802012, FormId::bca, true},  // absolute, same page
      {0x3000, 0x42802012, FormId::bca, false}, // absolute, other page
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Pc << " " << c.Word);
    decinst_t d = emu__pdcDecode_ppc32(c.Pc, c.Word, 0);
    EXPECT_EQ(uint32_t(d.ir), handlerOf(c.Form, c.OnPage ? OnPage : Normal));
    EXPECT_EQ(d.meta->flags, c.OnPage ? 0x401u : 0x1u);
    ASSERT_NE(d.meta->getBranchTarget, nullptr);
  }
  EXPECT_EQ(emu__pdcDecode_ppc32(0x2000, 0x48000010, 0).meta->getBranchTarget(
                0x2000, 0x48000010),
            0x2010u);
}

TEST(E500PreDecoder, ProfileModeTwoSelectsTheNormalHandlers) {
  for (uint32_t word : {0x7C642A14u, 0x48000010u, 0x00000000u}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(emu__pdcDecode_ppc32(0x2000, word, 2).ir,
              emu__pdcDecode_ppc32(0x2000, word, 0).ir);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
