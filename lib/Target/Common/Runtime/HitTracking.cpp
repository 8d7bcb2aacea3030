//===- HitTracking.cpp - What rax and rcx hold along emitted code ---------===//

#include "Target/Common/Runtime/HitTracking.h"

#include <algorithm>

using namespace asmjit;

namespace emugen {

namespace {

bool isJump(InstId id) {
  return id >= x86::Inst::kIdJa && id <= x86::Inst::kIdJz;
}

/// The instructions that change no register but their first operand, and
/// that only where it is a register.
bool isPlain(InstId id) {
  switch (id) {
  case x86::Inst::kIdMov: case x86::Inst::kIdMovzx: case x86::Inst::kIdMovsx:
  case x86::Inst::kIdMovsxd: case x86::Inst::kIdMovbe: case x86::Inst::kIdLea:
  case x86::Inst::kIdAdd: case x86::Inst::kIdSub: case x86::Inst::kIdAnd:
  case x86::Inst::kIdOr: case x86::Inst::kIdXor: case x86::Inst::kIdCmp:
  case x86::Inst::kIdTest: case x86::Inst::kIdInc: case x86::Inst::kIdDec:
  case x86::Inst::kIdNeg: case x86::Inst::kIdNot: case x86::Inst::kIdShl:
  case x86::Inst::kIdShr: case x86::Inst::kIdSar: case x86::Inst::kIdRol:
  case x86::Inst::kIdRor: case x86::Inst::kIdRorx: case x86::Inst::kIdAdc:
  case x86::Inst::kIdSbb: case x86::Inst::kIdNop:
    return true;
  default:
    return false;
  }
}

bool writesFirst(InstId id) {
  return id != x86::Inst::kIdCmp && id != x86::Inst::kIdTest &&
         id != x86::Inst::kIdNop;
}

/// rax and rcx are registers 0 and 1.
bool isScratch(uint32_t id) { return id <= 1; }

/// Whether \p op names a label: as one, or as a memory operand's base.
bool namesLabel(const Operand_ &op) {
  return op.isLabel() || (op.isMem() && op.as<BaseMem>().hasBaseLabel());
}

} // namespace

HitState meetHits(const HitState &a, const HitState &b) {
  if (a.kind == HitState::Unreachable)
    return b;
  if (b.kind == HitState::Unreachable)
    return a;
  if (a.kind == HitState::Unknown || b.kind == HitState::Unknown)
    return HitState();
  if (a.kind == HitState::Poisoned)
    return b;
  if (b.kind == HitState::Poisoned)
    return a;
  return a.key == b.key ? a : HitState();
}

void HitTrackingAssembler::startTracking() {
  state = HitState();
  // The entries stay allocated; each is made anew as its label is first
  // named.
  labelsUsed = 0;
  dryLabels = 0;
  sectionEnds.clear();
  unsound = false;
}

HitTrackingAssembler::LabelState &
HitTrackingAssembler::labelState(uint32_t id) {
  // A label's id is its index in the code holder.
  if (id >= labelsUsed) {
    if (id >= labels.size())
      labels.resize(std::max(size_t(id) + 1, 2 * labels.size()));
    std::fill(labels.begin() + labelsUsed, labels.begin() + id + 1,
              LabelState());
    labelsUsed = id + 1;
  }
  return labels[id];
}

void HitTrackingAssembler::markEntry(const Label &label) {
  LabelState &l = labelState(label.id());
  l.entry = true;
  if (l.bound && l.taken.kind != HitState::Unknown)
    unsound = true;
}

void HitTrackingAssembler::jumpTo(uint32_t id) {
  LabelState &l = labelState(id);
  if (!l.bound)
    l.arriving = meetHits(l.arriving, state);
  else if (!(meetHits(l.taken, state) == l.taken))
    unsound = true;
}

void HitTrackingAssembler::followAddress(const Operand_ &op, bool jump,
                                         HitState &after) {
  if (op.isLabel()) {
    if (jump)
      jumpTo(op.id());
    else
      markEntry(op.as<Label>());
    return;
  }
  const BaseMem &m = op.as<BaseMem>();
  if (m.hasBaseLabel())
    markEntry(Label(m.baseId()));
  if ((m.hasBaseReg() && isScratch(m.baseId())) ||
      (m.hasIndexReg() && isScratch(m.indexId())))
    after = HitState();
}

Label HitTrackingAssembler::newLabel() {
  if (dry)
    return Label(uint32_t(code()->labelCount()) + dryLabels++);
  return x86::Assembler::newLabel();
}

Error HitTrackingAssembler::_emit(InstId instId, const Operand_ &o0,
                                  const Operand_ &o1, const Operand_ &o2,
                                  const Operand_ *opExt) {
  ++emitted;
  // From Unknown, an instruction that names no label and is no jmp leaves
  // Unknown: nothing to follow.
  bool follows = state.kind != HitState::Unknown ||
                 instId == x86::Inst::kIdJmp || namesLabel(o0) ||
                 namesLabel(o1) || namesLabel(o2);
  if (opExt)
    for (unsigned k = 0;
         !follows && k < Globals::kMaxOpCount - 3 && !opExt[k].isNone(); ++k)
      follows = namesLabel(opExt[k]);
  if (follows)
    follow(instId, o0, o1, o2, opExt);
  if (dry) {
    // What encoding would have consumed.
    resetInstOptions();
    resetExtraReg();
    resetInlineComment();
    return kErrorOk;
  }
  return x86::Assembler::_emit(instId, o0, o1, o2, opExt);
}

void HitTrackingAssembler::follow(InstId instId, const Operand_ &o0,
                                  const Operand_ &o1, const Operand_ &o2,
                                  const Operand_ *opExt) {
  // Prefixes and options (a lock, a rep) come with instructions that are
  // not plain.
  bool plain = isPlain(instId), jump = isJump(instId);
  HitState after = plain || jump ? state : HitState();
  // Operand k: registers here, as every instruction has them; labels and
  // memory operands out of line.
  auto followOperand = [&](const Operand_ &op, unsigned k) {
    if (op.isReg()) {
      const BaseReg &r = op.as<BaseReg>();
      if (r.isGp() ? isScratch(r.id()) ||
                         (k == 0 && writesFirst(instId) &&
                          after.kind == HitState::Hit &&
                          after.key.reads(r.id()))
                   : k == 0 && plain)
        after = HitState();
    } else if (op.isLabel() || op.isMem()) {
      followAddress(op, jump, after);
    }
  };
  followOperand(o0, 0);
  followOperand(o1, 1);
  followOperand(o2, 2);
  // Operands follow one another: the first that is none ends them.
  if (opExt)
    for (unsigned k = 0; k < Globals::kMaxOpCount - 3 && !opExt[k].isNone();
         ++k)
      followOperand(opExt[k], 3 + k);
  if (instId == x86::Inst::kIdJmp)
    after = {HitState::Unreachable, AccessKey()};
  state = after;
}

Error HitTrackingAssembler::bind(const Label &label) {
  ++emitted;
  LabelState &l = labelState(label.id());
  bool jumped = l.arriving.kind != HitState::Unreachable;
  if (l.entry || (!jumped && state.kind == HitState::Unreachable))
    state = HitState();
  else
    state = meetHits(state, l.arriving);
  l.bound = true;
  l.taken = state;
  return dry ? kErrorOk : x86::Assembler::bind(label);
}

Error HitTrackingAssembler::section(Section *next) {
  ++emitted;
  if (Section *current = currentSection()) {
    if (current->id() >= sectionEnds.size())
      sectionEnds.resize(size_t(current->id()) + 1);
    sectionEnds[current->id()] = {true, state};
  }
  state = next->id() < sectionEnds.size() && sectionEnds[next->id()].first
              ? sectionEnds[next->id()].second
              : HitState();
  return x86::Assembler::section(next);
}

Error HitTrackingAssembler::align(AlignMode alignMode, uint32_t alignment) {
  ++emitted;
  return x86::Assembler::align(alignMode, alignment);
}

Error HitTrackingAssembler::embed(const void *data, size_t dataSize) {
  ++emitted;
  state = HitState();
  return dry ? kErrorOk : x86::Assembler::embed(data, dataSize);
}

Error HitTrackingAssembler::embedLabel(const Label &label, size_t dataSize) {
  ++emitted;
  markEntry(label);
  state = HitState();
  return dry ? kErrorOk : x86::Assembler::embedLabel(label, dataSize);
}

Error HitTrackingAssembler::embedLabelDelta(const Label &label,
                                            const Label &base,
                                            size_t dataSize) {
  ++emitted;
  markEntry(label);
  markEntry(base);
  state = HitState();
  return dry ? kErrorOk
             : x86::Assembler::embedLabelDelta(label, base, dataSize);
}

} // namespace emugen
