//===- Disassembler.cpp - One PowerPC word to text ------------------------===//
//
// The decode tree finds the definition; its items are printed in order,
// one blank between them except before a ",": "lwz r3, 8 ( r1 )". Numbers
// are decimal, signed fields sign-extended from their top bit. A register
// number its class lacks makes the whole text empty.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <cassert>

namespace vorn {
namespace powerpc {
namespace ppc32 {

namespace {

int32_t signExtend(uint32_t value, uint32_t mask) {
  int n = mask ? __builtin_clz(mask) : 0;
  return int32_t(value << n) >> n;
}

} // namespace

std::string InstructionSet::disassemble(uint32_t word) const {
  const InstDef *def = lookup(word);
  if (!def)
    return std::string();
  std::string text;
  for (size_t i = 0; i < def->items.size(); ++i) {
    const AsmTable &item = def->items[i];
    switch (item.kind) {
    case AsmLiteral:
      text += item.text;
      break;
    case AsmRegister: {
      auto it = item.regClass->byNumber.find(
          int32_t(decodeField(word, item.bits)));
      if (it == item.regClass->byNumber.end())
        return std::string();
      text += it->second->names[0];
      break;
    }
    case AsmImmediate: {
      uint32_t v = decodeField(word, item.bits);
      if (item.isSigned)
        text += std::to_string(signExtend(v, decodeField(0xFFFFFFFF, item.bits)));
      else
        text += std::to_string(v);
      break;
    }
    default:
      assert(0 && "enums not yet supported");
      return std::string();
    }
    if (i + 1 < def->items.size()) {
      const AsmTable &next = def->items[i + 1];
      if (!(next.kind == AsmLiteral && std::string(next.text) == ","))
        text += ' ';
    }
  }
  return text;
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
