//===- DifferentialTest.cpp - Random programs, interpreted and translated -===//
//
// Programs written from seeds run in every mode on the variant this
// executable is built for, and must leave the interpreter's state at every
// checkpoint. A divergence names its seed and mode and prints the program
// shrunk to what still diverges. The seeds are a fixed set, or the
// VORN_TEST_DIFFERENTIAL_SEEDS programs from VORN_TEST_DIFFERENTIAL_FIRST on (as the
// bench runs them); the closing line says how many ran and diverged.
//
// The programs themselves are checked too: every word is a form of the
// variant that the assembler takes back from its listing, a seed gives one
// program, and the interpreter runs the program of each seed of the run
// (of many more in CI) to its end trap. The comparison
// is checked to see a changed register, memory word and step count, and
// the shrinking to keep what diverges.
//
//===----------------------------------------------------------------------===//

#include "DifferentialRun.h"
#include "IsolatedRun.h"
#include "Shrinking.h"

#include "Target/Sparc/Sparc32Isa.h"

#include "vorn/CpuIface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace vorn {
namespace difftest {
namespace {

constexpr uint64_t CiFirstSeed = 1, CiSeeds = 24;
/// The interpreter alone runs more of them, as it runs a program in a few
/// milliseconds: enough that a shape which loses one program in a few
/// hundred loses one of them.
constexpr uint64_t CiInterpretedSeeds = 400;

uint64_t fromEnvironment(const char *name, uint64_t otherwise) {
  const char *text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : otherwise;
}

sparc::Variant variant() { return variantUnderTest().variant; }

/// The program of \p seed, with the checkpoints its seed gives.
Program programOf(uint64_t seed) { return generateProgram(variant(), seed); }

/// The seeds of this run, \p ciCount of them from the first without the
/// environment's.
std::vector<uint64_t> seeds(uint64_t ciCount = CiSeeds) {
  uint64_t first = fromEnvironment("VORN_TEST_DIFFERENTIAL_FIRST", CiFirstSeed);
  uint64_t count = fromEnvironment("VORN_TEST_DIFFERENTIAL_SEEDS", ciCount);
  std::vector<uint64_t> s;
  for (uint64_t i = 0; i < count; ++i)
    s.push_back(first + i);
  return s;
}

TEST(DifferentialPrograms, EveryWordIsAFormOfTheVariantTheAssemblerTakesBack) {
  const sparc::sparc32Isa::InstructionSet &set =
      sparc::sparc32Isa::instructionSet(variant());
  std::set<std::string> shapes;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Program p = generateProgram(variant(), seed);
    for (const Piece &piece : p.pieces)
      shapes.insert(piece.shape);
    Image image = layOut(p);
    for (const auto &[pc, w] : image.words) {
      if ((pc >= Pool && pc < Code) || pc >= image.codeEnd)
        continue; // data, not code
      const sparc::sparc32Isa::InstDef *def = set.lookup(w);
      ASSERT_NE(def, nullptr) << std::hex << pc << ": " << w;
      EXPECT_TRUE(def->form->inVariant(variant())) << def->form->name;
    }
    // Each code line of the listing, its text before the "!", gives its
    // word back.
    std::string text = listing(p);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
         at = end + 1) {
      std::string line = text.substr(at, end - at);
      size_t bang = line.find(" ! ");
      if (line.rfind("  ", 0) != 0 || bang == std::string::npos)
        continue;
      std::string code = line.substr(2, line.find_last_not_of(' ', bang) - 1);
      uint32_t word = uint32_t(std::stoul(line.substr(bang + 13, 8), nullptr, 16));
      uint32_t back = 0;
      try {
        back = set.assemble(code);
      } catch (int) {
      }
      EXPECT_EQ(back, word) << line;
    }
  }
  for (const char *shape :
       {"straight", "loop entered in the middle", "loops sharing a branch",
        "branches", "deep calls", "software trap", "store into own code",
        "strides", "floating point", "state registers", "user mode",
        "tangled loop", "stored word", "switch with a far case",
        "table switch", "leaf calls on another page",
        "alternate-space store into own code", "call chain",
        "rett into a delay slot", "table switch to the next page",
        "data beside code"})
    EXPECT_TRUE(shapes.count(shape)) << shape;
}

// The pieces keep %g0, %g5, %g6, %g7, %sp, %o7, %l6, %l7, %fp and %i7 for
// their pointers, counters and returns: no load among the random words of
// a program (those shrinking may take out) writes one, a doubleword load's
// odd register included.
TEST(DifferentialPrograms, NoRandomLoadWritesARegisterThePiecesKeep) {
  const std::set<unsigned> kept = {0, 5, 6, 7, 14, 15, 22, 23, 30, 31};
  const sparc::sparc32Isa::InstructionSet &set =
      sparc::sparc32Isa::instructionSet(variant());
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    Program p = generateProgram(variant(), seed);
    for (const Piece &piece : p.pieces)
      for (const Item &item : piece.items) {
        uint32_t w = item.bits;
        if (item.kind != Item::Word || item.shrink == Item::Keep)
          continue;
        const sparc::sparc32Isa::InstDef *def = set.lookup(w);
        if (!def || (def->form->kind != sparc::InstructionKind::Load &&
                     def->form->kind != sparc::InstructionKind::Atomic))
          continue;
        unsigned op3 = (w >> 19) & 0x3f, rd = (w >> 25) & 0x1f;
        bool pair = (op3 & 0xf) == 3 && !(rd & 1); // ldd, ldda
        EXPECT_FALSE(kept.count(rd) || (pair && kept.count(rd + 1)))
            << "seed " << seed << " in " << piece.shape << ": "
            << set.disassemble(w);
      }
  }
}

TEST(DifferentialPrograms, ASeedGivesOneProgram) {
  auto words = [](uint64_t seed) {
    return layOut(generateProgram(variant(), seed)).words;
  };
  for (uint64_t seed : {1u, 77u}) {
    EXPECT_EQ(words(seed), words(seed));
    for (uint64_t other = seed + 1; other < seed + 4; ++other)
      EXPECT_NE(words(other), words(seed)) << other;
  }
}

/// How the interpreter's run of \p p ends, when not at its end trap: the
/// state, the error-mode trap and the last trap's type; empty at the end.
std::string lostEnd(const Program &p) {
  RunResult r = runProgram(p, runModes()[0]);
  if (r.checkpoints.empty())
    return "no checkpoint";
  const MachineState &end = r.checkpoints.back();
  if (end.state == int(voCS_Halted) && end.errorModeTrap == 0x80u + 1 &&
      (end.tbr & 0xff0) == (0x80u + EndTrap) << 4)
    return "";
  char what[128];
  int at = end.errorModeTrap
               ? std::snprintf(what, sizeof what, "error mode on trap %#x",
                               end.errorModeTrap - 1)
               : std::snprintf(what, sizeof what, "state %d", end.state);
  std::snprintf(what + at, sizeof what - size_t(at),
                ", last trap %#x, pc %08x after %lld steps",
                (end.tbr >> 4) & 0xff, end.pc,
                static_cast<long long>(end.steps));
  return what;
}

/// Whether the interpreter runs the program of \p seed to its end; when it
/// does not, fails with the program shrunk to what still gets lost.
bool runsToItsEnd(uint64_t seed) {
  Program p = programOf(seed);
  std::string lost = lostEnd(p);
  if (lost.empty())
    return true;
  Program small =
      shrink(p, [](const Program &q) { return !lostEnd(q).empty(); });
  ADD_FAILURE() << variantUnderTest().className << " seed " << seed
                << " ends with " << lost << "\nshrunk to "
                << programSize(small) << " items (" << lostEnd(small)
                << "):\n"
                << listing(small);
  return false;
}

// The interpreter runs the program of every seed of the run to the end
// trap, whose handler's trap with traps off halts the processor: no
// program gets lost on the way. A stored word beside its loop on the code
// page, whose base's xor moved it to the delay slot of the branch past it,
// once made that slot a random word and lost one program in 200.
TEST(DifferentialPrograms, TheInterpreterRunsEachProgramToItsEnd) {
  uint64_t ran = 0, lost = 0;
  for (uint64_t seed : seeds(CiInterpretedSeeds)) {
    ++ran;
    lost += !runsToItsEnd(seed);
  }
  std::printf("%s programs interpreted to their end: %llu ran, %llu lost\n",
              variantUnderTest().className,
              static_cast<unsigned long long>(ran),
              static_cast<unsigned long long>(lost));
}

TEST(DifferentialComparison, SeesARegisterAMemoryWordAndTheSteps) {
  Program p = generateProgram(variant(), 3);
  RunResult a = runProgram(p, runModes()[0]);
  RunResult b = runProgram(p, runModes()[0]);
  ASSERT_EQ(compareRuns(a, b), "") << "the interpreter is not repeatable";
  ASSERT_GE(a.checkpoints.size(), 2u);

  RunResult c = b;
  c.checkpoints[1].windows[37] ^= 4;
  EXPECT_NE(compareRuns(a, c).find("at checkpoint 1"), std::string::npos);
  EXPECT_NE(compareRuns(a, c).find("window register[37]"), std::string::npos);
  c = b;
  c.checkpoints.back().steps += 1;
  EXPECT_NE(compareRuns(a, c).find("steps"), std::string::npos);
  c = b;
  c.memory[(DataBase - RamBase) + 5] ^= 1;
  EXPECT_NE(compareRuns(a, c).find("memory at 40014004"), std::string::npos);
  c = b;
  c.checkpoints.pop_back();
  EXPECT_NE(compareRuns(a, c), "");
}

// A stand-in divergence, any word of one kind anywhere in the program:
// shrinking keeps one such word and drops every piece and random word it
// can.
TEST(DifferentialShrinking, KeepsWhatDivergesAndDropsTheRest) {
  Program p = generateProgram(variant(), 5);
  auto hasMulscc = [](const Program &q) {
    for (const Piece &piece : q.pieces)
      for (const Item &item : piece.items)
        if (item.kind == Item::Word && (item.bits >> 30) == 2 &&
            ((item.bits >> 19) & 0x3f) == 0x24)
          return true;
    return false;
  };
  // Make sure of one, in a piece of its own.
  Piece extra{"straight", {}};
  Item mulscc;
  mulscc.bits = 0x83204002; // mulscc %g1, %g2, %g1
  mulscc.shrink = Item::Remove;
  extra.items.push_back(mulscc);
  p.pieces.insert(p.pieces.begin() + 1, extra);
  size_t before = programSize(p);

  Program small = shrink(p, hasMulscc);
  EXPECT_TRUE(hasMulscc(small));
  EXPECT_LT(programSize(small), before);
  EXPECT_EQ(small.pieces.front().shape, std::string("set-up"));
  EXPECT_EQ(small.pieces.back().shape, std::string("end"));
  EXPECT_LE(small.pieces.size(), 3u) << listing(small);
  EXPECT_EQ(small.pieces.front().items.size() < p.pieces.front().items.size(),
            true);
}

TEST(DifferentialIsolation, AChildTellsHeldFailedAndDiedByItsRun) {
  EXPECT_EQ(runIsolated([] { return true; }).kind, ChildEnd::Held);
  EXPECT_EQ(runIsolated([] { return false; }).kind, ChildEnd::Failed);
  ChildEnd died = runIsolated(
      [] {
        nameRun("the run that aborts");
        std::abort();
        return true;
      },
      true);
  EXPECT_EQ(died.kind, ChildEnd::Died);
  EXPECT_EQ(died.runName, "the run that aborts");
  EXPECT_NE(died.signal.find("Abort"), std::string::npos) << died.signal;
}

// The translator makes blocks of the programs and runs them; the
// statistics count only where they are on.
TEST(DifferentialRuns, TranslatedRunsRunBlocksAndCountWithTheStatistics) {
  const RunMode &plain = runModes()[1], &every = runModes().back();
  ASSERT_STREQ(every.statistic, "all");
  for (uint64_t seed = CiFirstSeed; seed < CiFirstSeed + 3; ++seed) {
    SCOPED_TRACE(seed);
    Program p = programOf(seed);
    RunResult r = runProgram(p, plain);
    EXPECT_GT(r.generatedBlocks, 0u);
    EXPECT_GT(r.blockEntries, r.generatedBlocks);
    EXPECT_EQ(r.countedBlocks, 0u);
    EXPECT_EQ(r.countedInstructions, 0u);
    RunResult counted = runProgram(p, every);
    EXPECT_GT(counted.countedBlocks, 0u);
    EXPECT_GT(counted.countedInstructions, counted.countedBlocks);
  }
}

// The deep calls of the CI set's programs go past the windows both ways in
// translated code, so that its window traps are compared with the
// interpreter's. How many seeds do depends on the generator's other shapes.
TEST(DifferentialRuns, DeepCallsTrapBothWaysInTranslatedCode) {
  unsigned both = 0;
  for (uint64_t seed = CiFirstSeed; seed < CiFirstSeed + CiSeeds; ++seed) {
    RunResult r = runProgram(programOf(seed), runModes()[1], true);
    both += r.translatedOverflows > 0 && r.translatedUnderflows > 0;
  }
  EXPECT_GT(both, 0u) << "no CI seed traps both ways in translated code";
}

// The timers of the CI set's programs interrupt translated runs as often
// as interpreted ones, and at the same steps: the runs' checkpoints count
// the interrupts taken.
TEST(DifferentialRuns, TimersInterruptTranslatedRunsAtTheInterpretersSteps) {
  unsigned timed = 0;
  for (uint64_t seed = CiFirstSeed; seed < CiFirstSeed + CiSeeds; ++seed) {
    Program p = programOf(seed);
    if (!p.timer.level)
      continue;
    SCOPED_TRACE(seed);
    RunResult interpreted = runProgram(p, runModes()[0]);
    RunResult translated = runProgram(p, runModes()[1]);
    ASSERT_FALSE(interpreted.checkpoints.empty());
    EXPECT_GT(translated.generatedBlocks, 0u);
    timed += interpreted.checkpoints.back().interrupts > 0;
    EXPECT_EQ(compareRuns(interpreted, translated), "");
  }
  EXPECT_GT(timed, 2u) << "too few CI programs are interrupted";
}

/// Whether \p p runs alike in every mode; when it does not, prints the
/// divergence and the program shrunk to what still diverges.
bool runsAlike(const Program &p) {
  std::optional<Divergence> d = findDivergence(p);
  if (!d)
    return true;
  std::string mode = d->mode;
  Program small = shrink(p, [&](const Program &q) {
    return findDivergence(q, mode.c_str()).has_value();
  });
  std::optional<Divergence> still = findDivergence(small, mode.c_str());
  std::printf("%s seed %llu, mode %s: %s\nshrunk to %zu items (%s):\n%s",
              variantUnderTest().className,
              static_cast<unsigned long long>(p.seed), mode.c_str(),
              d->what.c_str(), programSize(small),
              still ? still->what.c_str() : "-", listing(small).c_str());
  return false;
}

void printVerbose(const Program &p) {
  RunResult r = runProgram(p, runModes()[0]);
  RunResult t = runProgram(p, runModes()[1]);
  std::printf("seed %llu: %zu items, %lld steps, %llu blocks, %llu entries, "
              "%llu traps:",
              static_cast<unsigned long long>(p.seed), programSize(p),
              static_cast<long long>(r.checkpoints.back().steps),
              static_cast<unsigned long long>(t.generatedBlocks),
              static_cast<unsigned long long>(t.blockEntries),
              static_cast<unsigned long long>(r.checkpoints.back().traps));
  std::map<uint32_t, unsigned> types;
  for (uint32_t at = TrapLog - RamBase; at < TrapLog - RamBase + 0x1000; at += 8)
    ++types[uint32_t(r.memory[at] | r.memory[at + 3])];
  for (const auto &[tt, n] : types)
    if (tt)
      std::printf(" %x:%u", tt, n);
  std::printf("\n");
}

// Programs that once diverged, by variant and seed; each executable runs
// those of its own variant.
struct Found {
  sparc::Variant variant;
  uint64_t seed;
  const char *what;
};
const Found Regressions[] = {
    {sparc::SPARC_MAC, 5116, "tsubcctv after a branch: no host for a colour"},
    {sparc::SPARC_MAC, 5186, "the same"},
    {sparc::SPARC_V8, 1364,
     "a stop at a loop's way out past a store in its delay slot: the "
     "round's entry icc"},
    {sparc::SPARC_V8, 1730, "the same"},
    {sparc::SPARC_L4, 1090, "the same"},
    {sparc::SPARC_MAC, 4,
     "code mapped at two pages by the MMU, a store beside it through the "
     "other: the first page's fetch entry kept the dropped decoded array"},
    {sparc::SPARC_L4, 69,
     "a store into the running code through its other page: not taken as "
     "one into the processor's own code"},
    {sparc::SPARC_L4, 196,
     "swap into the running block through its other page: the block went "
     "on with the old word"},
    {sparc::SPARC_MAC, 33,
     "a write into the running block through its other page, with a timer"},
    {sparc::SPARC_MAC, 9000402,
     "lduba of user data with nothing behind memAccess, after an MMU flush "
     "and an interrupt: the value of the last transaction, a fetched word "
     "interpreted"},
    {sparc::SPARC_L4, 9000398, "the same with a halfword of supervisor data"},
    {sparc::SPARC_L5, 9101403,
     "ldstub after a data page's PTE was rewritten without a flush: the "
     "translated exchange walked to the new mapping, the interpreter kept "
     "the ATC's"},
    {sparc::SPARC_L4, 11000399,
     "a loop loading and storing back a word of a data page whose PTE was "
     "rewritten without a flush, the read entry on the new page and the "
     "write entry on the old: the translated load took the stored value"},
    {sparc::SPARC_L5, 10411802,
     "a loop's stored word after its page's PTE was rewritten without a "
     "flush and a store of another space walked to the new mapping: the "
     "translated load took the stored value, the interpreter read the old "
     "page"},
    {sparc::SPARC_L5, 10460335,
     "a block that ran onto a page mapped by its first fetch's trap: the "
     "translated run fetched from it at the checkpoint before the page's "
     "first instruction and took the trap there"},
    {sparc::SPARC_L5, 10460827, "the same, the run at the second mapping"},
};

TEST(DifferentialRuns, ProgramsThatOnceDivergedRunAlike) {
  for (const Found &f : Regressions) {
    if (f.variant != variant())
      continue;
    SCOPED_TRACE(f.what);
    Program p = programOf(f.seed);
    ChildEnd end = runIsolated([&] { return runsAlike(p); });
    EXPECT_EQ(end.kind, ChildEnd::Held)
        << "seed " << f.seed << ": " << end.signal << " " << end.runName;
  }
}

// Switches through a table of case addresses, written by hand: a loop of
// eight rounds that loads its case's address by the round count and jumps
// to it, each case making registers, icc or %y its own way and going on to
// the count. The table lies on the code's page or apart; the guest or a
// debugger rewrites an entry between rounds, to another case or to one
// that was in no entry; a case traps. Each runs in every mode with an
// event every few steps, so that runs stop at the loop's head in its
// first rounds and later, in the cases and at the jump.
/// A line of a hand-written piece: an instruction, "name:" for a label,
/// "set name, %reg" for its address (or a decimal number's value), ".word
/// name" for a table entry of it; a branch or call names its label after
/// its mnemonic; ".page" starts a page.
using Lines = std::vector<std::string>;

/// The program of \p lines, a piece named \p shape, between a seed's
/// set-up and end, translated from the first round on, with a checkpoint
/// every \p steps; \p labels gets the number of each label.
Program programOfLines(const char *shape, const Lines &lines, uint64_t steps,
                       std::map<std::string, int> &labels) {
  const sparc::sparc32Isa::InstructionSet &set =
      sparc::sparc32Isa::instructionSet(variant());
  Program p = generateProgram(variant(), 1);
  Piece piece{shape, {}};
  auto labelOf = [&](const std::string &name) {
    auto it = labels.find(name);
    return it != labels.end()
               ? it->second
               : labels.emplace(name, 1000 + int(labels.size())).first->second;
  };
  for (const std::string &line : lines) {
    Item item;
    size_t space = line.find(' ');
    std::string first = line.substr(0, space), rest =
        space == std::string::npos ? "" : line.substr(space + 1);
    if (line == ".page") {
      item.kind = Item::PageStart;
    } else if (line.back() == ':') {
      item.kind = Item::Label;
      item.target = labelOf(line.substr(0, line.size() - 1));
    } else if (first == "set") {
      std::string name = rest.substr(0, rest.find(','));
      // The register's number: rd of a move into it.
      uint32_t move = set.assemble("or %g0, 0, " + rest.substr(rest.find('%')));
      item.reg = uint8_t(move >> 25 & 0x1f);
      if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        item.kind = Item::SetValue;
        item.value = uint32_t(std::stoul(name));
      } else {
        item.kind = Item::SetAddress;
        item.target = labelOf(name);
      }
    } else if (first == ".word") {
      item.kind = Item::Address;
      item.target = labelOf(rest);
    } else if (first[0] == 'b' || first == "call") {
      item.kind = Item::Transfer;
      item.bits = set.assemble(first + " 0");
      item.target = labelOf(rest);
    } else {
      item.bits = set.assemble(line);
    }
    piece.items.push_back(item);
  }
  p.pieces = {p.pieces.front(), piece, p.pieces.back()};
  p.debuggerWrites.clear(); // they were for the seed's own pieces
  p.threshold = 1;
  p.onPageProfiles = true;
  p.checkpointSteps = steps;
  return p;
}

/// That \p p runs alike in every mode and makes translated blocks.
void expectAlikeTranslated(const Program &p) {
  uint64_t blocks = 0;
  std::optional<Divergence> d = findDivergence(p, nullptr, &blocks);
  EXPECT_FALSE(d) << (d ? d->mode + ": " + d->what : "") << "\n"
                  << listing(p);
  EXPECT_GT(blocks, 0u);
}

namespace table_switch {

constexpr uint32_t TableApart = Tables + 0x100;

/// The loop up to its jump, with the table at \p base (a label or an
/// address), the cases and the count.
Lines loopWith(const std::string &base, const Lines &before,
               const Lines &cases, const char *jumpSlot = "add %g2, 1, %g2") {
  Lines l = {"or %g0, 8, %l7", "set " + base + ", %l5"};
  l.insert(l.end(), before.begin(), before.end());
  for (const char *w : {"top:", "and %l7, 3, %l4", "sll %l4, 2, %l4",
                        "ld [ %l5 + %l4 ], %l4", "jmpl %l4 + 0, %g0"})
    l.push_back(w);
  l.push_back(jumpSlot);
  l.insert(l.end(), cases.begin(), cases.end());
  for (const char *w : {"join:", "subcc %l7, 1, %l7", "bne top", "sethi 0, %g0"})
    l.push_back(w);
  return l;
}

/// Four cases, c0 to c3, and c4, in no entry at first.
const Lines Cases = {
    "c0:", "add %g1, 1, %g1", "subcc %g1, 5, %g0", "ba join", "rd %y, %g3",
    "c1:", "wr %g1, 3, %y", "ba join", "addcc %g2, %g1, %g4",
    "c2:", "sll %g1, 1, %g3", "bne join", "add %g3, 7, %g3", "or %g3, 1, %g3",
    "ba join", "sethi 0, %g0",
    "c3:", "xor %g1, %g2, %g4", "ba,a join", "sethi 0, %g0",
    "c4:", "add %g4, 9, %g4", "subcc %g4, %g1, %g3", "ba join",
    "sethi 0, %g0"};
const Lines Table = {"table:", ".word c0", ".word c1", ".word c2",
                     ".word c3"};

/// \p lines with \p more after the line \p after.
Lines with(Lines lines, const std::string &after, const Lines &more) {
  auto at = std::find(lines.begin(), lines.end(), after);
  EXPECT_NE(at, lines.end()) << after;
  lines.insert(at + 1, more.begin(), more.end());
  return lines;
}
Lines joined(Lines a, const Lines &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
/// The table's entries stored before the loop at \p base.
Lines storedTable() {
  Lines l;
  for (unsigned e = 0; e < 4; ++e) {
    l.push_back("set c" + std::to_string(e) + ", %l3");
    l.push_back("st %l3, [ %l5 + " + std::to_string(4 * e) + " ]");
  }
  return l;
}
/// Skips the table after the last case, which ends with a ba.
Lines onThePage(Lines cases) { return joined(cases, Table); }

struct Shape {
  const char *name;
  Lines lines;
  /// Whether a debugger writes entry 2 to c4's address in the loop's
  /// fourth round, and whether the table is apart (at TableApart).
  bool debuggerWrites = false;
  bool apart = false;
};

std::vector<Shape> shapes() {
  const std::string apart = std::to_string(TableApart);
  const Lines rewrite = {"set c4, %l3", "st %l3, [ %l5 + 8 ]"};
  const Lines back = {"set c2, %l3", "st %l3, [ %l5 + 8 ]"};
  return {
      {"each case taken, the table on the code's page",
       loopWith("table", {}, onThePage(Cases))},
      {"each case taken, the table apart",
       loopWith(apart, storedTable(), Cases), false, true},
      {"a case rewrites an entry to a case in none",
       loopWith("table", {}, onThePage(with(Cases, "c1:", rewrite)))},
      {"a case rewrites an entry apart to a case in none",
       loopWith(apart, storedTable(), with(Cases, "c1:", rewrite)), false,
       true},
      {"the entry rewritten back and forth",
       loopWith("table", {},
                onThePage(with(with(Cases, "c1:", rewrite), "c4:", back)))},
      {"the jump's delay slot rewrites an entry",
       loopWith("table", {"set c4, %l3"}, onThePage(Cases),
                "st %l3, [ %l5 + 4 ]")},
      {"a debugger rewrites an entry on the code's page",
       loopWith("table", {}, onThePage(Cases)), true},
      {"a debugger rewrites an entry apart",
       loopWith(apart, storedTable(), Cases), true, true},
      {"a software trap in a case",
       loopWith("table", {}, onThePage(with(Cases, "c2:", {"ta %g0 + 16"})))},
      {"a misaligned load in a case",
       loopWith("table", {},
                onThePage(with(Cases, "c3:", {"ld [ %l5 + 2 ], %g4"})))},
  };
}

/// The program of \p shape between a seed's set-up and end, translated
/// from the first round on, with a checkpoint every \p steps.
Program programOf(const Shape &shape, uint64_t steps) {
  std::map<std::string, int> labels;
  Program p = programOfLines("table switch", shape.lines, steps, labels);
  auto labelOf = [&](const std::string &name) { return labels.at(name); };
  if (shape.debuggerWrites) {
    // The code before the loop runs straight; a round takes about ten
    // steps.
    Image image = layOut(p);
    uint64_t at = (uint64_t(image.labels[labelOf("top")]) - Code) / 4 + 35;
    uint32_t table = shape.apart ? TableApart
                                 : uint32_t(image.labels[labelOf("table")]);
    p.debuggerWrites.push_back({size_t((at + steps - 1) / steps - 1),
                                table + 8,
                                uint32_t(image.labels[labelOf("c4")])});
  }
  return p;
}

TEST(DifferentialRuns, TableSwitchesRunAlike) {
  for (const Shape &shape : shapes())
    for (uint64_t steps : {1u, 2u, 3u, 5u, 7u, 997u}) {
      // A debugger writes where a checkpoint falls among the loop's rounds.
      if (shape.debuggerWrites && steps > 7)
        continue;
      SCOPED_TRACE(std::string(shape.name) + ", a checkpoint every " +
                   std::to_string(steps) + " steps");
      Program p = programOf(shape, steps);
      EXPECT_EQ(lostEnd(p), "");
      if (shape.debuggerWrites) {
        // The write changes what the program does.
        Program unwritten = p;
        unwritten.debuggerWrites.clear();
        EXPECT_NE(compareRuns(runProgram(p, runModes()[0]),
                              runProgram(unwritten, runModes()[0])),
                  "");
      }
      expectAlikeTranslated(p);
    }
}

} // namespace table_switch

/// \p p with the MMU on over pages at their own addresses.
void mappedInPlace(Program &p) {
  p.mapping = Mapping();
  p.mapping.on = true;
  for (uint8_t i = 0; i < (CodeEnd - Code) / PageSize; ++i)
    p.mapping.codePages.push_back(i);
  for (uint8_t i = 0; i < (DataEnd - DataStart) / PageSize; ++i)
    p.mapping.dataPages.push_back(i);
  p.timer = Timer();
}

// A loop that loads a word, adds to it and stores it back, after the PTE
// of the word's page was rewritten to another physical page without a
// flush and a store of another space walked to the new mapping: the ATC's
// write part then maps the page where the store went, its read part still
// where it was, so that the loop's load reads the old page, not what its
// store wrote. The translated loop once took the stored value as the
// loaded one.
TEST(DifferentialRuns, AStoredWordIsLoadedFromTheReadPartsPage) {
  if (!(variant() & sparc::variantsFrom(sparc::SPARC_MAC)))
    GTEST_SKIP() << "no SRMMU";
  constexpr uint32_t Word = DataBase + 0x30;
  constexpr uint32_t NewPage = DataBase - 2 * PageSize;
  const Lines lines = {
      "set " + std::to_string(Word) + ", %g5", "or %g0, 4, %l6", "round:",
      "or %g0, 9, %l7", "loop:", "ld [ %g5 + 0 ], %o3", "add %o3, 1, %o3",
      "st %o3, [ %g5 + 0 ]", "subcc %l7, 1, %l7", "bne loop",
      "sethi 0, %g0",
      // The context table, then the tables of levels 1, 2 and 3.
      "set 256, %g2", "lda [ %g2 + %g0 ] 25, %o0", "sll %o0, 4, %o0",
      "lda [ %o0 + %g0 ] 28, %l3", "andn %l3, 3, %l3", "sll %l3, 4, %o0",
      "set " + std::to_string(4 * (Word >> 24)) + ", %g2",
      "lda [ %o0 + %g2 ] 28, %l3", "andn %l3, 3, %l3", "sll %l3, 4, %o0",
      "set " + std::to_string(4 * ((Word >> 18) & 63)) + ", %g2",
      "lda [ %o0 + %g2 ] 28, %l3", "andn %l3, 3, %l3", "sll %l3, 4, %o0",
      "set " + std::to_string(4 * ((Word >> 12) & 63)) + ", %g2",
      "set " + std::to_string((NewPage >> 12) << 8 | 0xe) + ", %l3",
      "sta %l3, [ %o0 + %g2 ] 28", "sta %i6, [ %g6 + %g0 ] 11",
      "subcc %l6, 1, %l6", "bne round", "sethi 0, %g0"};
  std::map<std::string, int> labels;
  Program p = programOfLines("stored word remapped", lines, 997, labels);
  mappedInPlace(p);
  EXPECT_EQ(lostEnd(p), "");
  expectAlikeTranslated(p);
}

// Straight code that runs off the end of a page onto the next, which the
// MMU maps only when the first fetch from it traps, with a checkpoint at
// every step count up to a dozen: one falls where the block that ends the
// first page leaves. Translated code once fetched from the next page there
// and took the trap before the checkpoint that the interpreter stops at.
TEST(DifferentialRuns, ABlockRunsOntoAPageItsFirstFetchMaps) {
  if (!(variant() & sparc::variantsFrom(sparc::SPARC_MAC)))
    GTEST_SKIP() << "no SRMMU";
  const Lines block = {"start:",          "add %g1, 1, %g1",
                       "add %g2, %g1, %g2", "xor %g3, %g2, %g3",
                       "sll %g1, 2, %g4",   "add %g4, %g3, %g4",
                       "subcc %g4, %g2, %g3", "or %g3, 5, %g1",
                       "add %g1, %g4, %g2"};
  auto program = [&](unsigned pad, uint64_t steps, uint32_t &start) {
    Lines lines = {"ba,a start", "sethi 0, %g0"};
    lines.insert(lines.end(), pad, "sethi 0, %g0");
    lines.insert(lines.end(), block.begin(), block.end());
    std::map<std::string, int> labels;
    Program p = programOfLines("block onto a paged-in page", lines, steps,
                               labels);
    mappedInPlace(p);
    start = uint32_t(layOut(p).labels[size_t(labels.at("start"))]);
    return p;
  };
  uint32_t start = 0;
  program(0, 1, start);
  // Three words of the block before the page's end.
  unsigned pad = (PageSize - (start + 12) % PageSize) % PageSize / 4;
  for (uint64_t steps = 1; steps <= 12; ++steps) {
    SCOPED_TRACE("a checkpoint every " + std::to_string(steps) + " steps");
    Program p = program(pad, steps, start);
    p.mapping.pagedIn = start + 12;
    ASSERT_EQ(p.mapping.pagedIn % PageSize, 0u);
    EXPECT_EQ(lostEnd(p), "");
    expectAlikeTranslated(p);
  }
}

/// A number as a hand-written line spells it; the word of an instruction.
std::string number(uint32_t v) { return std::to_string(v); }
uint32_t word(const char *text) {
  return sparc::sparc32Isa::instructionSet(variant()).assemble(text);
}

// Window traps raised in translated code, written by hand: a routine that
// calls itself twelve deep, spilling and filling windows on the way down
// and up; the guest rewrites a word of the overflow handler between two
// descents and back; the trap table moved to a copy of its window entries
// by writing TBR, its overflow entry counting in %g4; a save in the
// overflow handler that traps with traps off (error mode); a timer whose
// interrupts fall pending in the handlers and are taken at their rett.
// Each runs in every mode with a checkpoint every few steps.
namespace window_traps {

constexpr uint32_t Nop = 0x01000000;
// The overflow handler's first nop after its wr %wim.
constexpr uint32_t OverflowNop = Handlers + 64;
constexpr uint32_t MovedTable = Tables;

/// The routine, jumped over: %g1 counts its calls, %g2 sums their depths.
const Lines Routine = {
    "ba,a past", "sethi 0, %g0",
    "fn:", "save %o6, -96, %o6", "add %g1, 1, %g1", "subcc %i0, 1, %o0",
    "be leaf", "sethi 0, %g0", "call fn", "add %g2, %i0, %g2",
    "leaf:", "xor %g2, %o0, %g2", "jmpl %i7 + 8, %g0",
    "restore %g0, %g0, %g0", "past:"};
Lines descent(unsigned depth) {
  return {"or %g0, " + number(depth) + ", %o0", "call fn", "sethi 0, %g0"};
}
Lines joined(std::initializer_list<Lines> parts) {
  Lines l;
  for (const Lines &part : parts)
    l.insert(l.end(), part.begin(), part.end());
  return l;
}
Lines storeWord(uint32_t at, uint32_t w) {
  return {"set " + number(at) + ", %l3", "set " + number(w) + ", %l4",
          "st %l4, [ %l3 + 0 ]"};
}
Lines tbrTo(uint32_t table) {
  return {"set " + number(table) + ", %l5", "wr %l5, 0, %tbr",
          "sethi 0, %g0", "sethi 0, %g0", "sethi 0, %g0"};
}
/// Entries 5 and 6 copied to the moved table, entry 5's delay slot (the
/// move of tt into %l3, which the handler overwrites) counting in %g4.
Lines copiedEntries() {
  Lines l = {"set " + number(TrapTable + 0x50) + ", %l3",
             "set " + number(MovedTable + 0x50) + ", %l5"};
  for (unsigned k = 0; k < 32; k += 4) {
    l.push_back("ld [ %l3 + " + number(k) + " ], %l4");
    l.push_back("st %l4, [ %l5 + " + number(k) + " ]");
  }
  l.push_back("set " + number(word("add %g4, 1, %g4")) + ", %l4");
  l.push_back("st %l4, [ %l5 + 12 ]");
  return l;
}
/// WIM with the windows CWP - 1 and CWP - 2 invalid, then a save.
const Lines TwoInvalid = {
    "rd %psr, %l0", "and %l0, 7, %l0", "sub %l0, 2, %l2", "and %l2, 7, %l2",
    "or %g0, 3, %l1", "sll %l1, %l2, %l1", "srl %l1, 8, %l3",
    "or %l1, %l3, %l1", "and %l1, 255, %l1", "wr %l1, 0, %wim",
    "sethi 0, %g0", "sethi 0, %g0", "sethi 0, %g0", "save %o6, -96, %o6"};

struct Shape {
  const char *name;
  Lines lines;
  /// The same without what makes the shape (its rewrite, its table), so
  /// that the test sees that it changes the run; empty for none.
  Lines without;
  bool errorMode = false;
  Timer timer;
};

std::vector<Shape> shapes() {
  Lines twice = joined({Routine, descent(12), descent(9)});
  Lines rewritten =
      joined({Routine, descent(12),
              storeWord(OverflowNop, word("add %g3, 1, %g3")), descent(12),
              storeWord(OverflowNop, Nop)});
  Lines moved = joined({Routine, copiedEntries(), tbrTo(MovedTable),
                        descent(12), tbrTo(TrapTable)});
  return {
      {"twelve deep and back, twice", twice, {}, false, {}},
      {"the overflow handler rewritten between descents", rewritten,
       joined({Routine, descent(12), descent(12)}), false, {}},
      {"the trap table moved by writing TBR", moved,
       joined({Routine, copiedEntries(), descent(12)}), false, {}},
      {"a save in the overflow handler traps with traps off",
       joined({twice, TwoInvalid}), {}, true, {}},
      {"interrupts pending at the handlers' rett", twice, {}, false,
       Timer{10, 40, 23}},
  };
}

Program programOf(const Shape &shape, const Lines &lines, uint64_t steps) {
  std::map<std::string, int> labels;
  Program p = programOfLines("window traps", lines, steps, labels);
  p.timer = shape.timer;
  return p;
}

TEST(DifferentialRuns, WindowTrapsRunAlike) {
  // The handler's word the guest rewrites.
  Image image = layOut(programOf(shapes().front(), shapes().front().lines, 997));
  bool found = false;
  for (const auto &[at, w] : image.words)
    if (at == OverflowNop) {
      found = true;
      EXPECT_EQ(w, Nop);
    }
  EXPECT_TRUE(found);
  for (const Shape &shape : shapes())
    for (uint64_t steps : {1u, 2u, 3u, 5u, 7u, 997u}) {
      SCOPED_TRACE(std::string(shape.name) + ", a checkpoint every " +
                   std::to_string(steps) + " steps");
      Program p = programOf(shape, shape.lines, steps);
      std::string end = lostEnd(p);
      if (shape.errorMode) {
        EXPECT_EQ(end.rfind("error mode on trap 0x5,", 0), 0u) << end;
      } else {
        EXPECT_EQ(end, "");
      }
      if (!shape.without.empty()) {
        EXPECT_NE(compareRuns(runProgram(p, runModes()[0]),
                              runProgram(programOf(shape, shape.without, steps),
                                         runModes()[0])),
                  "");
      }
      if (steps > 7) {
        // Translated code raises them where its blocks run on between
        // checkpoints.
        RunResult counted = runProgram(p, runModes()[1], true);
        EXPECT_GT(counted.translatedOverflows, 0u);
        if (!shape.errorMode) {
          EXPECT_GT(counted.translatedUnderflows, 0u);
        }
      }
      expectAlikeTranslated(p);
    }
}

} // namespace window_traps

// Code stored into before it runs, written by hand: rounds that each store
// one word into a routine on a page of its own and then another over it
// before they call the routine, which adds the word's amount. The first
// store leaves the page in the write part of the ATC; the decode of the
// calling block has the routine profiled, its translation has it probed,
// so that the processor holds decoded or translated words of the page
// that the second store must drop. With the MMU on the stores go through
// the routine's own page or through its second mapping.
namespace rewritten_before_run {

/// \p rounds rounds; the stores through the second mapping when \p alias.
Lines storesThenCall(unsigned rounds, bool alias) {
  Lines l = {"set fn, %l5",
             "set " + number(word("add %g1, 4, %g1")) + ", %l3",
             "set " + number(word("add %g1, 2, %g1")) + ", %l4",
             "or %g0, " + number(rounds) + ", %l7"};
  if (alias) {
    l.push_back("set " + number(AliasOffset) + ", %l6");
    l.push_back("add %l5, %l6, %l5");
  }
  for (const char *w :
       {"top:", "st %l3, [ %l5 + 0 ]", "ba go", "sethi 0, %g0", "go:",
        "st %l4, [ %l5 + 0 ]", "call fn", "sethi 0, %g0",
        // The two words change places for the next round.
        "xor %l3, %l4, %l3", "xor %l4, %l3, %l4", "xor %l3, %l4, %l3",
        "subcc %l7, 1, %l7", "bne top", "sethi 0, %g0", "ba past",
        "sethi 0, %g0", ".page", "fn:", "add %g1, 1, %g1",
        "jmpl %o7 + 8, %g0", "sethi 0, %g0", "past:"})
    l.push_back(w);
  return l;
}

/// Every code and data page at its own address and at AliasOffset above.
Mapping ownPages() {
  Mapping m;
  m.on = true;
  for (uint8_t i = 0; i < (CodeEnd - Code) / PageSize; ++i)
    m.codePages.push_back(i);
  for (uint8_t i = 0; i < (DataEnd - DataStart) / PageSize; ++i)
    m.dataPages.push_back(i);
  return m;
}

TEST(DifferentialRuns, CodeStoredIntoBeforeItRunsRunsAlike) {
  bool srmmu = variant() & sparc::variantsFrom(sparc::SPARC_MAC);
  const struct {
    const char *name;
    bool mmu, alias;
  } ways[] = {{"the MMU off", false, false},
              {"the routine's own page", true, false},
              {"the routine's second mapping", true, true}};
  for (const auto &way : ways)
    for (unsigned threshold : {1u, 3u})
      for (bool timer : {false, true})
        for (uint64_t steps : {1u, 3u, 997u}) {
          if (way.mmu && !srmmu)
            continue;
          SCOPED_TRACE(std::string(way.name) + ", threshold " +
                       number(threshold) + (timer ? ", a timer" : "") +
                       ", a checkpoint every " + number(uint32_t(steps)) +
                       " steps");
          std::map<std::string, int> labels;
          Program p = programOfLines("stored into before it runs",
                                     storesThenCall(6, way.alias), steps,
                                     labels);
          p.timer = timer ? Timer{2, 30, 41} : Timer{};
          p.mapping = way.mmu ? ownPages() : Mapping{};
          p.threshold = threshold;
          EXPECT_EQ(lostEnd(p), "");
          expectAlikeTranslated(p);
        }
}

} // namespace rewritten_before_run

// Swap and ldstub on a data page whose PTE the guest rewrites twice with
// no flush between: the first programs of the seeds that draw the shape.
TEST(DifferentialRuns, AtomicsAcrossRemapsRunAlike) {
  if (!(variant() & sparc::variantsFrom(sparc::SPARC_MAC)))
    GTEST_SKIP() << "no SRMMU";
  unsigned ran = 0;
  for (uint64_t seed = 1; seed <= 400 && ran < 6; ++seed) {
    Program p = programOf(seed);
    if (std::none_of(p.pieces.begin(), p.pieces.end(), [](const Piece &piece) {
          return std::string(piece.shape) == "atomics across remaps";
        }))
      continue;
    SCOPED_TRACE("seed " + std::to_string(seed));
    ++ran;
    ChildEnd end = runIsolated([&] { return runsAlike(p); });
    EXPECT_EQ(end.kind, ChildEnd::Held) << end.signal << " " << end.runName;
  }
  EXPECT_EQ(ran, 6u);
}

// Each program runs in a child, so that one that crashes the translator
// is named and shrunk to a program that still crashes it.
TEST(DifferentialRuns, TranslatedRunsLeaveTheInterpretersState) {
  uint64_t ran = 0, diverged = 0;
  for (uint64_t seed : seeds()) {
    Program p = programOf(seed);
    if (std::getenv("VORN_TEST_DIFFERENTIAL_VERBOSE"))
      printVerbose(p);
    ChildEnd end = runIsolated([&] { return runsAlike(p); });
    ++ran;
    if (end.kind == ChildEnd::Held)
      continue;
    ++diverged;
    if (end.kind == ChildEnd::Failed) {
      ADD_FAILURE() << variantUnderTest().className << " seed " << seed
                    << " diverged: above, its shrunk program";
      continue;
    }
    size_t at = end.runName.find(", mode ");
    std::string mode =
        at == std::string::npos ? "" : end.runName.substr(at + 7);
    Program small = shrink(p, [&](const Program &q) {
      return runIsolated(
                 [&] {
                   findDivergence(q, mode.empty() ? nullptr : mode.c_str());
                   return true;
                 },
                 true)
                 .kind == ChildEnd::Died;
    });
    ADD_FAILURE() << variantUnderTest().className << " seed " << seed << ": "
                  << end.signal << " in the run of " << end.runName
                  << "\nshrunk to " << programSize(small) << " items:\n"
                  << listing(small);
  }
  std::printf("%s random programs: %llu ran, %llu diverged\n",
              variantUnderTest().className,
              static_cast<unsigned long long>(ran),
              static_cast<unsigned long long>(diverged));
}

} // namespace
} // namespace difftest
} // namespace vorn
