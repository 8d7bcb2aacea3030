//===- Ppc750TableTest.cpp - The 750's instruction table and decode tree --===//
//
// The 750 set holds exactly the 295 forms below, each with its fixed word
// and its items after the mnemonic (R/F: a gpr/fpr register field at its
// shift, U/S: an unsigned/signed immediate with its (shift:mask) pieces).
// Its decode tree reaches each form by exactly the words that agree with
// the fixed word on the examined bits, ignores bits 11-25, agrees with the
// pre-decoder's classification, and every word of the 750 guests' text
// round-trips through the disassembler and the assembler.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using namespace vorn::powerpc;
using namespace vorn::powerpc::ppc32;

namespace {

// Pins down the PPC_750 instruction set by comparing it first with a hand-written table, then with
// the pre-decoder and with real code. The table test renders a definition's items back into the
// table's notation, so a mismatch shows up as two differing strings. The other tests feed words to
// lookup and disassemble, and texts to assemble, and compare what comes back. Diagnostics go to
// stderr, so tests that look at them run the call inside a capture helper. No test relies on
// another having run.
const InstructionSet &table750() { return instructionSet(PPC_750); }

// Runs f and returns what it wrote to stderr. The first flush pushes out text vorn::errs() may
// still hold from earlier, which would otherwise land in this capture; the second pushes out f's
// own text before the capture ends. Captures cannot nest, and an exception leaving f would skip
// GetCapturedStderr and leave the capture open, so a caller that expects a throw must catch it
// inside f.
template <typename F> std::string errorsOf(F f) {
  vorn::errs().flush();
  testing::internal::CaptureStderr();
  f();
  vorn::errs().flush();
  return testing::internal::GetCapturedStderr();
}

// One expected definition. The items stand in the order they are written in assembly, not in bit
// order: "and" lists R16 before R21 because its destination rA sits in the lower field. Commas and
// parentheses are items of their own, single spaces separate the items, and the string has to
// match the output of itemsOf exactly.
struct Row {
  const char *mnemonic;
  uint32_t word;
  const char *items;
};

// Shifts count from the least significant bit. In 0x8061FFF8, an lwz, R21 picks 3, R16 picks 1 and
// S0:0xFFFF picks 0xFFF8, which is -8. A field in two pieces combines (word >> shift) & mask of
// both: in 0x7C6C42E6, an mftb, 6:0x3E0 gives 0x100 and 16:0x1F gives 0xC, together 268. Rows are
// looked up by mnemonic, so their order is free, but the row count must equal the size of the set.
const Row Rows750[] = {
    // TO, rA, SIMM
    {"twi", 0x0C000000, "U21:0x1F , R16 , S0:0xFFFF"},
    // rD, rA, SIMM
    {"addi", 0x38000000, "R21 , R16 , S0:0xFFFF"},
    {"addic", 0x30000000, "R21 , R16 , S0:0xFFFF"},
    {"addic.", 0x34000000, "R21 , R16 , S0:0xFFFF"},
    {"addis", 0x3C000000, "R21 , R16 , S0:0xFFFF"},
    {"mulli", 0x1C000000, "R21 , R16 , S0:0xFFFF"},
    {"subfic", 0x20000000, "R21 , R16 , S0:0xFFFF"},
    // crfD, L, rA, UIMM
    {"cmpli", 0x28000000, "U23:0x7 , U21:0x1 , R16 , U0:0xFFFF"},
    // crfD, L, rA, SIMM
    {"cmpi", 0x2C000000, "U23:0x7 , U21:0x1 , R16 , S0:0xFFFF"},
    // BO, BI, BD
    {"bc", 0x40000000, "U21:0x1F , U16:0x1F , S2:0x3FFF"},
    {"bca", 0x40000002, "U21:0x1F , U16:0x1F , S2:0x3FFF"},
    {"bcl", 0x40000001, "U21:0x1F , U16:0x1F , S2:0x3FFF"},
    {"bcla", 0x40000003, "U21:0x1F , U16:0x1F , S2:0x3FFF"},
    // LEV
    {"sc", 0x44000002, "U5:0x7F"},
    // LI
    {"b", 0x48000000, "S2:0xFFFFFF"},
    {"ba", 0x48000002, "S2:0xFFFFFF"},
    {"bl", 0x48000001, "S2:0xFFFFFF"},
    {"bla", 0x48000003, "S2:0xFFFFFF"},
    // crfD, crfS
    {"mcrf", 0x4C000000, "U23:0x7 , U18:0x7"},
    {"mcrfs", 0xFC000080, "U23:0x7 , U18:0x7"},
    // BO, BI, BH
    {"bcctr", 0x4C000420, "U21:0x1F , U16:0x1F , U11:0x3"},
    {"bcctrl", 0x4C000421, "U21:0x1F , U16:0x1F , U11:0x3"},
    {"bclr", 0x4C000020, "U21:0x1F , U16:0x1F , U11:0x3"},
    {"bclrl", 0x4C000021, "U21:0x1F , U16:0x1F , U11:0x3"},
    // crbD, crbA, crbB
    {"crand", 0x4C000202, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"crandc", 0x4C000102, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"creqv", 0x4C000242, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"crnand", 0x4C0001C2, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"crnor", 0x4C000042, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"cror", 0x4C000382, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"crorc", 0x4C000342, "U21:0x1F , U16:0x1F , U11:0x1F"},
    {"crxor", 0x4C000182, "U21:0x1F , U16:0x1F , U11:0x1F"},
    // none
    {"eieio", 0x7C0006AC, ""},
    {"isync", 0x4C00012C, ""},
    {"rfi", 0x4C000064, ""},
    {"tlbia", 0x7C0002E4, ""},
    {"tlbie", 0x7C000264, ""},
    {"tlbsync", 0x7C00046C, ""},
    // rA, rS, SH, MB, ME
    {"rlwimi", 0x50000000, "R16 , R21 , U11:0x1F , U6:0x1F , U1:0x1F"},
    {"rlwimi.", 0x50000001, "R16 , R21 , U11:0x1F , U6:0x1F , U1:0x1F"},
    {"rlwinm", 0x54000000, "R16 , R21 , U11:0x1F , U6:0x1F , U1:0x1F"},
    {"rlwinm.", 0x54000001, "R16 , R21 , U11:0x1F , U6:0x1F , U1:0x1F"},
    // rA, rS, rB, MB, ME
    {"rlwnm", 0x5C000000, "R16 , R21 , R11 , U6:0x1F , U1:0x1F"},
    {"rlwnm.", 0x5C000001, "R16 , R21 , R11 , U6:0x1F , U1:0x1F"},
    // rA, rS, UIMM
    {"andi.", 0x70000000, "R16 , R21 , U0:0xFFFF"},
    {"andis.", 0x74000000, "R16 , R21 , U0:0xFFFF"},
    {"ori", 0x60000000, "R16 , R21 , U0:0xFFFF"},
    {"oris", 0x64000000, "R16 , R21 , U0:0xFFFF"},
    {"xori", 0x68000000, "R16 , R21 , U0:0xFFFF"},
    {"xoris", 0x6C000000, "R16 , R21 , U0:0xFFFF"},
    // crfD, L, rA, rB
    {"cmp", 0x7C000000, "U23:0x7 , U21:0x1 , R16 , R11"},
    {"cmpl", 0x7C000040, "U23:0x7 , U21:0x1 , R16 , R11"},
    // TO, rA, rB
    {"tw", 0x7C000008, "U21:0x1F , R16 , R11"},
    // rD (rS for stores), rA, rB
    {"add", 0x7C000214, "R21 , R16 , R11"},
    {"add.", 0x7C000215, "R21 , R16 , R11"},
    {"addc", 0x7C000014, "R21 , R16 , R11"},
    {"addc.", 0x7C000015, "R21 , R16 , R11"},
    {"addco", 0x7C000414, "R21 , R16 , R11"},
    {"addco.", 0x7C000415, "R21 , R16 , R11"},
    {"adde", 0x7C000114, "R21 , R16 , R11"},
    {"adde.", 0x7C000115, "R21 , R16 , R11"},
    {"addeo", 0x7C000514, "R21 , R16 , R11"},
    {"addeo.", 0x7C000515, "R21 , R16 , R11"},
    {"addo", 0x7C000614, "R21 , R16 , R11"},
    {"addo.", 0x7C000615, "R21 , R16 , R11"},
    {"divw", 0x7C0003D6, "R21 , R16 , R11"},
    {"divw.", 0x7C0003D7, "R21 , R16 , R11"},
    {"divwo", 0x7C0007D6, "R21 , R16 , R11"},
    {"divwo.", 0x7C0007D7, "R21 , R16 , R11"},
    {"divwu", 0x7C000396, "R21 , R16 , R11"},
    {"divwu.", 0x7C000397, "R21 , R16 , R11"},
    {"divwuo", 0x7C000796, "R21 , R16 , R11"},
    {"divwuo.", 0x7C000797, "R21 , R16 , R11"},
    {"eciwx", 0x7C00026C, "R21 , R16 , R11"},
    {"ecowx", 0x7C00036C, "R21 , R16 , R11"},
    {"lbzux", 0x7C0000EE, "R21 , R16 , R11"},
    {"lbzx", 0x7C0000AE, "R21 , R16 , R11"},
    {"lhaux", 0x7C0002EE, "R21 , R16 , R11"},
    {"lhax", 0x7C0002AE, "R21 , R16 , R11"},
    {"lhbrx", 0x7C00062C, "R21 , R16 , R11"},
    {"lhzux", 0x7C00026E, "R21 , R16 , R11"},
    {"lhzx", 0x7C00022E, "R21 , R16 , R11"},
    {"lswx", 0x7C00042A, "R21 , R16 , R11"},
    {"lwarx", 0x7C000028, "R21 , R16 , R11"},
    {"lwbrx", 0x7C00042C, "R21 , R16 , R11"},
    {"lwzux", 0x7C00006E, "R21 , R16 , R11"},
    {"lwzx", 0x7C00002E, "R21 , R16 , R11"},
    {"mulhw", 0x7C000096, "R21 , R16 , R11"},
    {"mulhw.", 0x7C000097, "R21 , R16 , R11"},
    {"mulhwu", 0x7C000016, "R21 , R16 , R11"},
    {"mulhwu.", 0x7C000017, "R21 , R16 , R11"},
    {"mullw", 0x7C0001D6, "R21 , R16 , R11"},
    {"mullw.", 0x7C0001D7, "R21 , R16 , R11"},
    {"mullwo", 0x7C0005D6, "R21 , R16 , R11"},
    {"mullwo.", 0x7C0005D7, "R21 , R16 , R11"},
    {"stbux", 0x7C0001EE, "R21 , R16 , R11"},
    {"stbx", 0x7C0001AE, "R21 , R16 , R11"},
    {"sthbrx", 0x7C00072C, "R21 , R16 , R11"},
    {"sthux", 0x7C00036E, "R21 , R16 , R11"},
    {"sthx", 0x7C00032E, "R21 , R16 , R11"},
    {"stswx", 0x7C00052A, "R21 , R16 , R11"},
    {"stwbrx", 0x7C00052C, "R21 , R16 , R11"},
    {"stwcx.", 0x7C00012D, "R21 , R16 , R11"},
    {"stwux", 0x7C00016E, "R21 , R16 , R11"},
    {"stwx", 0x7C00012E, "R21 , R16 , R11"},
    {"subf", 0x7C000050, "R21 , R16 , R11"},
    {"subf.", 0x7C000051, "R21 , R16 , R11"},
    {"subfc", 0x7C000010, "R21 , R16 , R11"},
    {"subfc.", 0x7C000011, "R21 , R16 , R11"},
    {"subfco", 0x7C000410, "R21 , R16 , R11"},
    {"subfco.", 0x7C000411, "R21 , R16 , R11"},
    {"subfe", 0x7C000110, "R21 , R16 , R11"},
    {"subfe.", 0x7C000111, "R21 , R16 , R11"},
    {"subfeo", 0x7C000510, "R21 , R16 , R11"},
    {"subfeo.", 0x7C000511, "R21 , R16 , R11"},
    {"subfo", 0x7C000450, "R21 , R16 , R11"},
    {"subfo.", 0x7C000451, "R21 , R16 , R11"},
    // rD
    {"mfcr", 0x7C000026, "R21"},
    {"mfmsr", 0x7C0000A6, "R21"},
    // rA, rS, rB
    {"and", 0x7C000038, "R16 , R21 , R11"},
    {"and.", 0x7C000039, "R16 , R21 , R11"},
    {"andc", 0x7C000078, "R16 , R21 , R11"},
    {"andc.", 0x7C000079, "R16 , R21 , R11"},
    {"eqv", 0x7C000238, "R16 , R21 , R11"},
    {"eqv.", 0x7C000239, "R16 , R21 , R11"},
    {"nand", 0x7C0003B8, "R16 , R21 , R11"},
    {"nand.", 0x7C0003B9, "R16 , R21 , R11"},
    {"nor", 0x7C0000F8, "R16 , R21 , R11"},
    {"nor.", 0x7C0000F9, "R16 , R21 , R11"},
    {"or", 0x7C000378, "R16 , R21 , R11"},
    {"or.", 0x7C000379, "R16 , R21 , R11"},
    {"orc", 0x7C000338, "R16 , R21 , R11"},
    {"orc.", 0x7C000339, "R16 , R21 , R11"},
    {"slw", 0x7C000030, "R16 , R21 , R11"},
    {"slw.", 0x7C000031, "R16 , R21 , R11"},
    {"sraw", 0x7C000630, "R16 , R21 , R11"},
    {"sraw.", 0x7C000631, "R16 , R21 , R11"},
    {"srw", 0x7C000430, "R16 , R21 , R11"},
    {"srw.", 0x7C000431, "R16 , R21 , R11"},
    {"xor", 0x7C000278, "R16 , R21 , R11"},
    {"xor.", 0x7C000279, "R16 , R21 , R11"},
    // rA, rS
    {"cntlzw", 0x7C000034, "R16 , R21"},
    {"cntlzw.", 0x7C000035, "R16 , R21"},
    {"extsb", 0x7C000774, "R16 , R21"},
    {"extsb.", 0x7C000775, "R16 , R21"},
    {"extsh", 0x7C000734, "R16 , R21"},
    {"extsh.", 0x7C000735, "R16 , R21"},
    // rA, rB
    {"dcbf", 0x7C0000AC, "R16 , R11"},
    {"dcbst", 0x7C00006C, "R16 , R11"},
    {"dcbt", 0x7C00022C, "R16 , R11"},
    {"dcbtst", 0x7C0001EC, "R16 , R11"},
    {"dcbz", 0x7C0007EC, "R16 , R11"},
    {"icbi", 0x7C0007AC, "R16 , R11"},
    // rD, rA
    {"addme", 0x7C0001D4, "R21 , R16"},
    {"addme.", 0x7C0001D5, "R21 , R16"},
    {"addmeo", 0x7C0005D4, "R21 , R16"},
    {"addmeo.", 0x7C0005D5, "R21 , R16"},
    {"addze", 0x7C000194, "R21 , R16"},
    {"addze.", 0x7C000195, "R21 , R16"},
    {"addzeo", 0x7C000594, "R21 , R16"},
    {"addzeo.", 0x7C000595, "R21 , R16"},
    {"neg", 0x7C0000D0, "R21 , R16"},
    {"neg.", 0x7C0000D1, "R21 , R16"},
    {"nego", 0x7C0004D0, "R21 , R16"},
    {"nego.", 0x7C0004D1, "R21 , R16"},
    {"subfme", 0x7C0001D0, "R21 , R16"},
    {"subfme.", 0x7C0001D1, "R21 , R16"},
    {"subfmeo", 0x7C0005D0, "R21 , R16"},
    {"subfmeo.", 0x7C0005D1, "R21 , R16"},
    {"subfze", 0x7C000190, "R21 , R16"},
    {"subfze.", 0x7C000191, "R21 , R16"},
    {"subfzeo", 0x7C000590, "R21 , R16"},
    {"subfzeo.", 0x7C000591, "R21 , R16"},
    // CRM, rS
    {"mtcrf", 0x7C000120, "U12:0xFF , R21"},
    // rS, L
    {"mtmsr", 0x7C000124, "R21 , U16:0x1"},
    // rD or rS, SR
    {"mfsr", 0x7C0004A6, "R21 , U16:0xF"},
    {"mtsr", 0x7C0001A4, "R21 , U16:0xF"},
    // rD or rS, rB
    {"mfsrin", 0x7C000526, "R21 , R11"},
    {"mtsrin", 0x7C0001E4, "R21 , R11"},
    // rD, SPR
    {"mfspr", 0x7C0002A6, "R21 , U6:0x3E0+16:0x1F"},
    // rD, TBR
    {"mftb", 0x7C0002E6, "R21 , U6:0x3E0+16:0x1F"},
    // SPR, rS
    {"mtspr", 0x7C0003A6, "U6:0x3E0+16:0x1F , R21"},
    // crfD
    {"mcrxr", 0x7C000400, "U23:0x7"},
    // frD or frS, rA, rB
    {"lfdux", 0x7C0004EE, "F21 , R16 , R11"},
    {"lfdx", 0x7C0004AE, "F21 , R16 , R11"},
    {"lfsux", 0x7C00046E, "F21 , R16 , R11"},
    {"lfsx", 0x7C00042E, "F21 , R16 , R11"},
    {"stfdux", 0x7C0005EE, "F21 , R16 , R11"},
    {"stfdx", 0x7C0005AE, "F21 , R16 , R11"},
    {"stfiwx", 0x7C0007AE, "F21 , R16 , R11"},
    {"stfsux", 0x7C00056E, "F21 , R16 , R11"},
    {"stfsx", 0x7C00052E, "F21 , R16 , R11"},
    // rD or rS, rA, NB
    {"lswi", 0x7C0004AA, "R21 , R16 , U11:0x1F"},
    {"stswi", 0x7C0005AA, "R21 , R16 , U11:0x1F"},
    // L
    {"sync", 0x7C0004AC, "U21:0x3"},
    // rA, rS, SH
    {"srawi", 0x7C000670, "R16 , R21 , U11:0x1F"},
    {"srawi.", 0x7C000671, "R16 , R21 , U11:0x1F"},
    // rD or rS, d, rA
    {"lbz", 0x88000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lbzu", 0x8C000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lha", 0xA8000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lhau", 0xAC000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lhz", 0xA0000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lhzu", 0xA4000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lmw", 0xB8000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lwz", 0x80000000, "R21 , S0:0xFFFF ( R16 )"},
    {"lwzu", 0x84000000, "R21 , S0:0xFFFF ( R16 )"},
    {"stb", 0x98000000, "R21 , S0:0xFFFF ( R16 )"},
    {"stbu", 0x9C000000, "R21 , S0:0xFFFF ( R16 )"},
    {"sth", 0xB0000000, "R21 , S0:0xFFFF ( R16 )"},
    {"sthu", 0xB4000000, "R21 , S0:0xFFFF ( R16 )"},
    {"stmw", 0xBC000000, "R21 , S0:0xFFFF ( R16 )"},
    {"stw", 0x90000000, "R21 , S0:0xFFFF ( R16 )"},
    {"stwu", 0x94000000, "R21 , S0:0xFFFF ( R16 )"},
    // frD or frS, d, rA
    {"lfd", 0xC8000000, "F21 , S0:0xFFFF ( R16 )"},
    {"lfdu", 0xCC000000, "F21 , S0:0xFFFF ( R16 )"},
    {"lfs", 0xC0000000, "F21 , S0:0xFFFF ( R16 )"},
    {"lfsu", 0xC4000000, "F21 , S0:0xFFFF ( R16 )"},
    {"stfd", 0xD8000000, "F21 , S0:0xFFFF ( R16 )"},
    {"stfdu", 0xDC000000, "F21 , S0:0xFFFF ( R16 )"},
    {"stfs", 0xD0000000, "F21 , S0:0xFFFF ( R16 )"},
    {"stfsu", 0xD4000000, "F21 , S0:0xFFFF ( R16 )"},
    // frD, frA, frB
    {"fadd", 0xFC00002A, "F21 , F16 , F11"},
    {"fadd.", 0xFC00002B, "F21 , F16 , F11"},
    {"fadds", 0xEC00002A, "F21 , F16 , F11"},
    {"fadds.", 0xEC00002B, "F21 , F16 , F11"},
    {"fdiv", 0xFC000024, "F21 , F16 , F11"},
    {"fdiv.", 0xFC000025, "F21 , F16 , F11"},
    {"fdivs", 0xEC000024, "F21 , F16 , F11"},
    {"fdivs.", 0xEC000025, "F21 , F16 , F11"},
    {"fsub", 0xFC000028, "F21 , F16 , F11"},
    {"fsub.", 0xFC000029, "F21 , F16 , F11"},
    {"fsubs", 0xEC000028, "F21 , F16 , F11"},
    {"fsubs.", 0xEC000029, "F21 , F16 , F11"},
    // frD, frB
    {"fabs", 0xFC000210, "F21 , F11"},
    {"fabs.", 0xFC000211, "F21 , F11"},
    {"fctiw", 0xFC00001C, "F21 , F11"},
    {"fctiw.", 0xFC00001D, "F21 , F11"},
    {"fctiwz", 0xFC00001E, "F21 , F11"},
    {"fctiwz.", 0xFC00001F, "F21 , F11"},
    {"fmr", 0xFC000090, "F21 , F11"},
    {"fmr.", 0xFC000091, "F21 , F11"},
    {"fnabs", 0xFC000110, "F21 , F11"},
    {"fnabs.", 0xFC000111, "F21 , F11"},
    {"fneg", 0xFC000050, "F21 , F11"},
    {"fneg.", 0xFC000051, "F21 , F11"},
    {"fre", 0xFC000030, "F21 , F11"},
    {"fre.", 0xFC000031, "F21 , F11"},
    {"fres", 0xEC000030, "F21 , F11"},
    {"fres.", 0xEC000031, "F21 , F11"},
    {"frsp", 0xFC000018, "F21 , F11"},
    {"frsp.", 0xFC000019, "F21 , F11"},
    {"frsqrte", 0xFC000034, "F21 , F11"},
    {"frsqrte.", 0xFC000035, "F21 , F11"},
    {"frsqrtes", 0xEC000034, "F21 , F11"},
    {"frsqrtes.", 0xEC000035, "F21 , F11"},
    {"fsqrt", 0xFC00002C, "F21 , F11"},
    {"fsqrt.", 0xFC00002D, "F21 , F11"},
    {"fsqrts", 0xEC00002C, "F21 , F11"},
    {"fsqrts.", 0xEC00002D, "F21 , F11"},
    // frD, frA, frC, frB
    {"fmadd", 0xFC00003A, "F21 , F16 , F6 , F11"},
    {"fmadd.", 0xFC00003B, "F21 , F16 , F6 , F11"},
    {"fmadds", 0xEC00003A, "F21 , F16 , F6 , F11"},
    {"fmadds.", 0xEC00003B, "F21 , F16 , F6 , F11"},
    {"fmsub", 0xFC000038, "F21 , F16 , F6 , F11"},
    {"fmsub.", 0xFC000039, "F21 , F16 , F6 , F11"},
    {"fmsubs", 0xEC000038, "F21 , F16 , F6 , F11"},
    {"fmsubs.", 0xEC000039, "F21 , F16 , F6 , F11"},
    {"fnmadd", 0xFC00003E, "F21 , F16 , F6 , F11"},
    {"fnmadd.", 0xFC00003F, "F21 , F16 , F6 , F11"},
    {"fnmadds", 0xEC00003E, "F21 , F16 , F6 , F11"},
    {"fnmadds.", 0xEC00003F, "F21 , F16 , F6 , F11"},
    {"fnmsub", 0xFC00003C, "F21 , F16 , F6 , F11"},
    {"fnmsub.", 0xFC00003D, "F21 , F16 , F6 , F11"},
    {"fnmsubs", 0xEC00003C, "F21 , F16 , F6 , F11"},
    {"fnmsubs.", 0xEC00003D, "F21 , F16 , F6 , F11"},
    {"fsel", 0xFC00002E, "F21 , F16 , F6 , F11"},
    {"fsel.", 0xFC00002F, "F21 , F16 , F6 , F11"},
    {"fsels", 0xEC00002E, "F21 , F16 , F6 , F11"},
    {"fsels.", 0xEC00002F, "F21 , F16 , F6 , F11"},
    // frD, frA, frC
    {"fmul", 0xFC000032, "F21 , F16 , F6"},
    {"fmul.", 0xFC000033, "F21 , F16 , F6"},
    {"fmuls", 0xEC000032, "F21 , F16 , F6"},
    {"fmuls.", 0xEC000033, "F21 , F16 , F6"},
    // crfD, frA, frB
    {"fcmpo", 0xFC000040, "U23:0x7 , F16 , F11"},
    {"fcmpu", 0xFC000000, "U23:0x7 , F16 , F11"},
    // crbD
    {"mtfsb0", 0xFC00008C, "U21:0x1F"},
    {"mtfsb0.", 0xFC00008D, "U21:0x1F"},
    {"mtfsb1", 0xFC00004C, "U21:0x1F"},
    {"mtfsb1.", 0xFC00004D, "U21:0x1F"},
    // crfD, IMM
    {"mtfsfi", 0xFC00010C, "U23:0x7 , U12:0xF"},
    {"mtfsfi.", 0xFC00010D, "U23:0x7 , U12:0xF"},
    // frD
    {"mffs", 0xFC00048E, "F21"},
    {"mffs.", 0xFC00048F, "F21"},
    // FM, frB
    {"mtfsf", 0xFC00058E, "U17:0xFF , F11"},
    {"mtfsf.", 0xFC00058F, "U17:0xFF , F11"},

};

// Renders a definition in the notation of Row::items. The loop starts at 1 because item 0 is the
// mnemonic, so a form without operands yields the empty string.
std::string itemsOf(const InstDef &d) {
  std::ostringstream os;
  // These flags stay set on the stream, so masks print as 0xFFFF with capital digits. Shifts are
  // decimal, which is why the code below switches to std::dec before a shift and back to std::hex
  // after it.
  os << std::uppercase << std::hex;
  for (size_t i = 1; i < d.items.size(); ++i) {
    const AsmTable &t = d.items[i];
    if (i > 1)
      os << ' ';
    switch (t.kind) {
    case AsmLiteral: os << t.text; break;
    case AsmRegister:
      // A register class that is neither gpr nor fpr prints as '?', which no row contains, so the
      // comparison fails instead of passing by accident. Only the first piece's shift is printed;
      // the test checks the number of pieces and the mask itself.
      os << (t.regClass == &fpr() ? 'F' : t.regClass == &gpr() ? 'R' : '?') << std::dec
         << t.bits.at(0).first << std::hex;
      break;
    // Any kind other than a literal or a register is treated as an immediate field.
    default:
      os << (t.isSigned ? 'S' : 'U');
      // Pieces are joined with '+' in their stored order, so the SPR field has to come out as
      // U6:0x3E0+16:0x1F and not the other way round.
      for (size_t p = 0; p < t.bits.size(); ++p)
        os << (p ? "+" : "") << std::dec << t.bits[p].first << ":0x" << std::hex << t.bits[p].second;
    }
  }
  return os.str();
}

// Equal sizes plus one successful lookup per row, with distinct mnemonics in the rows, leave no
// room for a definition that the table does not list.
TEST(Ppc750Table, EveryFormWithItsWordAndItems) {
  const InstructionSet &set = table750();
  ASSERT_EQ(set.defs().size(), sizeof Rows750 / sizeof Rows750[0]);
  // The index by mnemonic has as many entries as there are definitions, so no definition is hidden
  // behind another one of the same name.
  EXPECT_EQ(set.instDefs().size(), set.defs().size());
  for (const Row &r : Rows750) {
    SCOPED_TRACE(r.mnemonic);
    // Has to be an ASSERT: for a missing mnemonic, find() on the next line would return the end
    // iterator, which must not be dereferenced.
    ASSERT_EQ(set.instDefs().count(r.mnemonic), 1u);
    const InstDef &d = *set.instDefs().find(r.mnemonic)->second;
    EXPECT_EQ(d.opcode, r.word);
    EXPECT_STREQ(d.items.at(0).text, r.mnemonic);
    EXPECT_EQ(itemsOf(d), r.items);
    // The rendered string carries no mask for registers, so a wrong field width would go unnoticed
    // there. A register must be one piece of five bits, enough for the numbers 0 to 31.
    for (const AsmTable &t : d.items)
      if (t.kind == AsmRegister) {
        ASSERT_EQ(t.bits.size(), 1u);
        EXPECT_EQ(t.bits[0].second, 0x1Fu);
      }
  }
  // 64 registers in two classes, one name each.
  for (const RegClass *c : {&gpr(), &fpr()}) {
    // Equal sizes by name and by number rule out aliases: a second name for a register would make
    // byName larger than byNumber.
    EXPECT_EQ(c->byName.size(), 32u);
    EXPECT_EQ(c->byNumber.size(), 32u);
  }
  EXPECT_EQ(fpr().byName.at("f31")->number, 31);
}

// Goes through fixed words in both directions, then through the two ways assembling can fail: a
// known mnemonic with operands that do not fit, and a mnemonic the set does not have.
TEST(Ppc750Table, WordsAndTexts) {
  const InstructionSet &set = table750();
  // The two directions are not exact inverses. The tlbie word 0x7C002264 has 4 in bits 11-15 but
  // disassembles without an operand, and "tlbie r4" assembles to 0x7C000264 with that field zero.
  // The immediate 65536 is 0x10000, whose low 16 bits are 0, so it encodes like 0. A word without
  // a definition disassembles to the empty string. In fmadds, frC at shift 6 is written before frB
  // at shift 11, hence "f4, f3" for 0xEC22193A.
  struct Case {
    uint32_t word;
    const char *disassembly;
    const char *assembly; // null: not assembled
  } cases[] = {
      {0x8061FFF8, "lwz r3, -8 ( r1 )", "lwz r3,-8(r1)"},
      {0x8061FFF8, "lwz r3, -8 ( r1 )", "lwz r3, -8 ( r1 )"},
      {0x5483003E, "rlwinm r3, r4, 0, 0, 31", "rlwinm r3,r4,0,0,31"},
      {0x7C6C42E6, "mftb r3, 268", "mftb r3, 268"},
      {0x7C6802A6, "mfspr r3, 8", "mfspr r3, 8"},
      {0x7C002264, "tlbie", nullptr},
      {0x7C000264, "tlbie", "tlbie r4"},
      {0x38600000, "addi r3, r0, 0", "addi r3,r0,65536"},
      {0xFC0107C6, "", nullptr},
      {0xEC22193A, "fmadds f1, f2, f4, f3", "fmadds f1,f2,f4,f3"},
      {0xFC20081D, "fctiw. f1, f1", "fctiw. f1,f1"},
      {0xFF80110C, "mtfsfi 7, 1", "mtfsfi 7,1"},
      {0xFC60008C, "mtfsb0 3", "mtfsb0 3"},
      {0xFC6C0080, "mcrfs 0, 3", nullptr},
      {0xFC00048F, "mffs. f0", "mffs. f0"},
      {0x7C2327AE, "stfiwx f1, r3, r4", "stfiwx f1,r3,r4"},
      {0xDC3FFFF8, "stfdu f1, -8 ( r31 )", "stfdu f1,-8(r31)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.disassembly);
    EXPECT_EQ(set.disassemble(c.word), c.disassembly);
    if (c.assembly) {
      // Assembling inside the capture lets the next line check that a valid text also produces no
      // diagnostic at all.
      std::string err = errorsOf([&] { EXPECT_EQ(set.assemble(c.assembly), c.word); });
      EXPECT_EQ(err, "");
    }
  }
  // Each mnemonic exists, but an operand does not fit its item: a negative number for an unsigned
  // field, a register name where mfspr takes a number, and a gpr where an fpr is required. The
  // message is compared character for character, including the newline.
  struct Bad {
    const char *text;
    const char *message;
  } bad[] = {
      {"rlwinm r3,r4,0,0,-1", "cound not assemble 'rlwinm r3,r4,0,0,-1'\n"},
      {"mfspr r3, lr", "cound not assemble 'mfspr r3, lr'\n"},
      {"fadd r1,f2,f3", "cound not assemble 'fadd r1,f2,f3'\n"},
      {"lfd r1,0(r3)", "cound not assemble 'lfd r1,0(r3)'\n"},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.text);
    bool threw = false;
    // The try block sits inside the lambda so that the exception never passes through errorsOf,
    // which still has to end the capture. The assembler signals the error by throwing an int; any
    // other type would escape and fail the test.
    std::string err = errorsOf([&] {
      try {
        set.assemble(b.text);
      } catch (int) {
        threw = true;
      }
    });
    EXPECT_TRUE(threw);
    EXPECT_EQ(err, b.message);
  }
  // An unknown mnemonic is handled differently from a bad operand: assemble reports it and returns
  // 0 without throwing. blr is among them because the set knows the instruction only in its full
  // form, bclr.
  for (const char *unknown : {"evaddw r3, r4, r5", "blr", "tlbwe", "efsadd r3,r4,r5"}) {
    SCOPED_TRACE(unknown);
    // The message names the mnemonic alone, so the text is cut at its first space: "evaddw r3, r4,
    // r5" becomes "evaddw". For "blr", which has no space, strcspn returns the whole length.
    std::string mnemonic(unknown, std::strcspn(unknown, " "));
    EXPECT_EQ(errorsOf([&] { EXPECT_EQ(set.assemble(unknown), 0u); }),
              "unknown asm mnemonic '" + mnemonic + "'\n");
  }
}

// Maps a word to the mnemonic of the definition the decode tree reaches, or to null when it
// reaches none. The returned text belongs to the definition.
const char *nameAt(uint32_t word) {
  const InstDef *d = table750().lookup(word);
  return d ? d->items.at(0).text : nullptr;
}

// Picks words at the edges of the tree, where a decoder that examined more or fewer bits would
// give another answer.
TEST(Ppc750DecodeTree, Cases) {
  // Several words differ from the fixed word in bits the tree does not examine. 0x7C00012C still
  // reaches "stwcx.", whose fixed word ends in 0x12D, and 0x44000000 reaches sc without bit 1.
  // 0xFC0007EA is fadd's 0xFC00002A with the unused bits 6-10 all set. In contrast, 0x7C000215 and
  // 0x7C000615 differ only in bit 10 and must stay apart as "add." and "addo.".
  struct Case {
    uint32_t word;
    const char *mnemonic; // null: no definition
  } cases[] = {
      {0x00000000, nullptr},  {0x10000000, nullptr},  {0x7C000029, "lwarx"},
      {0x7C00012C, "stwcx."}, {0x4C000001, "mcrf"},   {0x7C0004AD, "sync"},
      {0x7C0002E5, "tlbia"},  {0x44000000, "sc"},     {0xFC0007EA, "fadd"},
      {0xFC0000C0, nullptr},  {0x7C002A64, "tlbie"},  {0xEC000026, nullptr},
      {0x7C0003AC, nullptr},  {0x7C0005EC, nullptr},  {0x7C00002C, nullptr},
      {0xFC0107C6, nullptr},  {0x10000200, nullptr},  {0xFC00002B, "fadd."},
      {0xFC000081, "mcrfs"},  {0xFC000001, "fcmpu"},  {0xEC0007F6, nullptr},
      {0x7C000215, "add."},   {0x7C000615, "addo."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    const char *got = nameAt(c.word);
    if (c.mnemonic) {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.mnemonic);
    } else {
      // The name is streamed only when the check fails, and then it is not null.
      EXPECT_EQ(got, nullptr) << got;
    }
  }
  // These are the fifteen primary opcodes, bits 26-31, that no row of the table uses. The inner
  // loop samples bits 0-10; since the step 7 is odd, bit 0 alternates and the low bits take all
  // their combinations.
  for (uint32_t primary : {0u, 1u, 2u, 4u, 5u, 6u, 9u, 22u, 30u, 56u, 57u, 58u, 60u, 61u, 62u})
    for (uint32_t low = 0; low < 0x800; low += 7)
      EXPECT_EQ(nameAt(primary << 26 | low), nullptr) << primary;
}

// Each definition is reached by its own word, with bit 0 set where the
// word has no record or link form, with any operand fields, and by no
// other definition's word; the pre-decoder classifies every word alike.
TEST(Ppc750DecodeTree, AgreesWithTheTableAndThePreDecoder) {
  const InstructionSet &set = table750();
  // The fixed seed makes the random words the same on every run, so a failure can be reproduced.
  std::mt19937 rng(750);
  // Collected to find out below whether a mnemonic has a partner that differs only in its last
  // letter or dot.
  std::set<std::string> names;
  for (const auto &e : set.instDefs())
    names.insert(e.first);
  for (const InstDef &d : set.defs()) {
    SCOPED_TRACE(d.name);
    // Compares addresses, not contents: lookup must return the very element of defs(), not an
    // equal copy.
    EXPECT_EQ(set.lookup(d.opcode), &d);
    // The mask 0x03FFF800 covers bits 11-25. Eight random fillings of them must not lead the tree
    // away from the definition.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(set.lookup(d.opcode | (rng() & 0x03FFF800u)), &d);
    // Bit 0 tells apart the record (".") and the link ("l") pairs only.
    std::string name = d.items[0].text, stem = name.substr(0, name.size() - 1);
    // The partner may be the longer or the shorter name: "add" is paired because "add." exists,
    // and "bclrl" because dropping its last letter gives "bclr". "stwcx." ends in a dot but there
    // is no "stwcx", so it counts as unpaired.
    bool paired = names.count(name + ".") || names.count(name + "l") ||
                  ((name.back() == '.' || name.back() == 'l') && names.count(stem));
    // Primary opcodes 16 and 18 are the bc and b families. Their absolute forms put the l in the
    // middle, as in ba and bla, where the name rule above finds no partner although bit 0 does
    // tell them apart.
    if (!paired && (d.opcode >> 26) != 16 && (d.opcode >> 26) != 18) {
      // The exclusive or works both ways: it sets bit 0 where the fixed word has it clear, and
      // clears it for "stwcx.", giving 0x7C00012C.
      EXPECT_EQ(set.lookup(d.opcode ^ 1), &d);
    }
  }
  // Full 32-bit random words also cover unused primary and extended opcodes, so both decoders have
  // to agree on what is undefined as well.
  for (int i = 0; i < 200000; ++i) {
    uint32_t w = rng();
    const InstDef *d = set.lookup(w);
    // The pre-decoder works from the word alone and returns FormId::Count for a word without a
    // form, which corresponds to a null result of lookup.
    FormId f = decodeForm(w, PPC_750);
    ASSERT_EQ(d ? d->form : FormId::Count, f) << std::hex << w;
    // Register, immediate and reserved fields never matter.
    ASSERT_EQ(set.lookup(w ^ (rng() & 0x03FFF800u)), d) << std::hex << w;
    // A word that has a definition must also have a text, since the empty string is what
    // disassemble returns for undefined words.
    if (d) {
      ASSERT_NE(set.disassemble(w), "") << std::hex << w;
    }
  }
  // Primary 31 has 106 extended opcodes, 45 of them with a record pair.
  std::set<uint32_t> xo31, pairs31;
  for (const InstDef &d : set.defs())
    if ((d.opcode >> 26) == 31) {
      // The shift drops bit 0, so "add" (0x214) and "add." (0x215) both give 266. The first one
      // goes into xo31, and the second finds it there and goes into pairs31. addo gives 778 and
      // counts separately, because bit 10 is part of these ten bits.
      uint32_t xo = (d.opcode >> 1) & 0x3FF;
      (xo31.count(xo) ? pairs31 : xo31).insert(xo);
    }
  // Together the two sizes account for the 151 definitions under primary 31: 106 first entries and
  // 45 partners.
  EXPECT_EQ(xo31.size(), 106u);
  EXPECT_EQ(pairs31.size(), 45u);
}

#ifdef VORN_PPC750_GUEST_DIR
// Takes real instruction words from objdump listings of the guest images and expects each to
// survive disassembling and assembling. It is built only when the guest directory is defined.
TEST(Ppc750Table, EveryGuestTextWordRoundTrips) {
  std::vector<std::string> images;
  std::error_code ec;
  // With the error_code overload, a missing directory gives an empty range instead of an
  // exception, and the test is then skipped below.
  for (const auto &entry : std::filesystem::directory_iterator(VORN_PPC750_GUEST_DIR, ec))
    if (entry.path().extension() == ".elf")
      images.push_back(entry.path().string());
  if (images.empty())
    GTEST_SKIP() << "no 750 guests in " << VORN_PPC750_GUEST_DIR;
  // Matches a listing line of an address, a tab, four bytes in hex, another tab and a mnemonic.
  // Group 1 holds the bytes and group 2 the mnemonic; headings and symbol lines do not match.
  static const std::regex lineRe("^ *[0-9a-f]+:\\t((?:[0-9a-f]{2} ){4})\\t([^ \\t]+).*$");
  const InstructionSet &set = table750();
  for (const std::string &image : images) {
    SCOPED_TRACE(image);
    // The listing is written next to the image, so the guest directory must be writable.
    std::string listing = image + ".objdump750";
    std::string cmd =
        "powerpc-linux-gnu-objdump -d -M 750cl " + image + " > " + listing + " 2>/dev/null";
    // A nonzero status, for example when objdump is not installed, fails the test here rather than
    // leaving an empty listing to be read.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(listing);
    size_t words = 0;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      // objdump prints .long for a word it cannot decode, so such words are data or unknown to it
      // and are left out.
      if (!std::regex_match(line, m, lineRe) || m[2] == ".long")
        continue;
      // The bytes are listed in big-endian order, so removing the spaces is enough: "80 61 ff f8 "
      // becomes 8061fff8 and is parsed as 0x8061FFF8.
      uint32_t word = uint32_t(
          std::stoul(std::regex_replace(std::string(m[1]), std::regex(" "), ""), nullptr, 16));
      ++words;
      std::string text = set.disassemble(word);
      ASSERT_NE(text, "") << std::hex << word << ": " << line;
      uint32_t back = 0;
      // The capture keeps a diagnostic out of the normal output and puts it into the failure
      // message below.
      std::string err = errorsOf([&] { back = set.assemble(text); });
      // tlbie's rB field is neither shown nor assembled.
      uint32_t kept = text == "tlbie" ? ~0x0000F800u : ~0u;
      // For tlbie the mask clears bits 11-15, so 0x7C002264 is expected back as 0x7C000264. Any
      // other word must return unchanged.
      EXPECT_EQ(back, word & kept) << text << err;
    }
    std::remove(listing.c_str());
    // Guards against an empty pass: if the listing's format changed and no line matched, the loop
    // would check nothing.
    EXPECT_GT(words, 0u);
  }
}
#endif

} // namespace
