//===- StackTrace.cpp - "stacktrace": frames from windows, then memory ----===//
//
// The trace reads memory only with peeks, which neither trap nor change
// the ATC, so it is safe on any state. It first follows the register
// windows (the %i7 of each window is the call into it), then the frames
// saved in memory (%fp at +56, the return address at +60 of each save
// area). A frame counts when its return address holds a CALL or a JMPL
// that writes %o7. A corrupt or cyclic stack cannot make it run away: it
// stops at MaxStackFrames frames and says so.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Commands.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TablePrinter.h"

#include <cstring>
#include <string>

namespace vorn {
namespace sparc {

namespace {

constexpr unsigned RegSp = 14, RegO7 = 15, RegFp = 30, RegI7 = 31;
constexpr uint32_t PeekFlags = 0xC100;

struct Peeked {
  bool Readable = false;
  uint32_t Word = 0;
  uint64_t Pa = 0;
};

Peeked peek(cpu_t *cpu, uint32_t addr) {
  Peeked result;
  if (addr & 3)
    return result;
  vorn_MemTransaction mt{};
  mt.Va = mt.Pa = mt.Offset = addr;
  mt.Size = 2;
  mt.InitiatorType = voIT_Unknown;
  mt.Flags = PeekFlags;
  cpu_memPeek(cpu, &mt);
  if (!mt.Page || (mt.Flags & voMT_Failed))
    return result;
  result.Readable = true;
  std::memcpy(&result.Word, pageUnit(mt.Page, addr, 2), 4);
  result.Pa = mt.Pa;
  return result;
}

bool isCall(uint32_t word) {
  return (word >> 30) == 1 || (word & 0xFFF80000u) == 0x9FC00000u;
}

class Trace {
public:
  explicit Trace(cpu_t *cpu) : Cpu(cpu), Table(6, " ", " ", '-') {
    for (unsigned i = 0; i < 6; ++i) {
      Table.headerAlignments[i] = utils::TablePrinter::Left;
      Table.alignments[i] = utils::TablePrinter::Left;
    }
    Table.alignments[0] = utils::TablePrinter::Right;
    Table << "Frame" << "Stack Pointer" << "Frame Pointer" << "Virtual Address"
          << "Physical Address" << "Disassembly";
  }

  /// False once the table holds MaxStackFrames rows.
  bool add(uint32_t sp, uint32_t fp, uint32_t va, const Peeked &at,
           const std::string &suffix = "") {
    if (Rows == MaxStackFrames)
      return false;
    const char *text = vorn_disassembleAuto(Cpu, at.Word);
    Table << (unsigned long long)Rows << hex(sp, 8) << hex(fp, 8) << hex(va, 8)
          << hex(at.Pa, 9) << std::string(text ? text : "") + suffix;
    ++Rows;
    return true;
  }
  bool full() const { return Rows == MaxStackFrames; }

  std::string render() const {
    std::string text;
    Table >> text;
    return text;
  }

private:
  cpu_t *Cpu;
  utils::TablePrinter Table;
  unsigned Rows = 0;
};

uint32_t windowed(cpu_t *cpu, unsigned win, unsigned reg) {
  return getWindowedReg(cpu, int(win), reg);
}

} // namespace

int stacktraceCmd(vorn_Object *obj, void *interp, int, const vorn_CmdArg *) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t pc = currentPc(cpu);
  Peeked current = peek(cpu, pc);
  if (!current.Readable)
    return vorn_raiseCmdError(interp, "Could not read from cpu.pc = %.8x", pc);

  Trace trace(cpu);
  uint32_t sp = __emu_getgpr(cpu, RegSp), fp = __emu_getgpr(cpu, RegFp);
  trace.add(sp, fp, pc, current, " (current instruction)");

  uint32_t i7 = __emu_getgpr(cpu, RegI7), o7 = __emu_getgpr(cpu, RegO7);
  if (i7 <= o7 && o7 <= pc) {
    Peeked leaf = peek(cpu, o7);
    if (leaf.Readable && isCall(leaf.Word))
      trace.add(sp, fp, o7, leaf, " (invoking leaf)");
  }

  // The register windows, from the current one outwards.
  unsigned start = cpu->psr & (SparcWindows - 1);
  unsigned w = start;
  uint32_t frame = windowed(cpu, w, RegFp);
  for (bool more = true; more && !trace.full();) {
    uint32_t ret = windowed(cpu, w, RegI7);
    unsigned u = (w + 1) & (SparcWindows - 1);
    bool saved = (cpu->wim >> u) & 1;
    uint32_t callerFrame = windowed(cpu, u, RegFp);
    if (saved)
      callerFrame = peek(cpu, frame + 56).Word;
    Peeked at = peek(cpu, ret);
    if (at.Readable && isCall(at.Word))
      trace.add(frame, callerFrame, ret, at, " (cwp " + std::to_string(w) + ")");
    else if (at.Readable)
      more = false;
    if (saved || u == start)
      more = false;
    w = u;
    frame = callerFrame;
  }

  // The frames saved in memory.
  for (bool more = true; more && !trace.full();) {
    Peeked next = peek(cpu, frame + 56);
    uint32_t nextFrame = next.Readable ? next.Word : frame;
    if (!next.Readable)
      more = false;
    Peeked ret = peek(cpu, frame + 60);
    if (!ret.Readable) {
      more = false;
    } else {
      Peeked at = peek(cpu, ret.Word);
      if (at.Readable && isCall(at.Word))
        trace.add(frame, nextFrame, ret.Word, at);
      else if (at.Readable)
        more = false;
    }
    if (nextFrame <= frame)
      more = false;
    frame = nextFrame;
  }

  std::string text = trace.render();
  if (text.empty() || text.back() != '\n')
    text += "\n";
  if (trace.full())
    text += "Stack trace stopped after " + std::to_string(MaxStackFrames) +
            " frames\n";
  outs() << text;
  return 0;
}

} // namespace sparc
} // namespace vorn
