//===- RegisterAccessTest.cpp - Guest registers read and written by host code -===//
//
// Each case emits one access, runs it on a record whose registers all hold
// distinct values and compares with the interpreter's register access.
//
//===----------------------------------------------------------------------===//

#include "HostCodeHarness.h"

#include "Target/Common/Runtime/Regalloc.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "Target/Sparc/SparcTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace asmjit;
using namespace vorn;
using namespace vorn::sparctest;
using vorn::bttest::HostCodeHarness;

namespace {

// Planted where an access must not pick it up or must overwrite it: behind %g0, and in a stack
// slot before a load into it.
constexpr uint32_t Garbage = 0xdeadbeef;

// Holds one processor record and a harness that runs emitted code on it. A test sets the window,
// calls begin(), emits accesses through the harness's target, and run() executes them; the result
// is compared with the interpreter's accessors or with a snapshot of the whole register storage.
class RegisterAccessTest : public ::testing::Test {
protected:
  RegisterAccessTest() {
    emu__sparcSetPsr(cpu(), PsrS | PsrEt | 3);
    fill();
  }

  cpu_t *cpu() { return Cpu.get(); }
  HostCodeHarness &h() { return H; }
  // A 64-bit slot in the area below rbp that begin() reserves, so it is usable only in code
  // emitted between begin() and run(). Single-register tests read or fill just its low four bytes.
  x86::Mem slot() { return emugen::Regalloc::colorSlot(16, emugen::RS_64); }

  /// Every register storage word distinct; %g0 stays 0.
  void fill() {
    // The three storages get ranges that do not meet, so a value also tells where it came from:
    // %g3 is 0x03001111, gprs[2] is 0x80020002 and fprs[2] is 0x41020202.
    for (unsigned n = 1; n < 8; ++n)
      cpu()->g[n] = 0x01000000u * n + 0x1111u;
    for (unsigned i = 0; i < sizeof cpu()->gprs / 4; ++i)
      cpu()->gprs[i] = 0x80000000u + 0x10001u * i;
    for (unsigned n = 0; n < 32; ++n)
      cpu()->fprs[n] = 0x3f000000u + 0x01010101u * n;
  }

  // Replaces only the window field and keeps the other psr bits. Tests call it before begin(),
  // since the emitted entry loads the addresses of the window that is current when it runs.
  void setCwp(unsigned cwp) {
    emu__sparcSetPsr(cpu(), (cpu()->psr & ~PsrCwpMask) | cwp);
  }

  /// The words of every register storage, to see what an access changed.
  std::vector<uint32_t> snapshot() {
    // The order, eight globals, then gprs, then fprs, is what expectAfter() relies on when it
    // copies the words back.
    std::vector<uint32_t> words(cpu()->g, cpu()->g + 8);
    words.insert(words.end(), cpu()->gprs,
                 cpu()->gprs + sizeof cpu()->gprs / 4);
    words.insert(words.end(), cpu()->fprs, cpu()->fprs + 32);
    return words;
  }

  /// The snapshot as the interpreter's access would leave it.
  std::vector<uint32_t> expectAfter(const std::function<void()> &change) {
    // The interpreter makes the change on the real record, the result is kept, and the registers
    // are put back so that the emitted code starts from the same state. Comparing all the words
    // afterwards also catches a write to a wrong register. Only register storage is restored, so a
    // change must not touch anything else.
    std::vector<uint32_t> before = snapshot();
    change();
    std::vector<uint32_t> after = snapshot();
    std::memcpy(cpu()->g, before.data(), sizeof cpu()->g);
    // Word offsets into the snapshot: gprs starts after the 8 globals, and fprs after those and
    // the whole of gprs.
    std::memcpy(cpu()->gprs, before.data() + 8, sizeof cpu()->gprs);
    std::memcpy(cpu()->fprs, before.data() + 8 + sizeof cpu()->gprs / 4,
                sizeof cpu()->fprs);
    return after;
  }

  CpuPtr Cpu = newCpu();
  // Declared after Cpu because members are initialised in order and the harness takes the record's
  // pointer.
  HostCodeHarness H{Cpu.get()};
};

TEST_F(RegisterAccessTest, LoadsReadTheRegisterOfTheCurrentWindow) {
  cpu()->g[0] = Garbage; // %g0 reads 0 without a memory access
  for (unsigned cwp : {0u, 3u, 7u}) {
    setCwp(cwp);
    for (unsigned n = 0; n < 32; ++n) {
      SCOPED_TRACE(testing::Message() << "cwp " << cwp << " r" << n);
      // The zero is written out for %g0 because its storage word holds Garbage in this test.
      uint32_t expected = n == 0 ? 0 : __emu_getgpr(cpu(), n);
      h().begin();
      // run() returns all 64 bits, so a load that left the upper half of r9 alone would show
      // 0x55555555 above the expected word.
      h().as().mov(x86::r9, Imm(0x5555555555555555ull));
      h().runtime.target.emitGprLoad(x86::r9d, n);
      EXPECT_EQ(h().run(x86::r9), expected);
    }
  }
}

TEST_F(RegisterAccessTest, LoadIntoAStackSlot) {
  setCwp(5);
  // One register of each kind: %g0, a global, an out and an in. For %g0 the access has to write a
  // zero, or the Garbage put in the slot beforehand would be read back.
  for (unsigned n : {0u, 4u, 8u, 31u}) {
    SCOPED_TRACE(n);
    h().begin();
    h().as().mov(slot(), Imm(int32_t(Garbage)));
    h().runtime.target.emitGprLoad(slot(), n);
    h().as().mov(x86::r9d, slot().cloneResized(4));
    EXPECT_EQ(h().run(x86::r9), __emu_getgpr(cpu(), n));
  }
}

TEST_F(RegisterAccessTest, StoresWriteOnlyTheRegisterOfTheCurrentWindow) {
  enum Source { Register, Slot, Immediate };
  // In window 7 the ins are window 0's outs, apart from its outs and locals.
  for (unsigned cwp : {1u, 6u, 7u}) {
    setCwp(cwp);
    for (Source source : {Register, Slot, Immediate})
      for (unsigned n = 0; n < 32; ++n) {
        SCOPED_TRACE(testing::Message()
                     << "cwp " << cwp << " source " << source << " r" << n);
        // Differs for each register and source, so a value left by an earlier pass cannot match:
        // r31 from the slot gives 0xa5001f01.
        uint32_t value = 0xa5000000u | n << 8 | source;
        std::vector<uint32_t> expected =
            expectAfter([&] { __emu_setgpr(cpu(), n, value); });
        h().begin();
        emugen::BTTargetInfo &t = h().runtime.target;
        if (source == Register) {
          // rbx may be overwritten freely, as the harness saves it on entry and restores it at the
          // exit; the same goes for r12 to r15.
          h().as().mov(x86::ebx, Imm(value));
          t.emitGprStore(n, x86::ebx);
        } else if (source == Slot) {
          // Only the low word of the slot is set, although the store is handed the 64-bit operand,
          // so it must take its value from those four bytes.
          h().as().mov(slot().cloneResized(4), Imm(value));
          t.emitGprStore(n, slot());
        } else {
          t.emitGprStore(n, Imm(value));
        }
        // rdx, the page base, is left as it was.
        EXPECT_EQ(h().run(x86::rdx), cpu()->pc & 0xfffff000u);
        EXPECT_EQ(snapshot(), expected);
      }
  }
}

// With the values of fill(), the pair at r2 reads as 0x0200111103001111: %g2 above, %g3 below.
// Each pair is loaded once into a register and once into a slot, and both must agree with the
// interpreter.
TEST_F(RegisterAccessTest, PairLoadsPutTheEvenRegisterInTheUpperHalf) {
  for (unsigned cwp : {2u, 7u})
  for (unsigned n = 0; n < 32; n += 2) {
    setCwp(cwp);
    SCOPED_TRACE(testing::Message() << "cwp " << cwp << " r" << n);
    // %g0/%g1 yields %g1 zero-extended.
    uint64_t expected = __emu_getgpr64(cpu(), n);
    h().begin();
    h().runtime.target.emitGprLoad64(x86::r12, n);
    EXPECT_EQ(h().run(x86::r12), expected);

    h().begin();
    h().runtime.target.emitGprLoad64(slot(), n);
    h().as().mov(x86::r12, slot());
    EXPECT_EQ(h().run(x86::r12), expected);
  }
}

TEST_F(RegisterAccessTest, PairStoresSplitTheValueAndKeepTheSource) {
  const uint64_t value = 0x0123456789abcdefull;
  for (unsigned cwp : {4u, 7u})
  for (unsigned n = 0; n < 32; n += 2) {
    setCwp(cwp);
    SCOPED_TRACE(testing::Message() << "cwp " << cwp << " r" << n);
    std::vector<uint32_t> expected =
        expectAfter([&] { __emu_setgpr64(cpu(), n, value); });
    h().begin();
    h().as().mov(x86::r13, Imm(value));
    h().runtime.target.emitGprStore64(n, x86::r13);
    // Returning r13 itself shows that splitting the value, 0x01234567 for the even register and
    // 0x89abcdef for the odd one, did not shift or swap the source in place.
    EXPECT_EQ(h().run(x86::r13), value);
    EXPECT_EQ(snapshot(), expected);
    // For the pair at %g0 only the lower half is kept, in %g1; the upper half must not reach the
    // storage word of %g0.
    EXPECT_EQ(cpu()->g[0], 0u);
  }
}

TEST_F(RegisterAccessTest, AnOddPairNumberStandsForItsEvenRegister) {
  setCwp(0);
  std::vector<uint32_t> expected =
      expectAfter([&] { __emu_setgpr64(cpu(), 8, 0x1111222233334444ull); });
  h().begin();
  h().as().mov(x86::r13, Imm(0x1111222233334444ull));
  // 9 stands for the pair 8 and 9, and 23 for 22 and 23. The two pairs do not overlap, so the
  // store cannot alter what the load is expected to read.
  h().runtime.target.emitGprStore64(9, x86::r13);
  h().runtime.target.emitGprLoad64(x86::r14, 23);
  EXPECT_EQ(h().run(x86::r14), __emu_getgpr64(cpu(), 22));
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(RegisterAccessTest, PairStoreThenLoadGivesTheValueBack) {
  setCwp(7);
  // For pair 0 the load gives a zero upper half, so storing it back must leave both %g0 and %g1
  // unchanged.
  for (unsigned n : {0u, 2u, 8u, 16u, 24u, 30u}) {
    SCOPED_TRACE(n);
    std::vector<uint32_t> before = snapshot();
    h().begin();
    h().runtime.target.emitGprLoad64(x86::r8, n);
    h().runtime.target.emitGprStore64(n, x86::r8);
    h().run();
    EXPECT_EQ(snapshot(), before);
  }
}

// A window change by a call out of the block is seen by the next access.
void enterNextWindow(cpu_t *cpu) { emu__sparcDecCwp(cpu); }

TEST_F(RegisterAccessTest, AWindowChangeInsideTheBlockIsSeenByTheNextAccess) {
  setCwp(2);
  // A local register belongs to one window alone and fill() makes every word distinct, so %l0 must
  // read differently once the window has changed.
  uint32_t oldL0 = __emu_getgpr(cpu(), 16);
  h().begin();
  emugen::Runtime &rt = h().runtime;
  // The old %l0 goes to %g1 before the call: r9 is not among the
  // registers the call saves.
  rt.target.emitGprLoad(x86::r9d, 16);
  rt.target.emitGprStore(1, x86::r9d);
  // Spill and restore take the same mask and enclose the call.
  rt.spillBeforeCall(0xff);
  rt.emitCall(h().state, reinterpret_cast<void *>(&enterNextWindow));
  rt.restoreAfterCall(0xff);
  // Right only if the window's addresses were loaded again after the call, which begin() asks for;
  // with the old ones this would read %l0 of window 2.
  rt.target.emitGprLoad(x86::r10d, 16);
  uint64_t newL0 = h().run(x86::r10);
  // The decrement takes window 2 to window 1, and the interpreter's read below then refers to
  // window 1 as well.
  EXPECT_EQ(cpu()->psr & PsrCwpMask, 1u);
  EXPECT_EQ(newL0, __emu_getgpr(cpu(), 16));
  EXPECT_NE(newL0, oldL0);
  EXPECT_EQ(cpu()->g[1], oldL0);
}

TEST_F(RegisterAccessTest, FloatingPointRegistersAreNotWindowed) {
  setCwp(3);
  // Refers to the harness's own member, so it stays valid across the begin() calls in the loops.
  emugen::BTTargetInfo &t = h().runtime.target;
  for (unsigned n = 0; n < 32; ++n) {
    SCOPED_TRACE(n);
    h().begin();
    t.emitFprLoad(x86::r11d, n);
    EXPECT_EQ(h().run(x86::r11), cpu()->fprs[n]);

    h().begin();
    t.emitFprLoad(slot(), n);
    h().as().mov(x86::r11d, slot().cloneResized(4));
    EXPECT_EQ(h().run(x86::r11), cpu()->fprs[n]);

    for (unsigned source = 0; source < 3; ++source) {
      // The source fits in the low four bits below the register number: f31 from an immediate
      // gives 0x7f0001f2.
      uint32_t value = 0x7f000000u | n << 4 | source;
      std::vector<uint32_t> expected =
          expectAfter([&] { __emu_setfpr(cpu(), n, value); });
      h().begin();
      if (source == 0) {
        h().as().mov(x86::r15d, Imm(value));
        t.emitFprStore(n, x86::r15d);
      } else if (source == 1) {
        h().as().mov(slot().cloneResized(4), Imm(value));
        t.emitFprStore(n, slot());
      } else {
        t.emitFprStore(n, Imm(value));
      }
      h().run();
      EXPECT_EQ(snapshot(), expected);
    }
  }
}

TEST_F(RegisterAccessTest, FloatingPointPairsHoldADoubleHighWordFirst) {
  const uint64_t one = 0x3ff0000000000000ull; // 1.0
  emugen::BTTargetInfo &t = h().runtime.target;
  for (unsigned source = 0; source < 3; ++source) {
    SCOPED_TRACE(source);
    // Restores the fill so that 1.0 left by the previous source cannot pass for this one's result,
    // and so that the neighbours have known values.
    fill();
    h().begin();
    if (source == 0) {
      h().as().mov(x86::rbx, Imm(one));
      t.emitFprStore64(2, x86::rbx);
    } else if (source == 1) {
      // x86 has no store of a full 64-bit immediate to memory, so the value goes through rax.
      h().as().mov(x86::rax, Imm(one));
      h().as().mov(slot(), x86::rax);
      t.emitFprStore64(2, slot());
    } else {
      t.emitFprStore64(2, Imm(one));
    }
    t.emitFprLoad64(x86::r8, 2);
    EXPECT_EQ(h().run(x86::r8), one);
    EXPECT_EQ(cpu()->fprs[2], 0x3ff00000u);
    EXPECT_EQ(cpu()->fprs[3], 0u);
    // The registers on either side of the pair, f1 and f4, must still hold their fill values.
    EXPECT_EQ(cpu()->fprs[1], 0x3f000000u + 0x01010101u);
    EXPECT_EQ(cpu()->fprs[4], 0x3f000000u + 0x04040404u);
  }
  h().begin();
  t.emitFprLoad64(slot(), 30);
  h().as().mov(x86::r8, slot());
  EXPECT_EQ(h().run(x86::r8), __emu_getfpr64(cpu(), 30));
}

// Flags set by a host add survive every access, so an emitter may put one
// between an operation and the capture of its flags.
TEST_F(RegisterAccessTest, NoAccessChangesTheHostFlags) {
  emugen::BTTargetInfo &t = h().runtime.target;
  x86::Mem m = slot();
  // Each entry emits its access only when called, after begin() and the add. Zeroing a register
  // with xor, for instance, would fail here, since xor clears carry and overflow. The values moved
  // do not matter, only the flags.
  const std::function<void()> accesses[] = {
      [&] { t.emitGprLoad(x86::ebx, 0); },
      [&] { t.emitGprLoad(x86::ebx, 5); },
      [&] { t.emitGprLoad(x86::ebx, 20); },
      [&] { t.emitGprLoad(m, 0); },
      [&] { t.emitGprLoad(m, 20); },
      [&] { t.emitGprStore(3, x86::ebx); },
      [&] { t.emitGprStore(12, x86::ebx); },
      [&] { t.emitGprStore(12, m); },
      [&] { t.emitGprStore(3, m); },
      [&] { t.emitGprStore(28, Imm(7)); },
      [&] { t.emitGprLoad64(x86::rbx, 0); },
      [&] { t.emitGprLoad64(x86::rbx, 10); },
      [&] { t.emitGprLoad64(m, 10); },
      [&] { t.emitGprStore64(0, x86::rbx); },
      [&] { t.emitGprStore64(4, x86::rbx); },
      [&] { t.emitGprStore64(14, x86::rbx); },
      [&] { t.emitFprLoad(x86::ebx, 9); },
      [&] { t.emitFprStore(9, m); },
      [&] { t.emitFprLoad64(x86::rbx, 8); },
      [&] { t.emitFprStore64(8, x86::rbx); },
      [&] { t.emitFprStore64(8, m); },
      [&] { t.emitFprStore64(8, Imm(-1)); },
  };
  // The add also sets parity and auxiliary carry; the mask leaves them out of the comparison.
  const uint64_t icc = HostFlagC | HostFlagZ | HostFlagV | HostFlagN;
  for (size_t i = 0; i < sizeof accesses / sizeof accesses[0]; ++i) {
    SCOPED_TRACE(i);
    // 0x80000000 doubled wraps to 0 and sets carry, zero and overflow; 0x40000000 doubled gives
    // 0x80000000 and sets sign and overflow. Between them carry, zero and sign are each seen both
    // set and clear.
    for (uint32_t operand : {0x80000000u, 0x40000000u}) {
      h().begin();
      h().as().mov(x86::rax, Imm(0));
      h().as().mov(m, x86::rax);
      h().as().mov(x86::ecx, Imm(operand));
      h().as().add(x86::ecx, x86::ecx); // C Z V, or N V
      accesses[i]();
      // The flags are captured before the exit emitted by run(), whose stack adjustment would
      // change them. The pop balances the push, so rsp is where the exit expects it.
      h().as().pushfq();
      h().as().pop(x86::rcx);
      uint64_t expected = operand == 0x80000000u
                              ? (HostFlagC | HostFlagZ | HostFlagV)
                              : (HostFlagN | HostFlagV);
      EXPECT_EQ(h().run(x86::rcx) & icc, expected);
    }
  }
}

} // namespace
