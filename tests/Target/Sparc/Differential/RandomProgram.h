//===- RandomProgram.h - SPARC programs written from a seed -----*- C++ -*-===//
//
// A program of one SPARC variant, made from a seed out of the forms of the
// instruction-forms description that the variant has: pieces of code of a
// few shapes (straight code, loops entered in the middle, two loops sharing
// a branch, branches with loads, stores and other branches' targets in
// their delay slots, deep calls, calls of routines that keep the caller's
// window, on the callers' page or another, switches through a table of
// case addresses on the code's page or apart that their cases rewrite,
// software traps, stores, swap and ldstub into the program's own code,
// strided accesses across page ends, a word
// loaded and stored back each round with or without an alias between,
// floating-point code with traps on and off, reads and writes of %y and
// %psr, chains of calls deeper than the windows, returns by rett into a
// delay slot, switches to cases on the next page, data beside the code),
// filled with random instructions. Some programs have a timer as
// well, a device that raises an interrupt level every so many steps, so
// that interrupts fall at every kind of place in translated code. On the
// variants with an SRMMU some programs run with it on, their code and data
// pages shuffled and the code mapped at a second address as well, some
// with swap and ldstub on a data page whose PTE the guest rewrites twice
// with no flush between, at times with a page of the code mapped only by
// the handler of its first fetch's trap. The same seed gives the same
// program. A program lays out into words at fixed places in RAM, behind a
// trap table whose handlers log each trap and go on after it, spill and
// fill register windows, and halt the processor at the end trap.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_RANDOMPROGRAM_H
#define VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_RANDOMPROGRAM_H

#include "Target/Sparc/InstructionForms.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace difftest {

// Where a program lives.
constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t RamSize = 0x100000;
constexpr uint32_t TrapTable = RamBase;          ///< 256 entries of 4 words
constexpr uint32_t Handlers = RamBase + 0x1000;  ///< the trap handlers
constexpr uint32_t TrapLog = RamBase + 0x2000;   ///< (tt, pc) pairs, a ring
constexpr uint32_t Pool = RamBase + 0x3000;      ///< FSR words, then doubles
constexpr uint32_t Code = RamBase + 0x4000;      ///< the pieces, in order
constexpr uint32_t CodeEnd = RamBase + 0x10000;
constexpr uint32_t PageSize = 0x1000;
constexpr uint32_t DataBase = RamBase + 0x14000; ///< %g6; data lies around it
constexpr uint32_t DataStart = RamBase + 0x10000, DataEnd = RamBase + 0x18000;
/// The switches' tables apart from the code, which no random access reaches.
constexpr uint32_t Tables = RamBase + 0x20000, TablesEnd = RamBase + 0x21000;
constexpr uint32_t StackTop = RamBase + 0x80000;
constexpr uint32_t StackBottom = RamBase + 0x70000;
/// The MMU's tables, when a program runs with it on.
constexpr uint32_t PageTables = RamBase + 0xc0000;
constexpr uint32_t PageTablesEnd = RamBase + 0xc4000;
/// The first 256 KiB, trap table, code and data, are mapped this far
/// above their addresses too.
constexpr uint32_t AliasOffset = 0x10000000;
/// Where trap 1's handler finds the PTEs it writes: the address of a
/// page's level-3 entry and the entry, then those of its alias; none when
/// the first word is 0.
constexpr uint32_t PageInSlot = Code - 16;
/// "ta EndTrap" ends a program: its handler halts the processor.
constexpr unsigned EndTrap = 0x7f;
/// "ta SupervisorTrap" goes on after it in supervisor mode.
constexpr unsigned SupervisorTrap = 0x7e;
constexpr unsigned PoolFsrWords = 16; ///< then 32 doubles

/// One item of a piece: a word, or a word that layout completes.
struct Item {
  enum Kind : uint8_t {
    Word,       ///< bits as they stand
    Label,      ///< defines label target; no word
    Transfer,   ///< bits with the displacement to label target
    SetAddress, ///< sethi and or of label target's address into reg
    SetValue,   ///< sethi and or of value into reg
    PageStart,  ///< no word; the next word starts a page
    Address,    ///< label target's address as a word (a table's entry)
  };
  /// What shrinking may do with the item.
  enum Shrink : uint8_t { Keep, Remove, MakeNop };

  Kind kind = Word;
  Shrink shrink = Keep;
  uint8_t reg = 0;
  int target = 0;
  uint32_t bits = 0;
  uint32_t value = 0;
};

struct Piece {
  const char *shape;
  std::vector<Item> items;
  bool removable = true; ///< the set-up and the end are not
};

/// A word a debugger, or a device's block transfer, writes into memory
/// after a checkpoint of the run.
struct DebuggerWrite {
  size_t atCheckpoint; ///< after the checkpoint of this index (from 0)
  uint32_t address, word;
  bool byDevice = false; ///< through the space's checked write, as DMA
};

/// A device raising one interrupt level every \p period steps from step
/// \p firstStep on; the handler logs the interrupt and resumes at the
/// interrupted instruction.
struct Timer {
  unsigned level = 0; ///< 0: no timer
  uint64_t firstStep = 0, period = 0;
};

/// How the MMU maps a program when it is on: every page of RAM at its own
/// address but for the code's and the data's pages, each of which lies at
/// a page of its area given by a permutation, and the first 256 KiB again
/// at AliasOffset above, where the run starts when \p startsAtAlias.
struct Mapping {
  bool on = false;
  bool startsAtAlias = false;
  std::vector<uint8_t> codePages, dataPages;
  /// A page of the code, 0 for none, that is mapped at neither address
  /// until the first fetch from it, whose trap's handler maps it.
  uint32_t pagedIn = 0;
};

/// The physical address of \p va under \p mapping; \p va itself when the
/// mapping is off or \p va is mapped nowhere.
uint32_t physicalOf(const Mapping &mapping, uint32_t va);

struct Program {
  sparc::Variant variant;
  uint64_t seed = 0;
  std::vector<Piece> pieces;
  std::vector<uint32_t> pool;                      ///< from Pool on
  std::vector<std::pair<uint32_t, uint32_t>> data; ///< (address, word)
  unsigned threshold = 2;     ///< translation threshold of the runs
  bool onPageProfiles = true; ///< on-page branch targets profiled
  /// Steps between the runs' checkpoints: often few, so that runs stop
  /// at every kind of place (between a branch and its delay slot, say).
  uint64_t checkpointSteps = 997;
  /// Words of the code rewritten while it runs.
  std::vector<DebuggerWrite> debuggerWrites;
  Timer timer;
  Mapping mapping;
};

/// The program of \p seed for \p variant.
Program generateProgram(sparc::Variant variant, uint64_t seed);

/// The words of a laid-out program, each at its address: the trap table,
/// the handlers, the pool and the pieces from Code on.
struct Image {
  std::vector<std::pair<uint32_t, uint32_t>> words;
  /// The address of every label, by its number; -1 for none.
  std::vector<int64_t> labels;
  uint32_t codeEnd = Code;
};
Image layOut(const Program &program);

/// The program as text that a reader can keep: the seed, the variant, the
/// data and, line by line, each word's address, the tree's assembly of it
/// (which the tree's assembler takes back) and its label.
std::string listing(const Program &program);

/// The word of "nop".
uint32_t nopWord();

/// How many items the pieces have, in all.
size_t programSize(const Program &program);

} // namespace difftest
} // namespace vorn

#endif
