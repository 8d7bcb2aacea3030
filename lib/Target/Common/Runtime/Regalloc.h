//===- Regalloc.h - Colours as host registers and stack slots --*- C++ -*-===//
//
// The emitters were generated with a storage place, a colour, fixed for
// every intermediate value: colours 0-15 are the host general-purpose
// registers (by asmjit number), colours 16-62 stack slots of the translated
// code's frame. Every colour c also has the slot at rbp - 8 * (c + 1); the
// entry stub reserves 512 bytes below rbp for them. The slot of colour 63,
// which no value takes, is the icc slot of a loop (BTTargetInfo::IccPlace),
// those of colours 47-62 its accesses' ATC entry hints
// (BTTargetInfo::AtcHintSlots) and that of colour 46 its Y
// (BTTargetInfo::yDeferred). The allocator turns
// colours into operands and emits the moves that the two-address x86 forms
// need; it makes no allocation decision of its own, so it never runs out
// of registers. The masks it keeps serve its checks and the call-save set.
//
// Roles of the host registers: rax is the target helpers' scratch and a
// call's result, rcx takes shift counts, rdx holds the page base of the
// running code (pcBaseReg), rsi the address-translation cache of the
// current mode (atcReg), rdi the processor record (cpuReg), rsp and rbp the
// stack and the slot base, r15 and r14 the addresses of the current
// window's %o0 and %i0 (windowOutsReg, windowInsReg), loaded by the entry
// into translated code and again after every call and window change. Emitters
// use only rbx, r8-r13 and colour 16.
//
// No virtual register outlives its SPARC instruction: every emitter
// empties the table as its last step. (A guest register's value may still
// be read from a host register afterwards: HeldRegisters.h.) Misuse is a bug of generated code and ends the process.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_REGALLOC_H
#define VORN_TARGET_COMMON_RUNTIME_REGALLOC_H

#include "vorn/Assert.h"
#include "vorn/Support/ErrorHandling.h"

#include <asmjit/x86.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace emugen {

class Runtime;

/// Width of a value; the width in bytes is 1 << size.
enum RegSize : uint32_t { RS_8 = 0, RS_16 = 1, RS_32 = 2, RS_64 = 3 };

/// \p size as an index of the four widths; a size above RS_64 is a bug.
inline unsigned regSizeIndex(RegSize size) {
  if (size > RS_64)
    VORN_UNREACHABLE("bad register size");
  return size;
}

/// The byte count of \p size.
inline unsigned regSizeBytes(RegSize size) { return 1u << regSizeIndex(size); }

enum ValueKind : uint32_t { VK_None = 0, VK_Constant = 1, VK_Vreg = 2 };

/// A handle that emitters pass by value: a constant, or the index of a
/// virtual register in the allocator's table.
struct Value {
  ValueKind kind = VK_None;
  RegSize size = RS_32;
  uint64_t data = 0;

  bool isValid() const { return kind != VK_None; }
  bool isVreg() const { return kind == VK_Vreg; }
};

enum VirtualRegisterKind : uint32_t {
  VR_None = 0,
  VR_Register = 2,
  VR_Memory = 3,
  VR_Stack = 4
};

/// One entry of the per-instruction table. Entries made from a colour keep
/// VR_None: the emitters work from colours, not from the kind.
struct VirtualRegister {
  uint32_t id = 0;
  RegSize size = RS_32;
  uint32_t bytes = 4;
  asmjit::x86::Gp reg;   ///< the colour's register, or none (id 255)
  asmjit::x86::Mem mem;  ///< the colour's slot, or a place made by makeMem
  asmjit::x86::Mem stack; ///< the dynamic spill slot, once spilled
  VirtualRegisterKind kind = VR_None;
  bool isMemValid = false;

  asmjit::x86::Gp getReg(Runtime &runtime) const;
  asmjit::x86::Mem getMem(Runtime &runtime) const;
  asmjit::x86::Mem getStack(Runtime &runtime) const;
  /// Emits the load of reg from mem.
  void reload(Runtime &runtime);
  void kill(Runtime &runtime);
  void release(Runtime &runtime);
  /// Stores reg to the spill slot and gives the register back.
  void spill(Runtime &runtime);
};

/// One host register in its four widths, indexed by RegSize.
struct PhysReg {
  uint32_t id = 0;
  asmjit::x86::Gp registers[4];
};

class Regalloc {
public:
  static constexpr unsigned kHostGprCount = 16;
  /// rax, rdx, rsp, rbp, rsi, rdi: never freed or deallocated.
  static constexpr uint16_t permanent = 0xf5;
  /// The System V caller-saved registers rax, rcx, rdx, rsi, rdi, r8-r11.
  static constexpr uint16_t callerSaved = 0xfc7;
  /// rbx, rsp, rbp, r12-r15.
  static constexpr uint16_t calleeSaved = 0xf038;
  /// The dynamic spill area: the slots of the register colours (rbp - 8 to
  /// rbp - 128), which hold no value of the emitters, since a register
  /// colour's value lives in its register.
  static constexpr uint32_t kSpillAreaBytes = 16 * 8;

  /// The highest colour checked in this process; only grows.
  static std::atomic<int32_t> maxColor;

  explicit Regalloc(Runtime &runtime);
  Regalloc(const Regalloc &) = delete;
  Regalloc &operator=(const Regalloc &) = delete;

  /// Empties the table of virtual registers; masks, stackTop and the
  /// target-register cache keep their values.
  void reset() { resetVirtualRegisters(); }

  // What the emitters use.
  Value allocVirtualRegister(RegSize size, unsigned color);
  asmjit::x86::Gp ensureReg(Value vreg, unsigned color);
  asmjit::x86::Gp alloc(Value vreg, unsigned color);
  /// The destination colour's register, locked, holding a copy of the
  /// value in the source colour.
  asmjit::x86::Gp ensureCopyReg(Value vreg, unsigned dstColor,
                                unsigned srcColor);
  /// Copies a shift count into cl and returns cl.
  asmjit::x86::Gp ensureRegInCL(Value vreg, unsigned color);
  asmjit::x86::Mem ensureStack(Value vreg, unsigned color);
  void lock(asmjit::x86::Gp preg);
  void unlock(asmjit::x86::Gp preg);
  void unlock(asmjit::x86::Mem) {}
  void bind(Value vreg, asmjit::x86::Gp preg);
  /// Moves a value to a join point's colour.
  void bindBlockArg(Value dst, Value src, unsigned dstColor,
                    unsigned srcColor);
  void bindBlockArgConst(Value dst, Value src, unsigned dstColor,
                         unsigned srcColor, asmjit::Imm imm);
  asmjit::x86::Gp mapColor(RegSize size, unsigned color) const {
    VORN_ASSERT(color < 16, "");
    return pregs[color].registers[regSizeIndex(size)];
  }
  /// Raises maxColor to \p color (an atomic maximum: translators of
  /// several processors may run at once).
  static void checkColor(int color) {
    int32_t seen = maxColor.load(std::memory_order_relaxed);
    while (color > seen &&
           !maxColor.compare_exchange_weak(seen, color,
                                           std::memory_order_relaxed)) {
    }
    VORN_ASSERT(maxColor < 63, "");
  }
  void resetVirtualRegisters() { vregs.clear(); }

  // The rest of the allocator, unused by the emitters of this system.
  asmjit::x86::Gp alloc(RegSize size, unsigned color);
  Value allocBlockRegister(RegSize size, unsigned width, unsigned color);
  void killBlockRegister(Value vreg);
  asmjit::x86::Mem ensureCopyStack(Value vreg, unsigned dstColor,
                                   unsigned srcColor);
  asmjit::x86::Mem ensureMem(Value vreg);
  void makeMem(Value vreg, asmjit::x86::Mem mem);
  void makeMem(Value vreg, asmjit::x86::Gp base, int disp);
  void makeMem(Value vreg, asmjit::x86::Gp base, asmjit::x86::Gp index,
               RegSize size, int disp);
  void bind(Value vreg, asmjit::x86::Mem mem);
  void kill(Value &value);
  void spill(Value value);
  void release(asmjit::x86::Gp preg);
  void free(asmjit::x86::Gp preg);
  void dealloc(asmjit::x86::Gp preg);
  void restore() {}
  uint16_t getCallSaveSet() const { return allocated & callerSaved; }
  /// The lowest-numbered callee-saved register that is neither permanent
  /// nor handed out, marked allocated.
  asmjit::x86::Gp allocCalleeSave();
  /// The same among the caller-saved registers; returns its number.
  unsigned allocCallerSave();
  /// A new slot of the dynamic spill area.
  asmjit::x86::Mem getNewStackLocation(RegSize size);

  // The target-register cache: kept, never filled by this system.
  bool targetGprIsValid(unsigned n) const;
  bool targetFprIsValid(unsigned n) const;
  bool targetGprIsDirty(unsigned n) const;
  bool targetFprIsDirty(unsigned n) const;
  void allocTargetGpr(unsigned n, asmjit::x86::Gpq host);
  void allocTargetFpr(unsigned n, asmjit::x86::Gpq host);
  void killTargetGpr(unsigned n);
  void killTargetFpr(unsigned n);

  /// The slot of \p color with the width of \p size.
  static asmjit::x86::Mem colorSlot(unsigned color, RegSize size);
  /// The table entry of a virtual register value.
  VirtualRegister &entry(Value vreg);

  uint16_t locked = 0;
  uint16_t allocated = 0;
  uint32_t stackTop = 0;
  asmjit::x86::Gp regTable[4][kHostGprCount];
  asmjit::x86::Gp cpuReg, atcReg, pcBaseReg, windowOutsReg, windowInsReg;
  int32_t targetGprs[32];
  int32_t targetFprs[32];
  uint32_t targetGprDirty = 0;
  uint32_t targetFprDirty = 0;
  std::vector<VirtualRegister> vregs;
  PhysReg pregs[kHostGprCount];
  Runtime &runtime;

private:
  asmjit::x86::Assembler &as();
  unsigned allocFrom(uint16_t set);
};

} // namespace emugen

#endif
