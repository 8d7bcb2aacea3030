//===- TargetHelpersFloatingPoint.cpp - Floating point in host code -------===//
//
// The arithmetic runs on SSE with MXCSR loaded from HostFSRInit (every host
// exception masked, round to nearest) and its flags stored to HostFSRSpill
// right after; a result the host may get wrong (a NaN, and for double
// multiply, divide and square root a result of the smallest normal
// magnitude) is recomputed by the processor model's routine from the
// untouched operands. fsmuld, the compares and the conversions always call
// the routine. The FSR update maps HostFSRSpill's six host flags to cexc
// and aexc through HostFSRMap; it never traps.
//
// xmm0, xmm1 and rax are scratch. A call saves the registers of liveMask
// and the pinned ones; its operands go to esi/rsi and edx/rdx.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcFpu.h"

#include "vorn/Assert.h"

#include <cstddef>
#include <cstdio>

using namespace asmjit;

namespace emugen {

namespace {

enum class Size { Single, Double };

Size sizeOf(x86::Gp r) {
  if (r.size() == 4)
    return Size::Single;
  VORN_ASSERT(r.size() == 8, "0 && \"bad size\"");
  return Size::Double;
}

/// The 32-bit or 64-bit form of \p r.
x86::Gp fprForm(Runtime &runtime, x86::Gp r, bool wide) {
  return runtime.regalloc.pregs[r.id()].registers[wide ? RS_64 : RS_32];
}

/// The call of \p routine with a (and b) as its operands, and its result,
/// when there is \p dst, moved to dst's 32-bit or 64-bit form.
void emitFprCallOut(Runtime &runtime, void *routine, x86::Gp dst, x86::Gp a,
                    x86::Gp b, bool wideResult, uint64_t liveMask) {
  x86::Assembler &as = runtime.assembler;
  runtime.spillBeforeCall(liveMask);
  if (a.id() != x86::Gp::kIdSi)
    as.mov(a.size() == 8 ? x86::Gp(x86::rsi) : x86::Gp(x86::esi), a);
  if (b.isValid() && b.id() != x86::Gp::kIdDx)
    as.mov(b.size() == 8 ? x86::Gp(x86::rdx) : x86::Gp(x86::edx), b);
  as.call(Imm(routine));
  runtime.restoreAfterCall(liveMask);
  if (dst.isValid() && dst.id() != x86::Gp::kIdAx)
    as.mov(fprForm(runtime, dst, wideResult),
           wideResult ? x86::Gp(x86::rax) : x86::Gp(x86::eax));
}

/// The native operation of dst's precision, with the routine of that
/// precision for the results the host may get wrong.
void emitFprNative(Runtime &runtime, InstId singleInst, InstId doubleInst,
                   void *singleRoutine, void *doubleRoutine, x86::Gp dst,
                   x86::Gp a, x86::Gp b, uint64_t liveMask) {
  x86::Assembler &as = runtime.assembler;
  bool wide = sizeOf(dst) == Size::Double;
  Label native = as.newLabel(), callOut = as.newLabel(), end = as.newLabel();
  as.movq(x86::xmm0, fprForm(runtime, a, true));
  if (b.isValid())
    as.movq(x86::xmm1, fprForm(runtime, b, true));
  as.ldmxcsr(cpuField(runtime, offsetof(cpu_t, HostFSRInit), 4));
  as.emit(wide ? doubleInst : singleInst, x86::xmm0,
          b.isValid() ? x86::xmm1 : x86::xmm0);
  as.stmxcsr(cpuField(runtime, offsetof(cpu_t, HostFSRSpill), 4));
  if (wide) {
    as.ucomisd(x86::xmm0, x86::xmm0);
    as.jp(callOut);
    as.ucomisd(x86::xmm0, cpuField(runtime, offsetof(cpu_t, HostPNmin64), 8));
    as.je(callOut);
    as.ucomisd(x86::xmm0, cpuField(runtime, offsetof(cpu_t, HostNNmin64), 8));
    as.jne(native);
  } else {
    as.ucomiss(x86::xmm0, x86::xmm0);
    as.jnp(native);
  }
  as.bind(callOut);
  emitFprCallOut(runtime, wide ? doubleRoutine : singleRoutine, dst, a, b, wide,
                 liveMask);
  as.jmp(end);
  as.bind(native);
  as.movq(fprForm(runtime, dst, true), x86::xmm0);
  as.bind(end);
}

} // namespace

void BTTargetInfo::emitFSync(uint64_t) {
  runtime.assembler.and_(cpuField(runtime, offsetof(cpu_t, fsr), 4),
                         Imm(int32_t(0xFFFFFFE0)));
}

void BTTargetInfo::emitFSyncE(uint64_t) {
  x86::Assembler &as = runtime.assembler;
  as.and_(cpuField(runtime, offsetof(cpu_t, fsr), 4), Imm(int32_t(0xFFFFFFE0)));
  as.mov(x86::eax, cpuField(runtime, offsetof(cpu_t, HostFSRSpill), 4));
  as.and_(x86::rax, Imm(0x3F));
  as.mov(x86::eax, x86::ptr(runtime.regalloc.cpuReg, x86::rax, 2,
                            int32_t(offsetof(cpu_t, HostFSRMap)), 4));
  as.or_(cpuField(runtime, offsetof(cpu_t, fsr), 4), x86::eax);
}

void BTTargetInfo::emitFprCmp(x86::Gp a, x86::Gp b, uint64_t liveMask) {
  VORN_ASSERT((a.size() == 4 || a.size() == 8) && b.size() == a.size(),
              "0 && \"invalid size\"");
  void *routine = a.size() == 8 ? (void *)&__emu_fcmpd : (void *)&__emu_fcmps;
  emitFprCallOut(runtime, routine, x86::Gp(), a, b, false, liveMask);
}

void BTTargetInfo::emitFprCmpE(x86::Gp a, x86::Gp b, uint64_t liveMask) {
  VORN_ASSERT((a.size() == 4 || a.size() == 8) && b.size() == a.size(),
              "0 && \"invalid size\"");
  void *routine = a.size() == 8 ? (void *)&__emu_fcmped : (void *)&__emu_fcmpes;
  emitFprCallOut(runtime, routine, x86::Gp(), a, b, false, liveMask);
}

void BTTargetInfo::emitFprAdd(x86::Gp dst, x86::Gp a, x86::Gp b,
                              uint64_t liveMask) {
  emitFprNative(runtime, x86::Inst::kIdAddss, x86::Inst::kIdAddsd,
                (void *)&__emu_fadds, (void *)&__emu_faddd, dst, a, b,
                liveMask);
}

void BTTargetInfo::emitFprSub(x86::Gp dst, x86::Gp a, x86::Gp b,
                              uint64_t liveMask) {
  emitFprNative(runtime, x86::Inst::kIdSubss, x86::Inst::kIdSubsd,
                (void *)&__emu_fsubs, (void *)&__emu_fsubd, dst, a, b,
                liveMask);
}

void BTTargetInfo::emitFprMul(x86::Gp dst, x86::Gp a, x86::Gp b,
                              uint64_t liveMask) {
  bool badSize = (dst.size() != 4 && dst.size() != 8) ||
                 (dst.size() == 8 && !((a.size() == 4 && b.size() == 4) ||
                                       (a.size() == 8 && b.size() == 8)));
  if (badSize) {
    std::fprintf(stderr, "bad size: %u %u %u\n", dst.size(), a.size(),
                 b.size());
    VORN_ASSERT(false, "0 && \"bad size\"");
  }
  if (dst.size() == 8 && a.size() == 4) {
    emitFprCallOut(runtime, (void *)&__emu_fsmuld, dst, a, b, true, liveMask);
    return;
  }
  emitFprNative(runtime, x86::Inst::kIdMulss, x86::Inst::kIdMulsd,
                (void *)&__emu_fmuls, (void *)&__emu_fmuld, dst, a, b,
                liveMask);
}

void BTTargetInfo::emitFprDiv(x86::Gp dst, x86::Gp a, x86::Gp b,
                              uint64_t liveMask) {
  emitFprNative(runtime, x86::Inst::kIdDivss, x86::Inst::kIdDivsd,
                (void *)&__emu_fdivs, (void *)&__emu_fdivd, dst, a, b,
                liveMask);
}

void BTTargetInfo::emitFprSqrt(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprNative(runtime, x86::Inst::kIdSqrtss, x86::Inst::kIdSqrtsd,
                (void *)&__emu_fsqrts, (void *)&__emu_fsqrtd, dst, src,
                x86::Gp(), liveMask);
}

void BTTargetInfo::emitFprSToI32(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprCallOut(runtime, (void *)&__emu_fstoi32, dst,
                 fprForm(runtime, src, false), x86::Gp(), false, liveMask);
}

void BTTargetInfo::emitFprSToD(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprCallOut(runtime, (void *)&__emu_fstofd, dst,
                 fprForm(runtime, src, false), x86::Gp(), true, liveMask);
}

void BTTargetInfo::emitFprDToI32(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprCallOut(runtime, (void *)&__emu_fdtoi32, dst,
                 fprForm(runtime, src, true), x86::Gp(), false, liveMask);
}

void BTTargetInfo::emitFprDToS(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprCallOut(runtime, (void *)&__emu_fdtofs, dst,
                 fprForm(runtime, src, true), x86::Gp(), false, liveMask);
}

void BTTargetInfo::emitFprI32ToS(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprCallOut(runtime, (void *)&__emu_i32tofs, dst,
                 fprForm(runtime, src, false), x86::Gp(), false, liveMask);
}

void BTTargetInfo::emitFprI32ToD(x86::Gp dst, x86::Gp src, uint64_t liveMask) {
  emitFprCallOut(runtime, (void *)&__emu_i32tofd, dst,
                 fprForm(runtime, src, false), x86::Gp(), true, liveMask);
}

} // namespace emugen
