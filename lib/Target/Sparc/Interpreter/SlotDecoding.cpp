//===- SlotDecoding.cpp - Decoding a word into its slot, patterns after ---===//

#include "Target/Sparc/Interpreter/SlotDecoding.h"

#include "Target/Sparc/Interpreter/SlotOperands.h"

#include "vorn/CodePatterns.h"

namespace vorn {
namespace sparc {
namespace interp {

uint32_t profilingMode(const cpu_t *cpu) {
  return (cpu->Super.StickyFlags & voSF_Profiling) ? 1 : 0;
}

// The union splits the 64-bit IR word into target and params; params is the instruction word
// itself, so the operands are cut from it.
void storeDecoded(ext_ir_t *slot, const decinst_t &d) {
  ir_u_t u;
  u.bits = d.ir;
  slot->inst = u.ir;
  slot->extpar = slotOperands(u.ir.params);
}

uint32_t slotHandler(const HandlerTable &table, const decinst_t &d) {
  uint32_t handler = uint32_t(d.ir), word = uint32_t(d.ir >> 32);
  // A decode without a table row has no form. Count stands for that and must be tested before it
  // could index the table.
  FormId f = d.meta ? formOfRow(d.meta) : FormId::Count;
  // Only the form's general handler gives way to a shape variant; any other handler the decode
  // chose stays.
  if (f == FormId::Count || handler != table.form[size_t(f)])
    return handler;
  // A zero table entry means the form has no such variant. The first match wins, so a word with
  // rs1 and rd both 0 takes the zero-rs1 handler before rd is compared with rs1.
  if (table.zeroRs1[size_t(f)] && fieldValue(OperandField::rs1, word) == 0)
    return table.zeroRs1[size_t(f)];
  if (table.zeroRs2[size_t(f)] && fieldValue(OperandField::rs2, word) == 0)
    return table.zeroRs2[size_t(f)];
  if (table.rdIsRs1[size_t(f)] && fieldValue(OperandField::rd, word) ==
                                      fieldValue(OperandField::rs1, word))
    return table.rdIsRs1[size_t(f)];
  return handler;
}

void storeDecoded(ext_ir_t *slot, const decinst_t &d,
                  const HandlerTable &table) {
  // This call also writes the decode's own handler, so the chosen one must be stored after it.
  storeDecoded(slot, d);
  slot->inst.target = slotHandler(table, d);
}

namespace {

/// One remembered decode with what it depends on, a cache line each.
struct alignas(64) RememberedDecode {
  // Null matches no table, so an unused entry cannot pass for a decode of word 0 at pc 0.
  const HandlerTable *Table = nullptr;
  uint32_t Pc = 0, Word = 0, Mode = 0;
  DecodedSlot Slot{};
};

/// Direct-mapped by pc: the code of a page and some of the next.
constexpr unsigned kRemembered = 512;
thread_local RememberedDecode Remembered[kRemembered];

} // namespace

const DecodedSlot &decodeSlot(const HandlerTable &table, uint32_t pc,
                              uint32_t word, uint32_t mode) {
  // The second shift spreads addresses 2 KB apart: 0x1000 gives 0x400 ^ 2, entry 2, and 0x1800
  // gives 0x600 ^ 3, entry 3. With the first shift alone both would take entry 0.
  RememberedDecode &r = Remembered[((pc >> 2) ^ (pc >> 11)) % kRemembered];
  // Different addresses share an entry, so the whole key is compared. The table counts by its
  // address only: its contents must stay fixed once it has been used here.
  if (r.Table != &table || r.Pc != pc || r.Word != word || r.Mode != mode) {
    r.Table = &table;
    r.Pc = pc;
    r.Word = word;
    r.Mode = mode;
    r.Slot.Decoded = decodeWord(table, pc, word, mode);
    storeDecoded(&r.Slot.Entry, r.Slot.Decoded, table);
  }
  return r.Slot;
}

void runPatternAction(cpu_t *cpu, uint32_t action, uint64_t pa,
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

bool completesPattern(cpu_t *cpu, Matcher &m, uint32_t va, uint64_t pa,
                      uint32_t word) {
  matcher_matchAddress(&m, va, pa);
  PatternEntry *e = matcher_match(&m, word, pa);
  uint32_t action = pattern_getAction(e, pa);
  if (action == voCPA_None)
    return false;
  // The address comes from the matcher, since pa is that of the word just shown. It is read before
  // the matcher is restarted below.
  runPatternAction(cpu, action, pattern_getAddress(&m), pattern_getParameter(e));
  m.CurrentEntry = nullptr;
  return true;
}

} // namespace interp
} // namespace sparc
} // namespace vorn
