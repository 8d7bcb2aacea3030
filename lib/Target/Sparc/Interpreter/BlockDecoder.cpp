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

/// Decodes one word into its slot and shows it to the matcher; the row,
/// and in \p quiet false when the word completed a pattern.
const decentry_t *decodeInto(cpu_t *cpu, const HandlerTable &table,
                             Matcher &m, ext_ir_t *slot, uint32_t va,
                             uint64_t pa, uint32_t word, bool &quiet) {
  const DecodedSlot &d = decodeSlot(table, va, word, profilingMode(cpu));
  *slot = d.Entry;
  if (completesPattern(cpu, m, va, pa, word))
    quiet = false;
  return d.Decoded.meta;
}

constexpr uint64_t EndsBlock = 0x1000 | 0x4000;
constexpr uint64_t NoDelaySlot = vorn::sparc::SPARC_ANNUL | vorn::sparc::SPARC_ALWAYS;

/// A block as its last decode left it: the words it decoded from, the
/// entries it stored, and what that decode depended on. A block that a
/// store from elsewhere dropped with its page is decoded again from the
/// same words into the same entries, and when no word of it completed a
/// code pattern the matcher has nothing to do either.
constexpr unsigned kBlockWords = 24;
struct RememberedBlock {
  const HandlerTable *Table = nullptr;
  const RootPattern *Patterns = nullptr;
  uint32_t PatternGeneration = 0;
  uint64_t Pa = 0;
  uint32_t Pc = 0, Mode = 0;
  /// Words up to the transfer or the block's end; 0: nothing kept.
  uint32_t Count = 0;
  /// The transfer has a delay slot on the page, and the decode stored it.
  bool DelaySlot = false, DelayStored = false;
  const decentry_t *Transfer = nullptr;
  uint32_t Words[kBlockWords + 1];
  ext_ir_t Entries[kBlockWords + 1];
};

constexpr unsigned kRememberedBlocks = 128;
thread_local RememberedBlock RememberedBlocks[kRememberedBlocks];

RememberedBlock &rememberedBlock(uint32_t pc) {
  return RememberedBlocks[((pc >> 2) ^ (pc >> 9)) % kRememberedBlocks];
}

uint32_t patternGeneration(const RootPattern *root) {
  return root ? root->Generation : 0;
}

/// Stores the remembered block at pc into its slots when its decode would
/// store the same: same words, the same slots undecoded, nothing for the
/// matcher. False, with nothing stored, otherwise.
bool replayBlock(cpu_t *cpu, const RememberedBlock &b, const HandlerTable &table,
                 ext_ir_t *first, const uint32_t *words, uint32_t pc,
                 uint64_t pa) {
  const RootPattern *patterns = cpu->Super.CodePatterns;
  if (!b.Count || b.Pc != pc || b.Pa != pa || b.Table != &table ||
      b.Mode != profilingMode(cpu) || b.Patterns != patterns ||
      b.PatternGeneration != patternGeneration(patterns))
    return false;
  unsigned at = (pc & 0xfff) >> 2;
  for (unsigned i = 0; i < b.Count; ++i)
    if (words[at + i] != b.Words[i] || !undecoded(cpu, decodedSlot(cpu, first + i)))
      return false;
  bool delay = b.DelaySlot && undecoded(cpu, decodedSlot(cpu, first + b.Count));
  if (delay != b.DelayStored || (delay && words[at + b.Count] != b.Words[b.Count]))
    return false;
  for (unsigned i = 0; i < b.Count + (delay ? 1 : 0); ++i)
    *decodedSlot(cpu, first + i) = b.Entries[i];
  return true;
}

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
  RememberedBlock &kept = rememberedBlock(pc);
  const decentry_t *transfer = nullptr;
  uint32_t transferVa = 0, transferWord = 0;
  if (replayBlock(cpu, kept, table, first, words, pc, blockPa)) {
    transfer = kept.Transfer;
    transferVa = pc + 4 * (kept.Count - 1);
    transferWord = kept.Words[kept.Count - 1];
  } else {
    Matcher m{cpu->Super.CodePatterns, nullptr, 0, 0};
    bool quiet = true, ended = false, delaySlot = false, delayStored = false;
    uint32_t count = 0;
    for (uint32_t i = 0; (pc & 0xfff) + 4 * i < 4096; ++i) {
      uint32_t va = pc + 4 * i;
      ext_ir_t *slot = decodedSlot(cpu, first + i);
      if (!undecoded(cpu, slot))
        break;
      const decentry_t *row =
          decodeInto(cpu, table, m, slot, va, blockPa + 4 * i,
                     words[(va & 0xfff) >> 2], quiet);
      count = i + 1;
      if (row->flags & vorn::sparc::SPARC_TRANSFER) {
        transfer = row;
        transferVa = va;
        transferWord = words[(va & 0xfff) >> 2];
        bool delay = (row->flags & NoDelaySlot) != NoDelaySlot;
        if (delay && (va & 0xfff) != 0xffc) {
          delaySlot = true;
          ext_ir_t *next = decodedSlot(cpu, first + i + 1);
          if (undecoded(cpu, next)) {
            delayStored = true;
            decodeInto(cpu, table, m, next, va + 4, blockPa + 4 * i + 4,
                       words[((va + 4) & 0xfff) >> 2], quiet);
          }
        }
        ended = true;
        break;
      }
      if (row->flags & EndsBlock) {
        ended = true;
        break;
      }
    }
    // Only whole blocks whose words the matcher let be are kept; the
    // entries are read back from the slots the decode stored.
    kept.Count = 0;
    if (ended && quiet && count <= kBlockWords) {
      const RootPattern *patterns = cpu->Super.CodePatterns;
      unsigned at = (pc & 0xfff) >> 2;
      unsigned stored = count + (delayStored ? 1 : 0);
      for (unsigned i = 0; i < stored; ++i) {
        kept.Words[i] = words[at + i];
        kept.Entries[i] = *decodedSlot(cpu, first + i);
      }
      kept.Table = &table;
      kept.Patterns = patterns;
      kept.PatternGeneration = patternGeneration(patterns);
      kept.Pa = blockPa;
      kept.Pc = pc;
      kept.Mode = profilingMode(cpu);
      kept.DelaySlot = delaySlot;
      kept.DelayStored = delayStored;
      kept.Transfer = transfer;
      kept.Count = count;
    }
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
