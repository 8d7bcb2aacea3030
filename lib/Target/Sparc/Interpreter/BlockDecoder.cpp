//===- BlockDecoder.cpp - Pre-decoding a basic block on its first run -----===//

#include "Target/Sparc/Interpreter/BlockDecoder.h"

#include "Target/Common/CodePatternMatcher.h"
#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/Profiling.h"

#include "vorn/CodePatterns.h"
#include "vorn/Logging.h"

namespace {

using vorn::sparc::interp::decodeWord;
using vorn::sparc::interp::HandlerTable;

/// The slot a decode works on: the one an attribute check guards.
ext_ir_t *decodedSlot(cpu_t *cpu, ext_ir_t *slot) {
  if (slot->inst.target == uint32_t(cpu->PseudoAttribCheck))
    return reinterpret_cast<ext_ir_t *>(uintptr_t(slot->extpar));
  return slot;
}

bool undecoded(cpu_t *cpu, const ext_ir_t *slot) {
  return slot->inst.target == uint32_t(cpu->PseudoUnknown);
}

} // namespace

void emu__runPatternAction(cpu_t *cpu, uint32_t action, uint64_t pa,
                           uint32_t param) {
  const vorn_PDCIfaceRef &pdc = cpu->PDCManager;
  if (!pdc.Obj || !pdc.Iface)
    return;
  int id = int(cpu->Super.CPUId);
  switch (action) {
  case voCPA_Idle:
    if (pdc.Iface->installIdleForCpu)
      pdc.Iface->installIdleForCpu(pdc.Obj, id, pa, param);
    break;
  case voCPA_Skip:
    if (pdc.Iface->installSkipForCpu)
      pdc.Iface->installSkipForCpu(pdc.Obj, id, pa, param);
    break;
  case voCPA_Call:
    if (pdc.Iface->installCallForCpu)
      pdc.Iface->installCallForCpu(pdc.Obj, id, pa, param);
    break;
  default:
    break;
  }
}

uint32_t emu__profilingMode(const cpu_t *cpu) {
  return (cpu->Super.StickyFlags & voSF_Profiling) ? 1 : 0;
}

namespace {

/// Decodes one word into its slot and shows it to the matcher.
const decentry_t *decodeInto(cpu_t *cpu, const HandlerTable &table,
                             Matcher &m, ext_ir_t *slot, uint32_t va,
                             uint64_t pa, uint32_t word) {
  decinst_t d = decodeWord(table, va, word, emu__profilingMode(cpu));
  ir_u_t u;
  u.bits = d.ir;
  slot->inst = u.ir;
  slot->extpar = 0;
  matcher_matchAddress(&m, va, pa);
  PatternEntry *e = matcher_match(&m, word, pa);
  uint32_t action = pattern_getAction(e, pa);
  if (action != voCPA_None) {
    emu__runPatternAction(cpu, action, pattern_getAddress(&m), pattern_getParameter(e));
    m.CurrentEntry = nullptr;
  }
  return d.meta;
}

constexpr uint64_t EndsBlock = 0x1000 | 0x4000;
constexpr uint64_t NoDelaySlot = vorn::sparc::SPARC_ANNUL | vorn::sparc::SPARC_ALWAYS;

} // namespace

decinst_t kvorn__decode_sparc32Isa(cpu_t *cpu, vorn_ATC *atc, uint32_t pc) {
  uint64_t pa = 0;
  ext_ir_t *first = emu__memoryProbeIRAndPA(cpu, atc, pc, &pa);
  const uint32_t *words = static_cast<const uint32_t *>(cpu->ProbeEntry.PageData);
  if (!first || !words) {
    cpu->PendingProfileInstallAddress = pc;
    vorn_logError(cpu, "bad ir allocation for %x %lx", pc,
                  static_cast<unsigned long>(pa));
    return {0, nullptr};
  }
  const HandlerTable &table = emu__handlerTable();
  uint64_t blockPa = (cpu->ProbeEntry.Pa & 0xffffff000ull) | (pc & 0xfff);
  Matcher m{cpu->Super.CodePatterns, nullptr, 0, 0};
  const decentry_t *transfer = nullptr;
  uint32_t transferVa = 0, transferWord = 0;
  for (uint32_t i = 0; (pc & 0xfff) + 4 * i < 4096; ++i) {
    uint32_t va = pc + 4 * i;
    ext_ir_t *slot = decodedSlot(cpu, first + i);
    if (!undecoded(cpu, slot))
      break;
    const decentry_t *row = decodeInto(cpu, table, m, slot, va, blockPa + 4 * i,
                                       words[(va & 0xfff) >> 2]);
    if (row->flags & vorn::sparc::SPARC_TRANSFER) {
      transfer = row;
      transferVa = va;
      transferWord = words[(va & 0xfff) >> 2];
      bool delay = (row->flags & NoDelaySlot) != NoDelaySlot;
      if (delay && (va & 0xfff) != 0xffc) {
        ext_ir_t *next = decodedSlot(cpu, first + i + 1);
        if (undecoded(cpu, next))
          decodeInto(cpu, table, m, next, va + 4, blockPa + 4 * i + 4,
                     words[((va + 4) & 0xfff) >> 2]);
      }
      break;
    }
    if (row->flags & EndsBlock)
      break;
  }
  if (transfer && cpu->BinaryTranslationEnabled)
    emu__installBlockProfiles(cpu, atc, transferVa, transferWord, transfer);
  ir_u_t u;
  u.ir = first->inst;
  return {u.bits, nullptr};
}

decinst_t kvorn__decode_instr_sparc32Isa(cpu_t *cpu, vorn_ATC *atc, uint32_t pc) {
  return decodeWord(emu__handlerTable(), pc, emu__memoryFetch(cpu, atc, pc),
                    emu__profilingMode(cpu));
}
