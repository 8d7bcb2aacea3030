//===- Assembler.cpp - One line of PowerPC assembly to one word -----------===//
//
// The mnemonic, the text before the first blank or tab, selects the
// candidate definitions; the first whose items all match gives the word.
// White space around items is free, text after the last item is ignored.
// Registers are complete names of the item's class beginning with r or f;
// numbers are decimal, octal with a leading 0, or hexadecimal after a
// lower-case "0x", a minus sign only where the field is signed, and bits
// beyond the field are dropped.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/AssemblyLine.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace powerpc {
namespace ppc32 {

namespace {

bool matchItem(const AsmTable &item, const std::string &text, size_t &pos,
               uint32_t &word) {
  switch (item.kind) {
  case AsmLiteral:
    return asmline::matchLiteral(item.text, text, pos);
  case AsmRegister: {
    if (pos >= text.size() || (text[pos] != 'r' && text[pos] != 'f'))
      return false;
    size_t end = text.find_first_not_of("rf0123456789", pos);
    if (end == std::string::npos)
      end = text.size();
    auto it = item.regClass->byName.find(text.substr(pos, end - pos));
    if (it == item.regClass->byName.end())
      return false;
    word |= encodeField(uint64_t(int64_t(it->second->number)), item.bits);
    pos = end;
    return true;
  }
  case AsmImmediate: {
    int64_t value = 0;
    if (!asmline::matchNumber(text, pos, item.isSigned, value))
      return false;
    word |= encodeField(uint32_t(value), item.bits);
    return true;
  }
  default:
    assert(0 && "enums not yet supported");
    return false;
  }
}

bool matchDef(const InstDef &def, const std::string &text, uint32_t &word) {
  word = def.opcode;
  size_t pos = 0;
  for (const AsmTable &item : def.items) {
    asmline::skipSpace(text, pos);
    if (!matchItem(item, text, pos, word))
      return false;
    asmline::skipSpace(text, pos);
  }
  return true;
}

} // namespace

uint32_t InstructionSet::assemble(const std::string &text) const {
  return asmline::assemble(InstDefs, text, matchDef);
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
