//===- Regalloc.cpp - Colours as host registers and stack slots -----------===//
//
// Operands come from tables by width and colour; the only instructions
// emitted here are the moves of two-address lowering, of block arguments
// and of the unused spill area. The checks keep their source text, which
// names the broken rule in the report.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Regalloc.h"
#include "Target/Common/Runtime/Translator.h"

using namespace asmjit;

namespace emugen {

std::atomic<int32_t> Regalloc::maxColor{-1};

//===-- Virtual registers -------------------------------------------------===//

x86::Gp VirtualRegister::getReg(Runtime &) const {
  VORN_ASSERT(kind == VR_Register, "");
  return reg;
}

x86::Mem VirtualRegister::getMem(Runtime &) const {
  VORN_ASSERT(((kind == VR_Register) && isMemValid) || (kind == VR_Memory),
              "");
  return mem;
}

x86::Mem VirtualRegister::getStack(Runtime &) const {
  VORN_ASSERT(((kind == VR_Register) && isMemValid) || (kind == VR_Memory) ||
                  (kind == VR_Stack),
              "");
  return stack;
}

void VirtualRegister::reload(Runtime &runtime) {
  VORN_ASSERT(kind == VR_Register, "");
  VORN_ASSERT(isMemValid, "");
  runtime.assembler.mov(reg, mem);
}

void VirtualRegister::kill(Runtime &) {
  if (kind == VR_Register)
    reg = x86::Gp();
  kind = VR_None;
}

void VirtualRegister::release(Runtime &runtime) { kill(runtime); }

void VirtualRegister::spill(Runtime &runtime) {
  VORN_ASSERT(kind == VR_Register, "");
  if (!stack.hasBase())
    stack = runtime.regalloc.getNewStackLocation(size);
  runtime.assembler.mov(stack, reg);
  runtime.regalloc.dealloc(reg);
  kind = VR_Stack;
  reg = x86::Gp();
}

//===-- Construction ------------------------------------------------------===//

Regalloc::Regalloc(Runtime &runtime) : runtime(runtime) {
  for (unsigned n = 0; n < kHostGprCount; ++n) {
    regTable[RS_8][n] = x86::gpb(n);
    regTable[RS_16][n] = x86::gpw(n);
    regTable[RS_32][n] = x86::gpd(n);
    regTable[RS_64][n] = x86::gpq(n);
  }
  cpuReg = x86::rdi;
  atcReg = x86::rsi;
  pcBaseReg = x86::rdx;
  windowOutsReg = x86::r15;
  windowInsReg = x86::r14;
  for (unsigned n = 0; n < 32; ++n)
    targetGprs[n] = targetFprs[n] = -1;
  for (unsigned n = 0; n < kHostGprCount; ++n) {
    pregs[n].id = n;
    for (unsigned size = RS_8; size <= RS_64; ++size)
      pregs[n].registers[size] = regTable[size][n];
  }
  VORN_ASSERT(pregs[x86::rax.id()].registers[0] == x86::al, "");
  VORN_ASSERT(pregs[x86::rax.id()].registers[1] == x86::ax, "");
  VORN_ASSERT(pregs[x86::rax.id()].registers[2] == x86::eax, "");
  VORN_ASSERT(pregs[x86::rax.id()].registers[3] == x86::rax, "");
}

x86::Assembler &Regalloc::as() { return runtime.assembler; }

x86::Mem Regalloc::colorSlot(unsigned color, RegSize size) {
  return x86::ptr(x86::rbp, -8 * (int32_t(color) + 1), regSizeBytes(size));
}

VirtualRegister &Regalloc::entry(Value vreg) {
  VORN_ASSERT(vreg.data < vregs.size(), "");
  return vregs[vreg.data];
}

//===-- What the emitters use ---------------------------------------------===//

Value Regalloc::allocVirtualRegister(RegSize size, unsigned color) {
  // Made in place: the table keeps its room from one instruction to the
  // next.
  uint32_t id = uint32_t(vregs.size());
  VirtualRegister &vr = vregs.emplace_back();
  vr.id = id;
  vr.size = size;
  vr.bytes = regSizeBytes(size);
  if (color < 16)
    vr.reg = pregs[color].registers[size];
  else
    vr.mem = colorSlot(color, size);
  return Value{VK_Vreg, size, id};
}

x86::Gp Regalloc::ensureReg(Value vreg, unsigned color) {
  checkColor(int(color));
  VORN_ASSERT(vreg.isValid(), "");
  return alloc(vreg, color);
}

x86::Gp Regalloc::alloc(Value vreg, unsigned color) {
  checkColor(int(color));
  VORN_ASSERT(vreg.isValid(), "");
  x86::Gp preg = mapColor(vreg.size, color);
  allocated |= uint16_t(1u << preg.id());
  return preg;
}

x86::Gp Regalloc::ensureCopyReg(Value vreg, unsigned dstColor,
                                unsigned srcColor) {
  checkColor(int(dstColor));
  checkColor(int(srcColor));
  VORN_ASSERT(vreg.isVreg(), "");
  x86::Gp dst = mapColor(vreg.size, dstColor);
  if (dstColor != srcColor) {
    if (srcColor < 16)
      as().mov(dst.r64(), mapColor(RS_64, srcColor));
    else
      as().mov(dst, colorSlot(srcColor, entry(vreg).size));
  }
  lock(dst);
  return dst;
}

x86::Gp Regalloc::ensureRegInCL(Value vreg, unsigned color) {
  checkColor(int(color));
  VORN_ASSERT(vreg.isValid(), "");
  x86::Gp preg = alloc(vreg, color);
  if (preg.id() != x86::Gp::kIdCx)
    as().mov(x86::cl, preg.r8());
  return x86::cl;
}

x86::Mem Regalloc::ensureStack(Value vreg, unsigned color) {
  VORN_ASSERT(vreg.isVreg(), "");
  return colorSlot(color, entry(vreg).size);
}

void Regalloc::lock(x86::Gp preg) {
  VORN_ASSERT(preg.id() < 16, "");
  locked |= uint16_t(1u << preg.id());
}

void Regalloc::unlock(x86::Gp preg) {
  VORN_ASSERT(preg.id() < 16, "");
  locked &= uint16_t(~(1u << preg.id()));
}

void Regalloc::bind(Value vreg, x86::Gp) { VORN_ASSERT(vreg.isValid(), ""); }

void Regalloc::bindBlockArg(Value dst, Value src, unsigned dstColor,
                            unsigned srcColor) {
  if (dstColor == srcColor)
    return;
  as().mov(mapColor(dst.size, dstColor), mapColor(src.size, srcColor));
}

void Regalloc::bindBlockArgConst(Value dst, Value, unsigned dstColor,
                                 unsigned srcColor, Imm imm) {
  if (dstColor == srcColor)
    return;
  as().mov(mapColor(dst.size, dstColor), imm);
}

//===-- The rest ----------------------------------------------------------===//

x86::Gp Regalloc::alloc(RegSize size, unsigned color) {
  checkColor(int(color));
  x86::Gp preg = mapColor(size, color);
  allocated |= uint16_t(1u << preg.id());
  return preg;
}

Value Regalloc::allocBlockRegister(RegSize size, unsigned, unsigned color) {
  checkColor(int(color));
  VirtualRegister vr;
  vr.id = uint32_t(vregs.size());
  vr.size = size;
  vr.bytes = regSizeBytes(size);
  vr.reg = mapColor(size, color);
  vr.kind = VR_Register;
  vregs.push_back(vr);
  lock(vr.reg);
  return Value{VK_Vreg, size, vr.id};
}

void Regalloc::killBlockRegister(Value vreg) {
  if (!vreg.isVreg())
    return;
  VirtualRegister &vr = entry(vreg);
  unlock(vr.reg);
  if (vr.kind == VR_Register)
    vr.reg = x86::Gp();
  vr.kind = VR_None;
}

x86::Mem Regalloc::ensureCopyStack(Value vreg, unsigned dstColor,
                                   unsigned srcColor) {
  checkColor(int(dstColor));
  checkColor(int(srcColor));
  VORN_ASSERT(vreg.isVreg(), "");
  RegSize size = entry(vreg).size;
  x86::Mem dst = colorSlot(dstColor, size);
  if (srcColor >= 16) {
    x86::Gp scratch = mapColor(size, x86::Gp::kIdAx);
    as().mov(scratch, colorSlot(srcColor, size));
    as().mov(dst, scratch);
  } else {
    as().mov(dst, mapColor(size, srcColor));
  }
  return dst;
}

x86::Mem Regalloc::ensureMem(Value vreg) {
  VORN_ASSERT(vreg.isVreg(), "");
  VirtualRegister &vr = entry(vreg);
  VORN_ASSERT(vr.isMemValid, "");
  return vr.getMem(runtime);
}

void Regalloc::makeMem(Value vreg, x86::Mem mem) {
  VORN_ASSERT(vreg.isVreg(), "");
  VirtualRegister &vr = entry(vreg);
  vr.kind = VR_Memory;
  vr.isMemValid = true;
  vr.mem = mem;
}

void Regalloc::makeMem(Value vreg, x86::Gp base, int disp) {
  VORN_ASSERT(vreg.isVreg(), "");
  VirtualRegister &vr = entry(vreg);
  makeMem(vreg, x86::ptr(base, disp, regSizeBytes(vr.size)));
}

void Regalloc::makeMem(Value vreg, x86::Gp base, x86::Gp index, RegSize size,
                       int disp) {
  VORN_ASSERT(vreg.isVreg(), "");
  unsigned bytes = regSizeBytes(size);
  VirtualRegister &vr = entry(vreg);
  vr.size = size;
  vr.bytes = bytes;
  makeMem(vreg, x86::ptr(base, index, size, disp, bytes));
}

void Regalloc::bind(Value vreg, x86::Mem mem) { entry(vreg).mem = mem; }

void Regalloc::kill(Value &value) {
  switch (value.kind) {
  case VK_Constant:
    break;
  case VK_Vreg: {
    VirtualRegister &vr = entry(value);
    if (vr.kind != VR_Memory && vr.kind != VR_Stack)
      vr.kill(runtime);
    break;
  }
  default:
    VORN_ASSERT(value.isVreg(), "");
  }
  value = Value();
}

void Regalloc::spill(Value value) {
  VORN_ASSERT(value.isVreg(), "");
  VirtualRegister &vr = entry(value);
  if (vr.kind != VR_Stack)
    vr.spill(runtime);
}

void Regalloc::release(x86::Gp preg) {
  VORN_ASSERT(preg.id() < 16, "");
  uint16_t keep = uint16_t(~(1u << preg.id()));
  allocated &= keep;
  locked &= keep;
}

void Regalloc::free(x86::Gp preg) {
  VORN_ASSERT(preg.id() < 16, "");
  VORN_ASSERT((permanent & (1u << preg.id())) == 0, "");
  uint16_t keep = uint16_t(~(1u << preg.id()));
  locked &= keep;
  allocated &= keep;
}

void Regalloc::dealloc(x86::Gp preg) {
  VORN_ASSERT(preg.id() < 16, "");
  VORN_ASSERT((permanent & (1u << preg.id())) == 0, "");
  allocated &= uint16_t(~(1u << preg.id()));
}

unsigned Regalloc::allocFrom(uint16_t set) {
  unsigned regId = 0;
  uint16_t candidates = set & ~permanent & ~allocated;
  while (regId < kHostGprCount && !(candidates & (1u << regId)))
    ++regId;
  VORN_ASSERT(regId < kHostGprCount, "");
  allocated |= uint16_t(1u << regId);
  return regId;
}

x86::Gp Regalloc::allocCalleeSave() {
  return regTable[RS_64][allocFrom(calleeSaved)];
}

unsigned Regalloc::allocCallerSave() { return allocFrom(callerSaved); }

x86::Mem Regalloc::getNewStackLocation(RegSize size) {
  uint32_t bytes = regSizeBytes(size);
  stackTop = ((stackTop + bytes - 1) & ~(bytes - 1)) + bytes;
  VORN_ASSERT(stackTop <= kSpillAreaBytes, "");
  return x86::ptr(x86::rbp, -int32_t(stackTop), bytes);
}

//===-- The target-register cache -----------------------------------------===//

bool Regalloc::targetGprIsValid(unsigned n) const {
  VORN_ASSERT(n < 32, "");
  return targetGprs[n] >= 0;
}

bool Regalloc::targetFprIsValid(unsigned n) const {
  VORN_ASSERT(n < 32, "");
  return targetFprs[n] >= 0;
}

bool Regalloc::targetGprIsDirty(unsigned n) const {
  VORN_ASSERT(n < 32, "");
  return (targetGprDirty >> n) & 1;
}

bool Regalloc::targetFprIsDirty(unsigned n) const {
  VORN_ASSERT(n < 32, "");
  return (targetFprDirty >> n) & 1;
}

void Regalloc::allocTargetGpr(unsigned n, x86::Gpq host) {
  VORN_ASSERT(n < 32, "");
  targetGprs[n] = int32_t(host.id());
}

void Regalloc::allocTargetFpr(unsigned n, x86::Gpq host) {
  VORN_ASSERT(n < 32, "");
  targetFprs[n] = int32_t(host.id());
}

void Regalloc::killTargetGpr(unsigned n) {
  VORN_ASSERT(n < 32, "");
  targetGprs[n] = -1;
  targetGprDirty &= ~(1u << n);
}

void Regalloc::killTargetFpr(unsigned n) {
  VORN_ASSERT(n < 32, "");
  targetFprs[n] = -1;
  targetFprDirty &= ~(1u << n);
}

} // namespace emugen
