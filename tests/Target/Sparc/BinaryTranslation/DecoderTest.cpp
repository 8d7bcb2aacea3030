//===- DecoderTest.cpp - Words to the translator's meta records -----------===//

#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/BinaryTranslation/MetaRecords.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

using namespace vorn;
using namespace emugen;
using namespace vorn::sparc;

namespace {

// One assembled instruction: its address, its word, the name of its form in the description and
// its pc-relative target, where 0 stands for none. The disassembly text only labels failures.
struct AssembledCase {
  uint32_t Addr, Word;
  const char *Form;
  uint32_t Target;
  const char *Objdump;
};

// One instruction of every form, as binutils assembled and disassembled it.
const AssembledCase Assembled[] = {
#include "Target/Sparc/Interpreter/DecoderCases.inc"
};

// Uses the index in instructionForms() as the FormId, so the enumerators must stay in the order of
// that table. An unknown name fails the test without stopping it and gives Count, for which
// recordOfForm returns null.
FormId formNamed(const char *name) {
  for (size_t i = 0; i < instructionFormCount; ++i)
    if (std::strcmp(instructionForms()[i].name, name) == 0)
      return FormId(i);
  ADD_FAILURE() << "no form " << name;
  return FormId::Count;
}

// Returns null for a name that no record has, so a caller has to check before using the result.
const InstructionInfo *recordNamed(const char *name) {
  for (const InstructionInfo *r : metaRecords)
    if (std::strcmp(r->name, name) == 0)
      return r;
  return nullptr;
}

// Gives a null record a printable name, so that expectations can compare names and a failure shows
// which records were confused.
std::string nameOf(const InstructionInfo *r) { return r ? r->name : "(none)"; }

// What the description's own decoder makes of a word, as a record.
const InstructionInfo *describedRecord(Variant v, uint32_t word) {
  // def->form points into the instructionForms() array, so the subtraction yields its index, which
  // is the FormId. The result is null both when the variant has no such instruction and when it
  // has one that the translator leaves to the interpreter; callers cannot tell the two apart.
  const sparc32Isa::InstDef *def = sparc32Isa::instructionSet(v).lookup(word);
  return def ? recordOfForm(FormId(def->form - instructionForms())) : nullptr;
}

// Reaches each record by two routes that must agree: from the form's name through recordOfForm,
// and from the bits of the word through decode. The set of reached records then gives the
// converse, that no record is without an assembled example.
TEST(DecoderTest, EveryAssembledWordDecodesToTheRecordOfItsForm) {
  std::set<const InstructionInfo *> reached;
  for (const AssembledCase &c : Assembled) {
    SCOPED_TRACE(std::string(c.Form) + ": " + c.Objdump);
    const InstructionInfo *expected = recordOfForm(formNamed(c.Form));
    const InstructionInfo *r = decode(c.Addr, c.Word);
    EXPECT_EQ(nameOf(r), nameOf(expected));
    // A form left to the interpreter has no record, and the comparison above has already checked
    // that null was expected.
    if (!r)
      continue;
    reached.insert(r);
    EXPECT_TRUE(r->matches(c.Word));
    EXPECT_EQ(r->size, 4u);
    // The table's 0 means that the instruction has no pc-relative target, and its record must then
    // have no target decoder either.
    if (c.Target) {
      ASSERT_NE(r->branchTargetDecode, nullptr);
      EXPECT_EQ(r->branchTargetDecode(c.Addr, c.Word), c.Target);
    } else {
      EXPECT_EQ(r->branchTargetDecode, nullptr);
    }
  }
  for (const InstructionInfo *r : metaRecords)
    EXPECT_TRUE(reached.count(r)) << r->name << " decodes no assembled word";
}

// Random words, and words of every form and record with random operand
// bits, decode as the description decodes them in every variant that has
// all translated forms; pc plays no part.
TEST(DecoderTest, AgreesWithTheDescriptionOnRandomWords) {
  // A fixed seed keeps the words the same from run to run.
  std::mt19937 rng(50);
  std::vector<uint32_t> words;
  for (int i = 0; i < 200000; ++i)
    words.push_back(rng());
  // Plain random words seldom meet a narrow key: one that fixes n bits is met by one word in 2^n.
  // Here the fixed bits come from the form and only the free ones are random, so every form gets
  // 64 words.
  for (size_t f = 0; f < instructionFormCount; ++f)
    for (int i = 0; i < 64; ++i)
      words.push_back(instructionForms()[f].match |
                      (rng() & ~instructionForms()[f].mask));
  // A record's key need not equal that of a single form: add_ri, for one, also takes the words of
  // add_ri_g0. The records therefore get words of their own.
  for (const InstructionInfo *r : metaRecords)
    for (int i = 0; i < 64; ++i)
      words.push_back(r->match | (rng() & ~r->mask));
  // decode is not told the variant, so its one answer for a word has to suit all four
  // descriptions.
  for (Variant v : {SPARC_V8, SPARC_MAC, SPARC_L4, SPARC_L5}) {
    SCOPED_TRACE(v);
    unsigned mismatches = 0;
    for (uint32_t w : words) {
      const InstructionInfo *r = decode(0, w);
      // Compares pointers, as each record is a single object. The counter advances only on a
      // mismatch, and after ten reports for a variant the rest are counted silently; the test has
      // failed by then.
      if (r != describedRecord(v, w) && ++mismatches <= 10)
        ADD_FAILURE() << std::hex << w << ": " << nameOf(r) << " against "
                      << nameOf(describedRecord(v, w));
      // Repeats the decoding with a random 64-bit pc, which must give the same record as pc 0.
      EXPECT_EQ(decode(uint64_t(rng()) << 32 | rng(), w), r) << std::hex << w;
    }
  }
}

// Words at the borders between records, and words just outside them. In 0x81403fff the rs1 field,
// bits 18 to 14, is 0, so it is rdy whatever bits 13 to 0 hold; in 0x81444000 the field is 17, and
// the word goes to the interpreter. Null covers both instructions that exist but are not
// translated and encodings that mean nothing.
TEST(DecoderTest, WordsOfTheEdges) {
  struct Case {
    uint32_t word;
    const char *record; // null: left to the interpreter
    const char *what;
  } cases[] = {
      {0x00000000, nullptr, "unimp 0"},
      {0x01000000, "sethi", "nop"},
      {0x10bfffff, "ba", "ba .-4"},
      {0x81444000, nullptr, "rd %asr17"},
      {0x81403fff, "rdy", "rd %y with every bit of 13-0 set"},
      {0x9b400000, "rdy", "rd %y, %o5"},
      {0x83800000, nullptr, "wr to %asr1, rd 1"},
      {0x81802005, "wry_ri", "wr %g0, 5, %y"},
      {0x81a00860, nullptr, "faddq"},
      {0xc0800000, nullptr, "lda"},
      {0x00400000, nullptr, "op2 1"},
      {0x00c00000, nullptr, "op2 3"},
      {0x01400000, nullptr, "op2 5"},
      {0x80480000, nullptr, "op 2, op3 0x09"},
      {0x81680000, nullptr, "op 2, op3 0x2d"},
      {0xc0400000, nullptr, "op 3, op3 0x08"},
      {0xc0582000, nullptr, "op 3, op3 0x0b"},
      {0x81a00000, nullptr, "FPop1 opf 0"},
      {0x81a80820, nullptr, "fadds's opf under FPop2"},
      {0x81a80a20, "fcmps", "fcmps"},
      {0x9fc04000, "jmpl_rr", "jmpl %g1, %o7"},
      {0x7fffffff, "call", "call .-4"},
      {0x80102001, "or_ri", "or %g0, 1, %g0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nameOf(decode(0, c.word)), c.record ? c.record : "(none)");
  }
}

// Which forms of the description the translator takes, and under which
// record: the forms split off for the assembler go with their sibling.
TEST(DecoderTest, TranslatedAndInterpretedForms) {
  // The form and the record can be spelled differently, as with xnor_rr and xorn_rr or be_ and be,
  // so both names are given.
  struct Case {
    const char *form;
    const char *record; // null: left to the interpreter
  } cases[] = {
      {"add_rr", "add_rr"},
      {"add_ri_g0", "add_ri"},
      {"udivcc_rr_g0", "udivcc_rr"},
      {"xnor_rr", "xorn_rr"},
      {"xnoxcc_ri_g0", "xorncc_ri"},
      {"be_", "be"},
      {"bn_a", "bn_a"},
      {"call", "call"},
      {"FiTOd", "fitod"},
      {"fsqrtd", "fsqrtd"},
      {"fcmped", "fcmped"},
      {"rdy", "rdy"},
      {"rdtbr", "rdtbr"},
      {"wry_rr", "wry_rr"},
      {"wrwim_ri", "wrwim_ri"},
      {"jmpl_ri", "jmpl_ri"},
      {"save_rr", "save_rr"},
      {"ldstub_ri", "ldstub_ri"},
      {"swap_rr", "swap_rr"},
      {"stdf_ri", "stdf_ri"},
      {"lddf_rr", "lddf_rr"},
      {"sethi", "sethi"},
      {"mulscc_rr", nullptr},
      {"umac_ri", nullptr},
      {"smac_rr_g0", nullptr},
      {"rdasr", nullptr},
      {"stbar", nullptr},
      {"wrasr_ri", nullptr},
      {"wrpsr_rr", nullptr},
      {"wrpsr_partial_ri", nullptr},
      {"ldfsr_ri", nullptr},
      {"stfsr_rr", nullptr},
      {"stdfq_ri", nullptr},
      {"lda", nullptr},
      {"sta", nullptr},
      {"stba", nullptr},
      {"stha", nullptr},
      {"stda", nullptr},
      {"ldstuba", nullptr},
      {"swapa", nullptr},
      {"casa", nullptr},
      {"faddq", nullptr},
      {"fqtoi", nullptr},
      {"FiTOq", nullptr},
      {"fcmpeq", nullptr},
      {"fbe_", nullptr},
      {"cba_a", nullptr},
      {"ta_ri", nullptr},
      {"rett_rr", nullptr},
      {"flush_ri", nullptr},
      {"unimp", nullptr},
      {"ldc_ri", nullptr},
      {"stdc_rr", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    // A misspelt form cannot pass as an interpreted one: it would also give "(none)", but
    // formNamed reports the failure itself.
    EXPECT_EQ(nameOf(recordOfForm(formNamed(c.form))),
              c.record ? c.record : "(none)");
  }
  // Count is the value formNamed falls back on, and it must be answered without a record.
  EXPECT_EQ(recordOfForm(FormId::Count), nullptr);
  // Adding or removing a record means changing this number.
  EXPECT_EQ(metaRecordCount, 176u);
}

// No word satisfies two records, so the decoder's answer is the one record
// whose key the word matches.
TEST(DecoderTest, RecordsAreDisjointAndDecodeTheirOwnWords) {
  for (size_t i = 0; i < metaRecordCount; ++i) {
    const InstructionInfo &a = *metaRecords[i];
    SCOPED_TRACE(a.name);
    // With no match bit outside the mask, the free bits can be set at will, as the words built
    // from match and ~mask assume, without disturbing the key.
    EXPECT_EQ(a.match & ~a.mask, 0u);
    // The two extremes of a record's words, with all its free bits clear and then all set.
    EXPECT_EQ(decode(0, a.match), &a);
    EXPECT_EQ(decode(0, a.match | ~a.mask), &a);
    for (size_t j = i + 1; j < metaRecordCount; ++j) {
      const InstructionInfo &b = *metaRecords[j];
      // Two keys exclude each other when they differ in a bit that both masks fix. If this value
      // were 0, the word a.match | b.match would satisfy both records.
      EXPECT_NE((a.match ^ b.match) & a.mask & b.mask, 0u) << b.name;
      // recordNamed returns the first record of a name, and other tests compare records by name,
      // so names must be unique.
      EXPECT_STRNE(a.name, b.name);
    }
  }
}

// The expected values are written as numbers and not as II_ constants, so a constant whose bit
// moved would show up here. An annulling branch differs from its plain form by 0x80: be is 0x1 and
// be_a 0x81, ba is 0x101 and ba_a 0x181.
TEST(DecoderTest, FlagsOfTheRecords) {
  struct Case {
    const char *record;
    uint32_t flags;
  } cases[] = {
      {"be", 0x1},        {"bcc", 0x1},     {"be_a", 0x81},
      {"bvc_a", 0x81},    {"ba", 0x101},    {"ba_a", 0x181},
      {"bn", 0x201},      {"bn_a", 0x281},  {"jmpl_rr", 0x103},
      {"jmpl_ri", 0x103}, {"call", 0x1101}, {"faddd", 0x20},
      {"fcmpes", 0x20},   {"ldf_ri", 0x20}, {"stdf_rr", 0x20},
      {"add_rr", 0},      {"sethi", 0},     {"rdpsr", 0},
      {"ld_ri", 0},       {"save_ri", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    const InstructionInfo *r = recordNamed(c.record);
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags, c.flags);
  }
  const uint32_t known = II_Branch | II_Indirect | II_FloatingPoint | II_Annul |
                         II_Always | II_Never | II_Call;
  for (const InstructionInfo *r : metaRecords) {
    SCOPED_TRACE(r->name);
    // A new flag in a record has to be added to the known set above, or this check fails.
    EXPECT_EQ(r->flags & ~known, 0u);
    EXPECT_FALSE(r->has(II_EndsBlock));
    // The pc-relative transfers, and only they, decode a target.
    EXPECT_EQ(r->branchTargetDecode != nullptr,
              r->has(II_Branch) && !r->has(II_Indirect));
  }
}

// The ERC32's decoder takes the words of the forms SPARC V7 has, with the
// records of decode, and no others: random words and the words of every
// record decode as the V7 description decodes them; pc plays no part.
TEST(SparcV7DecoderTest, AgreesWithTheV7DescriptionOnRandomWords) {
  std::mt19937 rng(51);
  std::vector<uint32_t> words;
  for (int i = 0; i < 200000; ++i)
    words.push_back(rng());
  for (const InstructionInfo *r : metaRecords)
    for (int i = 0; i < 64; ++i)
      words.push_back(r->match | (rng() & ~r->mask));
  unsigned mismatches = 0;
  for (uint32_t w : words) {
    const InstructionInfo *r = decodeSparcV7(0, w);
    if (r != describedRecord(SPARC_V7, w) && ++mismatches <= 10)
      ADD_FAILURE() << std::hex << w << ": " << nameOf(r) << " against "
                    << nameOf(describedRecord(SPARC_V7, w));
    // Whatever the V7 decoder returns must be the very record that decode returns. The reverse
    // does not hold, so a null here says nothing about decode.
    if (r) {
      EXPECT_EQ(decode(0, w), r) << std::hex << w;
    }
    EXPECT_EQ(decodeSparcV7(uint64_t(rng()) << 32 | rng(), w), r)
        << std::hex << w;
  }
}

// The records it leaves out are those of the V8 multiplies and divides,
// whose words the ERC32 makes illegal instructions.
TEST(SparcV7DecoderTest, LeavesOutTheV8MultipliesAndDivides) {
  std::set<std::string> missing;
  for (const InstructionInfo *r : metaRecords) {
    // The match value alone, with every free bit clear, is a word of the record.
    const InstructionInfo *v7 = decodeSparcV7(0, r->match);
    if (!v7) {
      missing.insert(r->name);
      continue;
    }
    EXPECT_EQ(v7, r) << r->name;
  }
  // Eight stems with two operand forms each make 16 names, which leaves 160 of the 176 records to
  // V7. Comparing the sets catches a record wrongly left out as well as one wrongly kept.
  std::set<std::string> expected;
  for (const char *stem : {"umul", "umulcc", "smul", "smulcc", "udiv",
                           "udivcc", "sdiv", "sdivcc"})
    for (const char *form : {"_rr", "_ri"})
      expected.insert(std::string(stem) + form);
  EXPECT_EQ(missing, expected);
}

// The V7 counterpart of the edge table above. The umul, smulcc, udiv and sdivcc words have no
// record here. An odd rd in a doubleword load does not keep the word from its record, because the
// key does not look at that bit.
TEST(SparcV7DecoderTest, WordsOfTheEdges) {
  struct Case {
    uint32_t word;
    const char *record; // null: left to the interpreter
    const char *what;
  } cases[] = {
      {0x40000000, "call", "call ."},
      {0x7fffffff, "call", "call .-4"},
      {0x01000000, "sethi", "nop"},
      {0x3d3fffff, "sethi", "sethi %hi(0xfffffc00), %fp"},
      {0x00800001, "bn", "bn .+4"},
      {0x20800001, "bn_a", "bn,a .+4"},
      {0x10bfffff, "ba", "ba .-4"},
      {0x30800002, "ba_a", "ba,a .+8"},
      {0x13800002, nullptr, "fbe .+8"},
      {0x13c00002, nullptr, "cbe .+8"},
      {0x00000000, nullptr, "unimp 0"},
      {0x91d02000, nullptr, "ta 0"},
      {0x9b400000, "rdy", "rd %y, %o5"},
      {0x81403fff, "rdy", "rd %y with every bit of 13-0 set"},
      {0x81444000, nullptr, "rd %asr17"},
      {0x8143c000, nullptr, "stbar"},
      {0x81800002, "wry_rr", "wr %g0, %g2, %y"},
      {0x81802005, "wry_ri", "wr %g0, 5, %y"},
      {0x83800000, nullptr, "wr to %asr1"},
      {0x81880000, nullptr, "wr %psr"},
      {0x86504002, nullptr, "umul %g1, %g2, %g3"},
      {0x86d86003, nullptr, "smulcc %g1, 3, %g3"},
      {0x86704002, nullptr, "udiv %g1, %g2, %g3"},
      {0x86f86003, nullptr, "sdivcc %g1, 3, %g3"},
      {0x87204002, nullptr, "mulscc %g1, %g2, %g3"},
      {0x81c86008, nullptr, "rett %g1 + 8"},
      {0x81d84002, nullptr, "flush %g1 + %g2"},
      {0xc1084000, nullptr, "ld [%g1], %fsr"},
      {0xc1284000, nullptr, "st %fsr, [%g1]"},
      {0xc1304000, nullptr, "std %fq, [%g1]"},
      {0xc6804142, nullptr, "lda [%g1 + %g2] 10, %g3"},
      {0xc7e04142, nullptr, "casa"},
      {0xc1884000, nullptr, "ldc [%g1], %c0"},
      {0x81a00860, nullptr, "faddq"},
      {0x81a80ae0, nullptr, "fcmpq"},
      {0xc6184000, "ldd_rr", "ldd [%g1], %g3: an odd rd"},
      {0xc3184000, "lddf_rr", "ldd [%g1], %f1: an odd rd"},
      {0x81a7c025, "fmovs", "fmovs with rs1 31"},
      {0x86004fe2, "add_rr", "add with asi bits"},
      {0x9fc04000, "jmpl_rr", "jmpl %g1, %o7"},
      {0x81e00000, "save_rr", "save"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nameOf(decodeSparcV7(0, c.word)), c.record ? c.record : "(none)");
    // Compares the results themselves, so a word without a record must stay without one at another
    // pc too.
    EXPECT_EQ(decodeSparcV7(0x40001234, c.word), decodeSparcV7(0, c.word));
  }
  EXPECT_EQ(recordNamed("bn")->flags, 0x201u);
  EXPECT_EQ(recordNamed("bn_a")->flags, 0x281u);
}

} // namespace
