//===- Disassembler.cpp - One SPARC word to one line of text --------------===//
//
// Prints the raw field values of the word through its definition's items:
// displacements as the signed word counts the instruction holds.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <cassert>
#include <cstring>

namespace vorn {
namespace sparc {
namespace sparc32Isa {

namespace {

void appendUnsigned(std::string &out, uint32_t v) {
  char buf[12];
  char *p = buf + sizeof buf;
  do {
    *--p = char('0' + v % 10);
    v /= 10;
  } while (v);
  out.append(p, buf + sizeof buf - p);
}

void appendSigned(std::string &out, int32_t v) {
  if (v < 0) {
    out += '-';
    appendUnsigned(out, 0u - uint32_t(v));
  } else {
    appendUnsigned(out, uint32_t(v));
  }
}

} // namespace

std::string InstructionSet::disassemble(uint32_t word) const {
  const InstDef *def = lookup(word);
  std::string out;
  if (!def)
    return out;
  out.reserve(48);
  bool first = true;
  for (const AsmTable &item : def->syntax) {
    if (!first && !(item.kind == AsmText && std::strcmp(item.text(), ",") == 0))
      out += ' ';
    first = false;
    switch (item.kind) {
    case AsmText:
      out += item.text();
      break;
    case AsmReg: {
      const auto &byNumber = item.regClass()->byNumber;
      auto it = byNumber.find(int32_t(decodeField(word, item.field)));
      if (it == byNumber.end())
        return std::string();
      out += it->second->names[0];
      break;
    }
    case AsmImm: {
      uint32_t v = decodeField(word, item.field);
      if (!item.isSigned) {
        appendUnsigned(out, v);
        break;
      }
      uint32_t widest = decodeField(0xffffffffu, item.field);
      int n = __builtin_clz(widest);
      appendSigned(out, int32_t(v << n) >> n);
      break;
    }
    default:
      assert(0 && "enums not yet supported");
      return std::string();
    }
  }
  return out;
}

} // namespace sparc32Isa
} // namespace sparc
} // namespace vorn
