//===- LineProgramTest.cpp - Decoding line-number programs ----------------===//

#include "DwarfTestSupport.h"

#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"

#include <cstdio>
#include <stdexcept>

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::Bytes;
using vorn::test::FakeImage;

namespace {

// The directory number counts from one into the program's directory list. Zero stands for the
// compilation directory.
struct File {
  std::string name;
  uint64_t dir;
};

/// A line program with line_base -5, line_range 14, opcode_base 13.
Bytes lineProgram(uint16_t version, const std::vector<std::string> &dirs,
                  const std::vector<File> &files, const Bytes &program,
                  uint8_t opcodeBase = 13) {
  Bytes header;
  // Instructions are 4 bytes long, so each address step in the programs below is multiplied by 4.
  header.u8(4);
  if (version >= 4)
    header.u8(1);
  // The line base is stored as a signed byte. A special opcode is 13 + (line change + 5) + 14 *
  // address steps, the form in which the tests spell their opcodes.
  header.u8(1).u8(uint8_t(-5)).u8(14).u8(opcodeBase);
  // One operand count for each standard opcode, all left at zero. The tests therefore rely on the
  // decoder knowing the operands of opcodes such as advance_pc without this table.
  for (unsigned i = 1; i < opcodeBase; ++i)
    header.u8(0);
  for (const auto &d : dirs)
    header.str(d);
  header.u8(0);
  for (const auto &f : files)
    header.str(f.name).uleb(f.dir).uleb(0).uleb(0);
  header.u8(0);
  Bytes b;
  // The header length counts the bytes after its own field up to the first opcode. It sits at
  // offset 6, which MalformedProgramsAreRejected patches directly.
  b.u32(0).u16(version).u32(uint32_t(header.size())).raw(header.data).raw(
      program.data);
  b.patch32(0, uint32_t(b.size() - 4));
  return b;
}

Bytes setAddress(Bytes b, uint32_t address) {
  // Zero introduces an extended opcode, and the length 5 covers the opcode byte and the 4-byte
  // address. The argument is a copy, so callers must assign the result back.
  return b.u8(0).uleb(5).u8(2).u32(address);
}

Bytes endSequence(Bytes b) { return b.u8(0).uleb(1).u8(1); }

/// A container whose .debug_line holds \p line, with a unit compiled in
/// "/work" and named "/work/src/m.c".
struct Fixture {
  explicit Fixture(const Bytes &line, bool compDir = true)
      : Image(sections(line, compDir)), Info(Image) {}

  static std::vector<std::pair<std::string, std::vector<uint8_t>>>
  sections(const Bytes &line, bool compDir) {
    Bytes abbrev;
    // The order and forms must match the values written to the body below. The compilation
    // directory is optional and therefore comes last in both.
    std::vector<std::pair<uint64_t, uint64_t>> forms = {
        {DW_AT_name, DW_FORM_string},
        {DW_AT_low_pc, DW_FORM_addr},
        {DW_AT_high_pc, DW_FORM_addr},
        {DW_AT_stmt_list, DW_FORM_data4}};
    if (compDir)
      forms.push_back({DW_AT_comp_dir, DW_FORM_string});
    test::abbrev(abbrev, 1, DW_TAG_compile_unit, false, forms);
    abbrev.u8(0);
    Bytes body;
    // The unit covers 0x1000 up to 0x2000 and its line program is at offset 0.
    body.uleb(1).str("/work/src/m.c").u32(0x1000).u32(0x2000).u32(0);
    if (compDir)
      body.str("/work");
    return {{".debug_abbrev", abbrev.data},
            {".debug_info", test::unit32(3, 0, body).data},
            {".debug_line", line.data}};
  }

  LineNumberProgram *program() {
    CompilationUnit *cu = Info.CompUnits.at(0).get();
    return Info.getLineNumberProgram(cu, 0);
  }

  // Image must be declared before Info: members are built in declaration order and Info is
  // constructed from Image.
  FakeImage Image;
  DebugInfo Info;
};

TEST(DwarfLineProgram, RowsOfTheFirstSequenceOnly) {
  Bytes p = setAddress(Bytes(), 0x1000);
  p.u8(13 + 5 + 14 * 0); // line 1, address +0: row (0x1000, 1)
  p.u8(3).sleb(9);       // line 10
  // Less the opcode base this is 33. 33 / 14 = 2 steps of 4 bytes, and 33 % 14 = 5 is a line
  // change of 0.
  p.u8(13 + 5 + 14 * 2); // address +8: row (0x1008, 10)
  p.u8(1);               // copy: row (0x1008, 10), the later answers
  p.u8(5).uleb(7);       // column 7
  p.u8(13 + 6 + 14 * 1); // line 11, address +4: row (0x100c, 11)
  p.u8(2).uleb(4);       // address +16
  p = endSequence(p);    // (0x101c) closes
  p = setAddress(p, 0x3000);
  p.u8(1);
  p = endSequence(p);
  Fixture f(lineProgram(3, {"src"}, {{"m.c", 1}}, p));
  LineNumberProgram *lnp = f.program();
  ASSERT_NE(lnp, nullptr);
  EXPECT_EQ(f.program(), lnp) << "created once";
  // Four rows and the closing one. Decoding stops at the first end of sequence, so the code at
  // 0x3000 has no row.
  ASSERT_EQ(lnp->m_Matrix.size(), 5u);
  EXPECT_TRUE(lnp->m_Matrix.back().EndSequence);
  EXPECT_EQ(lnp->m_Matrix.back().Address, 0x101cu);
  // A version 3 header has no such field, so the value is the default of 1.
  EXPECT_EQ(lnp->m_MaxOpsPerInst, 1u);
  uint64_t file = 0, line = 0, column = 0;
  // No row starts at 0x1009, so the last row at or before it answers. The column is still 0
  // because column 7 was set after that row was emitted.
  EXPECT_TRUE(lnp->getLocationForAddress(0x1009, file, line, column));
  EXPECT_EQ(line, 10u);
  EXPECT_EQ(column, 0u);
  EXPECT_TRUE(lnp->getLocationForAddress(0x101b, file, line, column));
  EXPECT_EQ(line, 11u);
  EXPECT_EQ(column, 7u);
  // The closing row only marks the end. Its address is the first one not covered, so 0x101b is
  // found and 0x101c is not.
  EXPECT_FALSE(lnp->getLocationForAddress(0x101c, file, line, column));
  EXPECT_FALSE(lnp->getLocationForAddress(0x0fff, file, line, column));
  EXPECT_FALSE(lnp->getLocationForAddress(0x3000, file, line, column));
  EXPECT_EQ(lnp->getFilePath(1), "src/m.c") << "not joined to comp_dir";
  EXPECT_STREQ(lnp->getFileDir(1), "src");

  EXPECT_EQ(f.Info.getLine(0x1004), 1);
  EXPECT_EQ(f.Info.getCol(0x100c), 7);
  // getFile gives the bare name, while getSourceLocForAddr below includes the directory.
  EXPECT_STREQ(f.Info.getFile(0x100c), "m.c");
  EXPECT_EQ(f.Info.getLine(0x3000), -1);
  vorn_SourceLoc loc = f.Info.getSourceLocForAddr(0x1008);
  EXPECT_STREQ(loc.File, "src/m.c");
  EXPECT_EQ(loc.Line, 10u);
}

// A request for a line without a row moves on to the next higher line that has a statement row,
// and never to a lower one.
TEST(DwarfLineProgram, BreakLocationsTakeTheNearestStatementLine) {
  Bytes p = setAddress(Bytes(), 0x1000);
  p.u8(3).sleb(11);      // line 12
  p.u8(13 + 5);          // row (0x1000, 12)
  p.u8(13 + 4 + 14);     // row (0x1004, 11)
  p.u8(13 + 5 + 14);     // row (0x1008, 11)
  p.u8(6);               // not a statement
  p.u8(13 + 3 + 14);     // row (0x100c, 9), not a statement
  p.u8(6);
  p.u8(2).uleb(4);
  p = endSequence(p);
  // The doubled slash checks that paths are compared in normalized form, since the requests below
  // spell it with one.
  Fixture f(lineProgram(4, {}, {{"/work//src/m.c", 0}, {"rel.c", 0}}, p));
  LineNumberProgram *lnp = f.program();
  uint64_t addr = 0;
  EXPECT_TRUE(lnp->getBreakLocation("/work/src/m.c", 10, 0, addr));
  EXPECT_EQ(addr, 0x1004u);
  EXPECT_TRUE(lnp->getBreakLocation("/work/src/m.c", 12, 0, addr));
  EXPECT_EQ(addr, 0x1000u);
  EXPECT_FALSE(lnp->getBreakLocation("/work/src/m.c", 13, 0, addr));
  EXPECT_FALSE(lnp->getBreakLocation("other.c", 1, 0, addr));
  auto viaUnit = f.Info.getBreakLoc("m.c", 9);
  ASSERT_TRUE(viaUnit.has_value());
  EXPECT_EQ(*viaUnit, 0x1004u)
      << "line 9 is no statement, and the end row (line 9, a statement "
         "again) lies past the code";
  EXPECT_FALSE(f.Info.getBreakLoc("nothing.c", 9).has_value());
}

TEST(DwarfLineProgram, ConstAddPcAndVersionFourHeader) {
  Bytes p = setAddress(Bytes(), 0x1000);
  // Const add pc moves the address as special opcode 255 would, without emitting a row: 17 * 4 =
  // 68 bytes.
  p.u8(8);     // +17 operations: (255 - 13) / 14
  p.u8(1);
  // The fixed advance takes a plain 16-bit byte count that is not multiplied by the instruction
  // length, hence the bare 0x100 expected below.
  p.u8(9).u16(0x100);
  p.u8(1);
  // The length of 5 covers the opcode and four operand bytes, which lets the decoder step over an
  // opcode it does not know.
  p.u8(0).uleb(5).u8(0x80).u32(0);  // unknown extended op: skipped
  p.u8(0).uleb(2).u8(4).uleb(3);    // discriminator
  p.u8(1);
  p = endSequence(p);
  Fixture f(lineProgram(4, {}, {{"m.c", 0}}, p));
  const auto &rows = f.program()->m_Matrix;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Address, 0x1000u + 4 * 17);
  EXPECT_EQ(rows[1].Address, 0x1000u + 4 * 17 + 0x100);
  EXPECT_EQ(rows[2].Discriminator, 3u);
  // A file in directory 0 is joined to the compilation directory, unlike the listed directory
  // "src" in the first test.
  EXPECT_EQ(f.program()->getFilePath(1), "/work/m.c");
  EXPECT_STREQ(f.Info.getSourceLocForAddr(0x1000 + 4 * 17).File, "/work/m.c");

  // Without a compilation directory a plain name stays relative.
  Fixture bare(lineProgram(4, {}, {{"m.c", 0}}, p), false);
  EXPECT_EQ(bare.program()->getFileDir(1), nullptr);
  EXPECT_EQ(bare.program()->getFilePath(1), "m.c");
  EXPECT_STREQ(bare.Info.getSourceLocForAddr(0x1000 + 4 * 17).File, "m.c");
}

TEST(DwarfLineProgram, AProgramWithoutEndSequenceIsClosed) {
  Bytes p = setAddress(Bytes(), 0x1000);
  p.u8(1);
  p.u8(2).uleb(8);
  Fixture f(lineProgram(2, {}, {{"m.c", 0}}, p));
  // The message appears while decoding, so the first call must be the captured one. Later calls
  // return the stored program.
  std::string err = test::captureErrs([&] { f.program(); });
  EXPECT_NE(err.find("Line number program was not terminated by end sequence op"),
            std::string::npos);
  const auto &rows = f.program()->m_Matrix;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[1].EndSequence);
}

TEST(DwarfLineProgram, MalformedProgramsAreRejected) {
  struct Case {
    const char *name;
    Bytes line;
    const char *message;
  };
  Bytes ok = endSequence(setAddress(Bytes(), 0x1000));
  Bytes lengthPast = lineProgram(3, {}, {{"m.c", 0}}, ok);
  lengthPast.patch32(0, 0x10000);
  Bytes headerShort = lineProgram(3, {}, {{"m.c", 0}}, ok);
  // The real header is longer than 3 bytes, so reading its fields ends beyond the point this
  // length gives.
  headerShort.patch32(6, 3);
  // With an opcode base of 20, opcode 14 counts as a standard opcode and has no known meaning.
  // With the usual 13 it would be a special one.
  Bytes badStandard = lineProgram(3, {}, {{"m.c", 0}}, Bytes().u8(14), 20);
  // The opcode claims 200 bytes, but only one follows its length.
  Bytes cutExtended = lineProgram(3, {}, {{"m.c", 0}}, Bytes().u8(0).uleb(200).u8(2));
  Bytes truncated = lineProgram(3, {}, {{"m.c", 0}}, ok);
  truncated.data.resize(12);
  // The length is made to agree with the 12 bytes left (4 + 8), so the section check passes and
  // the header itself runs out of data.
  truncated.patch32(0, 8);
  const Case cases[] = {
      {"length past the section", lengthPast,
       "line program runs past the end of its section"},
      {"header length", headerShort,
       "line program header does not end where its length says"},
      {"undescribed standard opcode", badStandard,
       "unknown standard line opcode"},
      {"extended opcode past the section", cutExtended,
       "malformed extended line opcode"},
      {"truncated header", truncated,
       "line program header runs past its section"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // This stands outside the try block: building the DebugInfo must not decode the line program,
    // which is read only on request.
    Fixture f(c.line);
    try {
      f.program();
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // A program that failed to decode must not stay in the cache, where a later query would take
    // it for a valid one.
    EXPECT_TRUE(f.Info.LinePrograms.empty());
    // The queries answer "not found" for a malformed program.
    test::captureErrs([&] { EXPECT_EQ(f.Info.getLine(0x1000), -1); });
  }
}

} // namespace

namespace {

TEST(DwarfLineProgram, ListingAndTrace) {
  Bytes p = setAddress(Bytes(), 0x1000);
  p.u8(13 + 5);
  p.u8(2).uleb(4);
  p = endSequence(p);
  Fixture f(lineProgram(3, {}, {{"m.c", 0}}, p));
  // The listing goes to stderr, whereas the trace below goes to stdout.
  std::string listing = test::captureErrs([&] { f.program()->print(); });
  EXPECT_EQ(listing,
            "file m.c\n"
            "0x1000 1/m.c:1:0 stmt:1 bb:0 eseq:0 pend:0 epbeg:0 isa:0 discr:0\n"
            "0x1010 1/m.c:1:0 stmt:1 bb:0 eseq:1 pend:0 epbeg:0 isa:0 discr:0\n");
  std::string trace = test::captureOuts([&] {
    // Built directly and not through getLineNumberProgram, because the cached program is already
    // decoded and would print no trace. The last argument turns tracing on.
    LineNumberProgram traced(&f.Info, f.Info.CompUnits.at(0).get(), 0, true);
    // Pushes out text still buffered in stdout before the capture ends.
    std::fflush(stdout);
  });
  EXPECT_NE(trace.find("Version: 3\nHeader Length: "), std::string::npos);
  EXPECT_NE(trace.find("Line Base: -5\nLine Range: 14\nOpcode Base: 13\n"),
            std::string::npos);
  EXPECT_NE(trace.find("Files:\n\tm.c 0 0 0\n"), std::string::npos);
  // The number in "special op(5)" is the opcode less the opcode base: 18 - 13 = 5.
  EXPECT_NE(trace.find("DW_LNS_set_address(0x1000)\n"
                       "special op(5) addr 0x1000 index 0 line 1\n"
                       "DW_LNS_advance_pc(4)\n"
                       "DW_LNS_end_sequence\n"),
            std::string::npos);
}

} // namespace
