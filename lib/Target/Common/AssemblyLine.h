//===- AssemblyLine.h - Reading one line of assembly into one word -*- C++ -*-//
//
// The parts of a one-line assembler every target shares. The mnemonic, the
// text before the first blank or tab, selects the candidate definitions;
// the first the target's matcher accepts gives the word. Numbers are
// decimal, octal with a leading 0, or hexadecimal after a lower-case "0x",
// with a minus sign only where the field is signed.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_ASSEMBLYLINE_H
#define VORN_TARGET_COMMON_ASSEMBLYLINE_H

#include "vorn/Support/OutStream.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace asmline {

inline bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)); }

inline void skipSpace(const std::string &text, size_t &pos) {
  while (pos < text.size() && isSpace(text[pos]))
    ++pos;
}

/// Matches one number at pos and moves pos past it.
inline bool matchNumber(const std::string &text, size_t &pos, bool isSigned,
                        int64_t &value) {
  auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  auto isDec = [](char c) { return c >= '0' && c <= '9'; };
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

/// Matches a literal item at pos, its blanks removed, and moves pos past it.
inline bool matchLiteral(const char *literal, const std::string &text,
                         size_t &pos) {
  std::string lit;
  for (const char *c = literal; *c; ++c)
    if (!isSpace(*c))
      lit += *c;
  if (text.size() - pos < lit.size() || text.compare(pos, lit.size(), lit))
    return false;
  pos += lit.size();
  return true;
}

/// The pieces of a field, each a (shift, mask) pair: a positive shift moves
/// the masked value left, a negative one right.
using FieldPieces = std::vector<std::pair<int32_t, uint64_t>>;

inline uint32_t encodeField(uint64_t value, const FieldPieces &field) {
  uint32_t result = 0;
  for (const auto &p : field) {
    uint64_t v = value & p.second;
    v = p.first > 0 ? v << p.first : v >> -p.first;
    result |= uint32_t(v);
  }
  return result;
}

/// The field's value in \p word, the inverse of encodeField.
inline uint32_t decodeField(uint64_t word, const FieldPieces &field) {
  uint32_t value = 0;
  for (const auto &p : field) {
    uint64_t w = p.first > 0 ? word >> p.first : word << -p.first;
    value |= uint32_t(w & p.second);
  }
  return value;
}

/// Writes "unknown asm mnemonic '...'" and gives 0 for a mnemonic not in
/// \p defs; writes "cound not assemble '...'" and throws the int 0 when
/// \p matchDef accepts no candidate.
template <class Def, class MatchDef>
uint32_t assemble(const std::multimap<std::string, const Def *> &defs,
                  const std::string &text, MatchDef matchDef) {
  std::string mnemonic = text.substr(0, text.find_first_of(" \t"));
  auto range = defs.equal_range(mnemonic);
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

} // namespace asmline
} // namespace vorn

#endif
