//===- DifferentialRun.cpp - One program, interpreted and translated ------===//

#include "DifferentialRun.h"
#include "IsolatedRun.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTranslationControl.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace vorn {
namespace difftest {

namespace {

// The names are passed on to setStatistic, and they also become the names of run modes, so a name
// added here adds a mode to each comparison.
const char *const Statistics[] = {
    "executed-translated-instructions", "executed-translated-blocks",
    "total-jit-timing", "per-block-jit-timing", "atc-hits-and-misses"};

/// The areas a program uses: everything up to the end of its data, its
/// stack and, last, the MMU's tables. The tables are compared at the end
/// only: translated code looks the next instruction's page up as it leaves
/// a block, which may set the page's referenced bit before a checkpoint
/// that the interpreter reaches before its fetch.
struct Area {
  // The end is exclusive. Sizes must be multiples of 4, as the areas are read in words.
  uint32_t start, end;
};
// The order is part of the contract: a checkpoint takes the first CheckpointAreas entries, so the
// page tables have to stay last, and areaAddress walks the same order to turn an offset back into
// an address.
const Area Areas[] = {{RamBase, DataEnd},
                      {Tables, TablesEnd},
                      {StackBottom, StackTop},
                      {PageTables, PageTablesEnd}};
constexpr size_t CheckpointAreas = 3;

// Joins the contents of the first areas into one vector, without gaps. The read takes the unit as
// a power of two, 2 for words, and returns the number of units, so an area of 0x1000 bytes must
// give 1024.
std::vector<uint8_t> readAreas(vorn_Object *ms,
                               size_t areas = std::size(Areas)) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < areas; ++i) {
    const Area &a = Areas[i];
    size_t at = bytes.size();
    bytes.resize(at + (a.end - a.start));
    uint32_t words = (a.end - a.start) / 4;
    EXPECT_EQ(vorn_memoryReadData(ms, a.start, bytes.data() + at, 2, words, 0),
              int(words));
  }
  return bytes;
}

// The inverse of the layout that readAreas makes: it takes off the size of each area passed until
// the offset falls inside one. With areas of 0x100 and 0x40 bytes, offset 0x110 is 0x10 into the
// second. An offset past the last area gives 0.
uint32_t areaAddress(size_t offset) {
  for (const Area &a : Areas) {
    if (offset < a.end - a.start)
      return a.start + uint32_t(offset);
    offset -= a.end - a.start;
  }
  return 0;
}

// The FNV-1a constants applied to eight bytes at a time instead of one, for speed over large
// areas. The value depends on the host's byte order, so it serves to compare runs on one host and
// not as a stored reference. A tail shorter than eight bytes is not included.
uint64_t hashOf(const std::vector<uint8_t> &bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, &bytes[i], 8);
    h = (h ^ w) * 0x100000001b3ull;
  }
  return h;
}

/// Standard output and error go nowhere while one lives: the per-block
/// timing prints lines for every block.
class QuietOutput {
public:
  QuietOutput() {
    // What is already buffered belongs to the real output and has to leave before the descriptors
    // change.
    std::fflush(stdout);
    std::fflush(stderr);
    // If the null device cannot be opened, the output simply stays visible.
    int null = open("/dev/null", O_WRONLY);
    for (int fd : {1, 2}) {
      Saved[fd - 1] = dup(fd);
      if (null >= 0)
        dup2(null, fd);
    }
    if (null >= 0)
      close(null);
  }
  ~QuietOutput() {
    // Lines still buffered from the quiet time have to go to the null device; flushed after the
    // restore, they would appear on the terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd : {1, 2})
      if (Saved[fd - 1] >= 0) {
        dup2(Saved[fd - 1], fd);
        close(Saved[fd - 1]);
      }
  }

private:
  // Duplicates of descriptors 1 and 2, at index 0 and 1. A negative entry is a failed dup and is
  // not restored.
  int Saved[2];
};

/// The processor's state; the memory's hash when \p withMemory, else 0.
MachineState stateOf(cpu_t *cpu, vorn_Object *ms, int exitReason,
                     bool withMemory) {
  MachineState s;
  // The sizes are those of the copies, so the processor's arrays must be at least as large as the
  // ones in MachineState.
  std::memcpy(s.globals, cpu->g, sizeof s.globals);
  std::memcpy(s.windows, cpu->gprs, sizeof s.windows);
  std::memcpy(s.asr, cpu->asr, sizeof s.asr);
  std::memcpy(s.fprs, cpu->fprs, sizeof s.fprs);
  s.psr = sparc::getPsrIface(cpu);
  s.wim = cpu->wim;
  s.tbr = cpu->tbr;
  s.fsr = cpu->fsr;
  s.pc = sparc::currentPc(cpu);
  s.npc = sparc::nextPc(cpu);
  s.errorModeTrap = cpu->ErrorModeTrap;
  s.steps = cpu->Super.Super.Steps;
  s.cycles = cpu::getCycles(cpu);
  s.idleSteps = cpu::getIdleSteps(cpu);
  s.traps = cpu->Super.Stats.TrapsRaised;
  s.interrupts = cpu->Super.Stats.InterruptsTaken;
  // Without the page tables, whose referenced bits may be set at different times in the two kinds
  // of run.
  s.memoryHash = withMemory ? hashOf(readAreas(ms, CheckpointAreas)) : 0;
  s.state = int(cpu->Super.State);
  s.exitReason = exitReason;
  return s;
}

void discardLog(void *, vorn_Object *, unsigned, vorn_LogLevel, const char *) {}

/// Writes \p word at \p address as the GDB server does: a block of bytes
/// into the memory space.
void writeAsDebugger(vorn_Object *ms, uint32_t address, uint32_t word) {
  // SPARC memory is big-endian, so the most significant byte goes first whatever the host is:
  // 0x01000000 becomes 01 00 00 00.
  uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16),
                      uint8_t(word >> 8), uint8_t(word)};
  EXPECT_EQ(vorn_memoryWriteData(ms, address, bytes, 0, 4, 0), 4);
}

/// A device's block transfer of one word through the space's checked
/// write, which drops the decoded code of the page for every processor.
void writeAsDevice(vorn_Object *ms, uint32_t address, uint32_t word) {
  // Stands for the device that starts the transfer; being static, it stays valid after the call.
  static vorn_Object device{};
  vorn_MemAccessIfaceRef bus = {
      ms, static_cast<vorn_MemAccessIface *>(
              vorn_getInterface(ms, "MemAccessIface", 0))};
  vorn_MemTransaction mt{};
  mt.Initiator = &device;
  mt.InitiatorType = voIT_Device;
  // One unit of four bytes, given as the power 2. Unlike the debugger's write, it passes the word
  // as a number and not as bytes in target order.
  EXPECT_EQ(vorn_dmaBlock(&bus, &mt, 1, address, &word, 1, 2), 1);
}

} // namespace

// Built on the first call and then shared. The interpreter has to stay first, because
// findDivergence takes entry 0 as its reference; plain translation, each statistic alone and all
// of them together follow, eight modes in all.
const std::vector<RunMode> &runModes() {
  static const std::vector<RunMode> modes = [] {
    std::vector<RunMode> m = {{"interpreted", false, nullptr},
                              {"translated", true, nullptr}};
    for (const char *s : Statistics)
      m.push_back({s, true, s});
    m.push_back({"every statistic", true, "all"});
    return m;
  }();
  return modes;
}

// Lists the fields that differ as " name a/b" in hexadecimal, or gives an empty string for equal
// states, which callers use as the test for equality. Register 3 of the globals with 5 and 7 reads
// " g[3] 5/7".
std::string difference(const MachineState &a, const MachineState &b) {
  std::string out;
  char line[128];
  auto word = [&](const char *name, unsigned index, uint64_t x, uint64_t y) {
    if (x == y)
      return;
    // The index ~0u marks a single register, which is printed without brackets.
    if (index == ~0u)
      std::snprintf(line, sizeof line, " %s %llx/%llx", name,
                    static_cast<unsigned long long>(x),
                    static_cast<unsigned long long>(y));
    else
      std::snprintf(line, sizeof line, " %s[%u] %llx/%llx", name, index,
                    static_cast<unsigned long long>(x),
                    static_cast<unsigned long long>(y));
    out += line;
  };
  for (unsigned i = 0; i < 8; ++i)
    word("g", i, a.globals[i], b.globals[i]);
  for (unsigned i = 0; i < 128; ++i)
    word("window register", i, a.windows[i], b.windows[i]);
  for (unsigned i = 0; i < 32; ++i)
    word("asr", i, a.asr[i], b.asr[i]);
  for (unsigned i = 0; i < 32; ++i)
    word("f", i, a.fprs[i], b.fprs[i]);
  word("psr", ~0u, a.psr, b.psr);
  word("wim", ~0u, a.wim, b.wim);
  word("tbr", ~0u, a.tbr, b.tbr);
  word("fsr", ~0u, a.fsr, b.fsr);
  word("pc", ~0u, a.pc, b.pc);
  word("npc", ~0u, a.npc, b.npc);
  word("error-mode trap", ~0u, a.errorModeTrap, b.errorModeTrap);
  word("steps", ~0u, uint64_t(a.steps), uint64_t(b.steps));
  word("cycles", ~0u, uint64_t(a.cycles), uint64_t(b.cycles));
  word("idle steps", ~0u, uint64_t(a.idleSteps), uint64_t(b.idleSteps));
  word("traps", ~0u, a.traps, b.traps);
  word("interrupts", ~0u, a.interrupts, b.interrupts);
  word("memory hash", ~0u, a.memoryHash, b.memoryHash);
  word("state", ~0u, uint64_t(a.state), uint64_t(b.state));
  word("exit", ~0u, uint64_t(a.exitReason), uint64_t(b.exitReason));
  return out;
}

namespace {

/// The window traps of a run, from its trap-entry notifications: translated
/// code runs with the position in the rebind slots, the interpreter with
/// the trapping instruction's slot.
struct WindowTrapCount {
  cpu_t *cpu;
  RunResult *result;
};

void countWindowTrap(void *arg, vorn_Object *, void *info) {
  auto *count = static_cast<WindowTrapCount *>(arg);
  auto *trap = static_cast<vorn_TrapEventInfo *>(info);
  // Translated code keeps i_pc on the rebind slot, so any other pointer means the interpreter took
  // the trap, and that one is not counted.
  if (count->cpu->i_pc != &count->cpu->RebindPC)
    return;
  // SPARC trap types: 5 is a window overflow, raised by a save, and 6 an underflow, raised by a
  // restore.
  if (trap->TrapId == 5)
    ++count->result->translatedOverflows;
  if (trap->TrapId == 6)
    ++count->result->translatedUnderflows;
}

/// The SRMMU's tables for \p mapping at PageTables: context 0 alone, every
/// page mapped by a level-3 entry with full access in both modes.
void buildPageTables(vorn_Object *ms, const Mapping &mapping) {
  // The next free address. Tables are handed out upwards from here and none is given back.
  uint32_t next = PageTables + 0x400; // after the context table
  auto table = [&](uint32_t bytes) {
    // A table must be aligned to its own size, since a descriptor has no room for the lower
    // address bits. With next at 0x500 past a 0x400 boundary, a table of 0x400 bytes starts at
    // 0x800.
    next = (next + bytes - 1) & ~(bytes - 1);
    uint32_t t = next;
    next += bytes;
    EXPECT_LE(next, PageTablesEnd);
    return t;
  };
  // A descriptor holds the table's address shifted right by 4, with type 1 in the low bits:
  // 0x40100400 gives 0x04010041.
  auto ptd = [](uint32_t t) { return (t >> 4) | 1; };
  std::map<uint32_t, uint32_t> words; // address -> entry
  uint32_t level1 = table(0x400);
  words[PageTables] = ptd(level1);
  std::map<uint32_t, uint32_t> below; // entry address -> its table
  // Makes the table below an entry on its first use and links it there; later pages that share the
  // entry get the same table back.
  auto tableAt = [&](uint32_t entry, uint32_t bytes) {
    auto found = below.find(entry);
    if (found != below.end())
      return found->second;
    uint32_t t = table(bytes);
    below[entry] = t;
    words[entry] = ptd(t);
    return t;
  };
  // The page mapped at its first fetch has its entries in the slot that
  // trap 1's handler reads, and none in the tables.
  std::vector<uint32_t> pagedIn;
  // Splits the address into 8, 6 and 6 index bits over a 12-bit page offset. 0x40041000 uses entry
  // 0x40 of level 1, entry 1 of level 2 and entry 1 of level 3.
  auto map = [&](uint32_t va, uint32_t pa) {
    uint32_t level2 = tableAt(level1 + 4 * (va >> 24), 0x100);
    uint32_t level3 = tableAt(level2 + 4 * ((va >> 18) & 63), 0x100);
    // The page number from bit 8, access code 3 from bit 2 and entry type 2. Physical page
    // 0x40041000 gives 0x0400410e.
    uint32_t at = level3 + 4 * ((va >> 12) & 63), pte = (pa >> 12) << 8 | 3 << 2 | 2;
    // A pagedIn of 0 means that the program has no such page. The page and its alias both get a
    // zero entry, which is invalid, so the first use of either one faults.
    bool paged = mapping.pagedIn &&
                 (va == mapping.pagedIn || va == mapping.pagedIn + AliasOffset);
    words[at] = paged ? 0 : pte;
    if (paged)
      pagedIn.insert(pagedIn.end(), {at, pte});
  };
  for (uint32_t va = RamBase; va < RamBase + RamSize; va += PageSize)
    map(va, physicalOf(mapping, va));
  // The first 0x40000 bytes appear a second time at the alias, on the same physical pages, so that
  // code can be reached under two virtual addresses.
  for (uint32_t va = RamBase; va < RamBase + 0x40000; va += PageSize)
    map(va + AliasOffset, physicalOf(mapping, va));
  for (const auto &[address, entry] : words)
    EXPECT_EQ(vorn_memoryWritePhys32(ms, address, entry), 0);
  // Pairs of an entry's address and the value to store there, one word after the other.
  for (size_t i = 0; i < pagedIn.size(); ++i)
    EXPECT_EQ(vorn_memoryWritePhys32(ms, PageInSlot + 4 * uint32_t(i),
                                     pagedIn[i]),
              0);
}

/// The MMU on over the tables at PageTables, in context 0.
void enableMmu(cpu_t *cpu) {
  constexpr unsigned MmuRegisters = 0x19;
  // The register number is in the address from bit 8: 1 is the context table pointer, which also
  // holds the address shifted right by 4, 2 is the context and 0 the control register. The control
  // register comes last, as the first translated access after it already needs the other two.
  kvorn__sparcAsiWrite(cpu, 1 << 8, PageTables >> 4, 2, MmuRegisters);
  kvorn__sparcAsiWrite(cpu, 2 << 8, 0, 2, MmuRegisters);
  kvorn__sparcAsiWrite(cpu, 0, 1, 2, MmuRegisters); // enabled
}

/// The program's timer: an event on the processor's queue that raises the
/// timer's level through the processor's interrupt interface and comes
/// again a period later.
struct TimerEvent {
  vorn_Event event; ///< first: the handler gets the record from it
  cpu_t *cpu;
  const vorn_IrqCtrlIface *irq;
  Timer timer;
  int64_t id;
};

void fireTimer(vorn_Event *ev) {
  auto *t = reinterpret_cast<TimerEvent *>(ev);
  t->irq->raiseInterrupt(&t->cpu->Super.Super.Super, uint8_t(t->timer.level));
  // An event fires once, so the handler posts it again. With a first step of 100 and a period of
  // 50, it comes at 100, 150 and 200.
  vorn_eventPostSteps(&t->cpu->Super.Super, t->id, int64_t(t->timer.period),
                      voSE_Cpu);
}

/// Publishes and posts the timer of \p program, if it has one.
void startTimer(TimerEvent &t, cpu_t *cpu, const Program &program) {
  // Level 0 means no timer, and the record stays unused. Otherwise the queue refers to the record
  // itself, so the caller must keep it alive until the run is over.
  if (!program.timer.level)
    return;
  vorn_Object *cpuObject = &cpu->Super.Super.Super;
  t.cpu = cpu;
  t.timer = program.timer;
  t.irq = static_cast<const vorn_IrqCtrlIface *>(
      vorn_getInterface(cpuObject, "IrqIface", 0));
  ASSERT_NE(t.irq, nullptr) << "no interrupt interface";
  t.id = vorn_eventPublishStruct("difftest.timer", &t.event, cpuObject,
                                 fireTimer);
  vorn_eventPostSteps(&cpu->Super.Super, t.id, int64_t(t.timer.firstStep),
                      voSE_Cpu);
}

} // namespace

// Builds a new board, loads the program, runs it in steps of one checkpoint and records the state
// after each. All objects are removed at the end, so runs share no machine state and their results
// can be compared.
RunResult runProgram(const Program &program, const RunMode &mode,
                     bool countWindowTraps) {
  RunResult result;
  const VariantUnderTest &v = variantUnderTest();
  // Static, because the class is registered once for the process while boards come and go.
  static vorn_Class *cls = v.registerClass();
  EXPECT_NE(cls, nullptr);
  vorn_logSetAdvancedFunc(discardLog, nullptr);
  sparcboard::SparcBoard board;
  sparcboard::addMemory(board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize);
  sparcboard::addProcessor(board, v.className, nullptr,
                           v.connectsMemAccess
                               ? sparcboard::Wiring::WholeAndAccesses
                               : sparcboard::Wiring::Whole);
  cpu_t *cpu = board.Cpu;
  vorn_Object *ms = board.Space;
  if (!cpu || !ms) {
    ADD_FAILURE() << "no board for " << v.className;
    vorn_objsysClearObjects();
    return result;
  }
  // As on the boards with an SRMMU, the alternate spaces of data and
  // instructions reach memory through the processor's own MMU.
  if (!v.connectsMemAccess) {
    EXPECT_EQ(vorn_connect(&cpu->Super.Super.Super, "memAccess",
                           &cpu->Super.Super.Super, "MmuMemAccessIface"),
              0);
  }
  const Mapping &mapping = program.mapping;
  // Goes to the physical addresses that the mapping will give, because the MMU is still off.
  // Loading and building the tables must both come before enableMmu.
  for (const auto &w : layOut(program).words)
    EXPECT_EQ(vorn_memoryWritePhys32(ms, physicalOf(mapping, w.first), w.second),
              0);
  if (mapping.on) {
    buildPageTables(ms, mapping);
    enableMmu(cpu);
  }

  // The PSR comes first because it selects window 0, and registers 14 and 30 set below belong to
  // the current window. With window 1 invalid, a restore from window 0 underflows at once, while
  // saves have the other windows before they overflow.
  sparc::setSpr(cpu, 1, PsrS | PsrEt | PsrEf);
  sparc::setWim(cpu, 1u << 1);
  cpu->tbr = TrapTable;
  sparc::setPc(cpu, Code + (mapping.startsAtAlias ? AliasOffset : 0));
  __emu_setgpr(cpu, 5, DataBase);
  __emu_setgpr(cpu, 6, DataBase);
  __emu_setgpr(cpu, 7, TrapLog);
  __emu_setgpr(cpu, 14, StackTop - 0x1000);
  __emu_setgpr(cpu, 30, StackTop - 0x800);

  // Handed to the subscription by address and pointing at the result, so both must live until the
  // unsubscribe below.
  WindowTrapCount windowTraps{cpu, &result};
  vorn_Object *cpuObject = &cpu->Super.Super.Super;
  if (countWindowTraps) {
    cpu->Events[TrapEntryEvent] =
        vorn_publishNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, cpuObject);
    vorn_subscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, cpuObject,
                               &windowTraps, countWindowTrap);
  }
  TimerEvent timer{};
  startTimer(timer, cpu, program);
  cpu->BinaryTranslationEnabled = mode.translated;
  cpu->BinaryTranslationThreshold = program.threshold;
  cpu->ProfileOnPageBranchTargets = program.onPageProfiles;
  if (mode.statistic) {
    const sparc::TranslationRuntime *rt = sparc::translationRuntime();
    EXPECT_TRUE(rt && rt->setStatistic && cpu->RT) << "no translator";
    for (const char *s : Statistics) {
      bool wanted = std::strcmp(mode.statistic, "all") == 0 ||
                    std::strcmp(mode.statistic, s) == 0;
      // Tested again because EXPECT_TRUE above only records the failure and goes on.
      if (wanted && rt && rt->setStatistic && cpu->RT) {
        EXPECT_TRUE(rt->setStatistic(cpu->RT, s, true)) << s;
      }
    }
  }

  {
    nameRun(std::string(variantUnderTest().className) + " seed " +
            std::to_string(program.seed) + ", mode " + mode.name);
    // Optional, so that the output is silenced just for the modes with per-block timing and comes
    // back at the end of this block.
    std::optional<QuietOutput> quiet;
    if (mode.statistic && (std::strcmp(mode.statistic, "all") == 0 ||
                           std::strcmp(mode.statistic, "per-block-jit-timing") == 0))
      quiet.emplace();
    // Bounds a program that never halts.
    while (uint64_t(cpu->Super.Super.Steps) < MaxSteps) {
      // The hash is due every 1 + 997 / checkpointSteps checkpoints. With 10 steps that is every
      // 100th checkpoint, or 1000 steps; from 998 steps on it is each one. The first checkpoint
      // always has it. The schedule depends on the program alone, so compared runs hash at the
      // same places.
      vorn_CpuExitReason exit = cpu::step(cpu, program.checkpointSteps);
      // Memory is hashed about every thousand steps; all of it is
      // compared at the end.
      bool withMemory = result.checkpoints.size() %
                            (1 + 997 / program.checkpointSteps) ==
                        0;
      // Recorded before the outside writes below, so a write can show in the following checkpoint
      // at the earliest.
      result.checkpoints.push_back(stateOf(cpu, ms, int(exit), withMemory));
      if (cpu->Super.State == voCS_Halted || exit != voCER_Normal)
        break;
      // atCheckpoint counts from 0 and the state was just added, so a write for checkpoint 0 is
      // due when the size is 1. The address is virtual and is turned into a physical one for both
      // kinds of writer.
      for (const DebuggerWrite &w : program.debuggerWrites)
        if (w.atCheckpoint + 1 == result.checkpoints.size())
          (w.byDevice ? writeAsDevice : writeAsDebugger)(
              ms, physicalOf(mapping, w.address), w.word);
    }
  }
  if (countWindowTraps)
    vorn_unsubscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, cpuObject,
                                 countWindowTrap);
  // All areas this time, the page tables included. This and the counters below have to be read
  // before the objects are cleared, since cpu and ms are not to be used after that.
  result.memory = readAreas(ms);
  result.generatedBlocks = cpu->Super.Stats.GeneratedBlocks;
  result.blockEntries = cpu->Super.Stats.ExecutedTrampolines;
  result.countedBlocks = cpu->Super.Stats.ExecutedTranslatedBlocks;
  result.countedInstructions = cpu->Super.Stats.ExecutedTranslatedInstructions;
  vorn_objsysClearObjects();
  vorn_logSetAdvancedFunc(nullptr, nullptr);
  return result;
}

// Looks for the earliest difference: the checkpoints in order, then their number, then the final
// memory. An empty result means equal runs.
std::string compareRuns(const RunResult &a, const RunResult &b) {
  size_t n = std::min(a.checkpoints.size(), b.checkpoints.size());
  for (size_t i = 0; i < n; ++i) {
    std::string d = difference(a.checkpoints[i], b.checkpoints[i]);
    if (!d.empty()) {
      char where[64];
      std::snprintf(where, sizeof where, " (step %lld, pc %08x):",
                    static_cast<long long>(a.checkpoints[i].steps),
                    a.checkpoints[i].pc);
      return "at checkpoint " + std::to_string(i) + where + d;
    }
  }
  // Reached when the common checkpoints agree but one run went on longer.
  if (a.checkpoints.size() != b.checkpoints.size())
    return "checkpoints " + std::to_string(a.checkpoints.size()) + "/" +
           std::to_string(b.checkpoints.size());
  // Written as i + 3 < size because size - 3 would wrap for an empty vector. Catches what the
  // hashes leave out: the page tables, and changes after the last hashed checkpoint.
  for (size_t i = 0; i + 3 < a.memory.size() && i + 3 < b.memory.size();
       i += 4)
    if (std::memcmp(&a.memory[i], &b.memory[i], 4) != 0) {
      char line[96];
      std::snprintf(line, sizeof line, "memory at %08x %02x%02x%02x%02x/%02x%02x%02x%02x",
                    areaAddress(i), a.memory[i], a.memory[i + 1],
                    a.memory[i + 2], a.memory[i + 3], b.memory[i],
                    b.memory[i + 1], b.memory[i + 2], b.memory[i + 3]);
      return line;
    }
  return "";
}

// Interprets the program once and holds each translated mode against it, up to the first that
// differs. A null pointer for only tries all of them.
std::optional<Divergence> findDivergence(const Program &program,
                                         const char *only,
                                         uint64_t *generatedBlocks) {
  const std::vector<RunMode> &modes = runModes();
  RunResult reference = runProgram(program, modes[0]);
  for (size_t i = 1; i < modes.size(); ++i) {
    if (only && std::strcmp(only, modes[i].name) != 0)
      continue;
    RunResult run = runProgram(program, modes[i]);
    // Adds to the caller's total, which must therefore be initialised. The run that diverges is
    // still counted; modes after it are not run.
    if (generatedBlocks)
      *generatedBlocks += run.generatedBlocks;
    std::string what = compareRuns(reference, run);
    if (!what.empty())
      return Divergence{modes[i].name, what};
  }
  return std::nullopt;
}

} // namespace difftest
} // namespace vorn
