//===- BlockDecoder.cpp - Pre-decoding a run of slots, with code patterns -===//
//
// The interpreter decodes from the first undecoded slot it dispatches up
// to the end of the block or page, in one go; every word also goes through
// the code-pattern matcher, which installs idle, skip and call
// pseudo-operations where a known sequence starts.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include "Target/Common/CodePatternMatcher.h"
#include "Target/PowerPC/Common/MemoryPath.h"

#include "vorn/Logging.h"

namespace {

/// A slot that still holds the handler decoded for it (no pair, no
/// operation installed over it) takes the one for its operands: a bc the
/// one of its BO shape, an rlwinm the one of its mask's, another form one
/// without the rA test, or one that
/// writes CR0 for the bc decoded after it (\p next, null when none was).
/// The slot before a bc has its handler when the bc takes its shape, which
/// ends the run.
void giveOperandShape(ext_ir_t *slot, decinst_t d, const decinst_t *next) {
  using namespace vorn::powerpc::interp;
  if (slot->inst.target != uint32_t(d.ir))
    return;
  uint32_t h = shapedBranchHandler(d);
  if (!h)
    h = shapedRotateHandler(d);
  if (!h)
    h = ctrMoveHandler(d);
  if (!h)
    h = registerBaseHandler(d);
  if (!h)
    h = cr0Handler(d, next);
  if (h)
    slot->inst.target = h;
}

/// Each slot of a run whose handler and the next slot's make a fused pair
/// takes the pair's handler, from the last pair to the first, so that the
/// second of each pair has its final handler when the first is given its;
/// an li or lis of \p words that is no pair's second (whose pair expects
/// its form's own handler) takes the one that writes the immediate alone.
void fusePairs(ext_ir_t *const *slots, const decinst_t *words,
               uint32_t count) {
  using namespace vorn::powerpc::interp;
  for (uint32_t i = count; i-- > 0;) {
    bool second = false; // slots[i] the second of a fused pair
    if (i > 0)
      if (uint32_t h = fusedPairHandler(slots[i - 1]->inst.target,
                                        slots[i]->inst.target)) {
        slots[i - 1]->inst.target = h;
        second = true;
      }
    if (!second && slots[i]->inst.target == uint32_t(words[i].ir))
      if (uint32_t h = loadImmediateHandler(words[i]))
        slots[i]->inst.target = h;
  }
}

} // namespace

decinst_t kvorn__decode_ppc32(cpu_t *cpu, vorn_ATC *atc, uint32_t pc) {
  uint32_t profile = (cpu->Super.StickyFlags >> 1) & 1;
  decinst_t result{0, nullptr};
  ext_ir_t *ir = emu__memoryFetchIr(cpu, atc, pc);
  vorn_AtcEntry *entry = emu__atcFetchProbe(atc, pc);
  if (!ir || !entry)
    vorn_logFatal(vorn::powerpc::objectOf(cpu),
                  "Could not get ATC entry for decode");
  uint64_t blockStartPA = (entry->Pa & 0xFFFFFF000ull) | (pc & 0xfff);
  // An operation installed on the first slot runs from the slot itself:
  // the caller dispatches the slot again when the result is empty.
  bool firstReplaced = false;
  Matcher matcher{cpu->Super.CodePatterns, nullptr, 0, 0};
  const vorn_PDCIfaceRef &pdc = cpu->PDCManager;
  decinst_t previous{0, nullptr};
  ext_ir_t *previousSlot = nullptr;
  ext_ir_t *run[1024]; // the slots decoded, in order
  decinst_t runWords[1024]; // their words as decoded
  uint32_t decoded = 0;
  unsigned previousIndex = 0; // its word's index in the page
  bool previousInPage = false; // not a slot displaced by an operation
  for (uint32_t i = 0; (pc & 0xfff) + 4 * i < 4096; ++i) {
    ext_ir_t *slot = ir + i;
    if (slot->inst.target == uint32_t(cpu->PseudoAttribCheck))
      slot = reinterpret_cast<ext_ir_t *>(uintptr_t(slot->extpar));
    if (slot->inst.target != uint32_t(cpu->PseudoUnknown))
      break;
    uint32_t a = pc + 4 * i;
    uint32_t word = emu__memory_atcfetch(atc, a);
    decinst_t d = emu__pdcDecode_ppc32(a, word, profile);
    slot->inst.target = uint32_t(d.ir);
    slot->inst.params = uint32_t(d.ir >> 32);
    slot->extpar = 0;
    // The slot before an on-page bc of this run may run both, unless an
    // operation has been installed over it since.
    if (i > 0 && !profile &&
        previousSlot->inst.target == uint32_t(previous.ir))
      if (uint32_t pair = vorn::powerpc::interp::beforeBranchHandler(previous, d))
        previousSlot->inst.target = pair;
    if (i > 0 && !profile)
      giveOperandShape(previousSlot, previous, &d);
    previous = d;
    previousSlot = slot;
    runWords[decoded] = d;
    run[decoded++] = slot;
    previousIndex = ((pc & 0xfff) >> 2) + i;
    previousInPage = slot == ir + i;
    uint64_t pa = blockStartPA + 4 * i;
    if (matcher.Root) {
      matcher_matchAddress(&matcher, a, pa);
      if (PatternEntry *m = matcher_match(&matcher, word, pa)) {
        uint32_t action = pattern_getAction(m, pa);
        uint32_t param = pattern_getParameter(m);
        if (action != voCPA_None && pdc.Iface) {
          int id = int(cpu->Super.CPUId);
          if (action == voCPA_Idle)
            pdc.Iface->installIdleForCpu(pdc.Obj, id, matcher.StartOfMatchPA,
                                         param);
          else if (action == voCPA_Skip)
            pdc.Iface->installSkipForCpu(pdc.Obj, id, matcher.StartOfMatchPA,
                                         param);
          else if (action == voCPA_Call)
            pdc.Iface->installCallForCpu(pdc.Obj, id, matcher.StartOfMatchPA,
                                         param);
          firstReplaced |= matcher.StartOfMatchPA == blockStartPA;
          matcher.CurrentEntry = nullptr;
        }
      }
    }
    if (i == 0 && !firstReplaced)
      result = d;
    if (d.meta->flags & (DecodeEndsBlock | DecodeIllegal | 0x4000))
      break;
  }
  if (previousSlot && !profile) {
    giveOperandShape(previousSlot, previous, nullptr);
    fusePairs(run, runWords, decoded);
    // A loop that the run's last word closes, in the page's own slots.
    if (previousInPage)
      vorn::powerpc::interp::giveRoundHandler(previousSlot, previousIndex);
  }
  return result;
}

decinst_t kvorn__decode_instr_ppc32(cpu_t *cpu, vorn_ATC *atc, uint32_t pc) {
  uint32_t word = emu__memoryFetch(cpu, atc, pc);
  return emu__pdcDecode_ppc32(pc, word, (cpu->Super.StickyFlags >> 1) & 1);
}
