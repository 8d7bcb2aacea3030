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

#include "vorn/Support/OutStream.h"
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

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)); }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }
bool isDec(char c) { return c >= '0' && c <= '9'; }

void skipSpace(const std::string &text, size_t &pos) {
  while (pos < text.size() && isSpace(text[pos]))
    ++pos;
}

bool matchNumber(const std::string &text, size_t &pos, bool isSigned,
                 int64_t &value) {
  size_t p = pos;
  if (isSigned && p < text.size() && text[p] == '-')
    ++p;
  bool hex = text.compare(p, 2, "0x") == 0;
  if (hex)
    p += 2;
  while (p < text.size() && (hex ? isHex(text[p]) : isDec(text[p])))
    ++p;
  std::string token = text.substr(pos, p - pos);
  char *end = nullptr;
  errno = 0;
  long long v = std::strtoll(token.c_str(), &end, 0);
  if (end == token.c_str() || errno == ERANGE)
    return false;
  value = v;
  pos = p;
  return true;
}

bool matchItem(const AsmTable &item, const std::string &text, size_t &pos,
               uint32_t &word) {
  switch (item.kind) {
  case AsmLiteral: {
    std::string lit;
    for (const char *c = item.text; *c; ++c)
      if (!isSpace(*c))
        lit += *c;
    if (text.size() - pos < lit.size() || text.compare(pos, lit.size(), lit))
      return false;
    pos += lit.size();
    return true;
  }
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
    if (!matchNumber(text, pos, item.isSigned, value))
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
    skipSpace(text, pos);
    if (!matchItem(item, text, pos, word))
      return false;
    skipSpace(text, pos);
  }
  return true;
}

} // namespace

uint32_t InstructionSet::assemble(const std::string &text) const {
  std::string mnemonic = text.substr(0, text.find_first_of(" \t"));
  auto range = InstDefs.equal_range(mnemonic);
  if (range.first == range.second) {
    errs() << "unknown asm mnemonic '" << mnemonic << "'\n";
    return 0;
  }
  for (auto it = range.first; it != range.second; ++it) {
    uint32_t word = 0;
    if (matchDef(*it->second, text, word))
      return word;
  }
  errs() << "cound not assemble '" << text << "'\n";
  throw 0;
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
