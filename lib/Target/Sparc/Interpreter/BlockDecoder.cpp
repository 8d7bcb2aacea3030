//===- BlockDecoder.cpp - Pre-decoding a basic block on its first run -----===//

#include "Target/Sparc/Interpreter/BlockDecoder.h"

#include "Target/Sparc/Interpreter/IrFetch.h"
#include "Target/Sparc/Interpreter/Profiling.h"
#include "Target/Sparc/Interpreter/SlotDecoding.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Logging.h"

namespace {

using namespace vorn::sparc::interp;

/// The slot a decode works on: the one an attribute check guards.
ext_ir_t *decodedSlot(cpu_t *cpu, ext_ir_t *slot) {
  if (slot->inst.target == uint32_t(cpu->PseudoAttribCheck))
    return reinterpret_cast<ext_ir_t *>(uintptr_t(slot->extpar));
  return slot;
}

bool undecoded(cpu_t *cpu, const ext_ir_t *slot) {
  return slot->inst.target == uint32_t(cpu->PseudoUnknown);
}

/// Decodes one word into its slot and shows it to the matcher.
const decentry_t *decodeInto(cpu_t *cpu, const HandlerTable &table,
                             Matcher &m, ext_ir_t *slot, uint32_t va,
                             uint64_t pa, uint32_t word) {
  const DecodedSlot &d = decodeSlot(table, va, word, profilingMode(cpu));
  *slot = d.Entry;
  completesPattern(cpu, m, va, pa, word);
  return d.Decoded.meta;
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
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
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
    installBlockProfiles(cpu, atc, transferVa, transferWord, transfer);
  ir_u_t u;
  u.ir = first->inst;
  return {u.bits, nullptr};
}

void kvorn__decode_instr_sparc32Isa(cpu_t *cpu, vorn_ATC *atc, uint32_t pc,
                                    ext_ir_t *entry) {
  const HandlerTable &table = vorn::sparc::variantHandlerTable();
  const uint32_t word = emu__memoryFetch(cpu, atc, pc);
  // A run that stops short of the end of a translated block interprets
  // the block's first instruction, whose slot holds the trampoline; at the
  // quantum ends of a loop that is one of the same few instructions.
  storeDecoded(entry, decodeSlot(table, pc, word, profilingMode(cpu)).Decoded);
}
