//===- Assembler.cpp - One line of SPARC assembly to one word -------------===//
//
// The mnemonic selects the candidate definitions; the first whose items all
// match the text gives the word. Operands are the raw field values the
// disassembler prints: displacements in words, sethi's 22-bit field.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/AssemblyLine.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

namespace {

const char RegisterChars[] = "asrygoliASRYGOLIfF0123456789";

bool matchItem(const AsmTable &item, const std::string &text, size_t &pos,
               uint32_t &word) {
  switch (item.kind) {
  case AsmText:
    return asmline::matchLiteral(item.text(), text, pos);
  case AsmReg: {
    if (pos >= text.size() || text[pos] != '%')
      return false;
    size_t end = pos + 1;
    while (end < text.size() && std::strchr(RegisterChars, text[end]) &&
           text[end] != '\0')
      ++end;
    auto it = item.regClass()->byName.find(text.substr(pos, end - pos));
    if (it == item.regClass()->byName.end())
      return false;
    word |= encodeField(uint64_t(int64_t(it->second->number)), item.field);
    pos = end;
    return true;
  }
  case AsmImm: {
    int64_t value = 0;
    if (!asmline::matchNumber(text, pos, item.isSigned, value))
      return false;
    word |= encodeField(uint64_t(value), item.field);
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
  for (const AsmTable &item : def.syntax) {
    asmline::skipSpace(text, pos);
    if (!matchItem(item, text, pos, word))
      return false;
  }
  return true;
}

} // namespace

uint32_t InstructionSet::assemble(const std::string &text) const {
  return asmline::assemble(InstDefs, text, matchDef);
}

} // namespace sparc32Isa
} // namespace sparc
} // namespace vorn
