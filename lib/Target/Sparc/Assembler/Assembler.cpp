//===- Assembler.cpp - One line of SPARC assembly to one word -------------===//
//
// The mnemonic selects the candidate definitions; the first whose items all
// match the text gives the word. Operands are the raw field values the
// disassembler prints: displacements in words, sethi's 22-bit field.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

uint32_t encodeField(uint64_t value, const std::vector<FieldPiece> &field) {
  uint32_t result = 0;
  for (const FieldPiece &p : field) {
    uint64_t v = value & p.second;
    v = p.first > 0 ? v << p.first : v >> -p.first;
    result |= uint32_t(v);
  }
  return result;
}

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }
bool isDec(char c) { return c >= '0' && c <= '9'; }

// Matches one number item at pos; moves pos past the token.
bool matchNumber(const std::string &text, size_t &pos, bool isSigned,
                 int64_t &value) {
  size_t p = pos;
  bool hex = false;
  if (isSigned && p < text.size() && text[p] == '-') {
    ++p;
    hex = text.compare(p, 2, "0x") == 0;
  } else {
    hex = text.compare(p, 2, "0x") == 0;
  }
  if (hex)
    p += 2;
  while (p < text.size() && (hex ? isHex(text[p]) : isDec(text[p])))
    ++p;
  std::string token = text.substr(pos, p - pos);
  const char *begin = token.c_str();
  char *end = nullptr;
  errno = 0;
  long long v = std::strtoll(begin, &end, 0);
  if (end == begin || errno == ERANGE)
    return false;
  value = v;
  pos = p;
  return true;
}

const char RegisterChars[] = "asrygoliASRYGOLIfF0123456789";

bool matchItem(const AsmTable &item, const std::string &text, size_t &pos,
               uint32_t &word) {
  switch (item.kind) {
  case AsmText: {
    std::string lit;
    for (const char *c = item.text(); *c; ++c)
      if (!std::isspace(static_cast<unsigned char>(*c)))
        lit += *c;
    if (text.compare(pos, lit.size(), lit) != 0 ||
        text.size() - pos < lit.size())
      return false;
    pos += lit.size();
    return true;
  }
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
    if (!matchNumber(text, pos, item.isSigned, value))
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
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
      ++pos;
    if (!matchItem(item, text, pos, word))
      return false;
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

} // namespace sparc32Isa
} // namespace sparc
} // namespace vorn
