//===- Token.cpp - Values and operator properties of tokens ---------------===//
//
// Integer literals are converted here rather than with strtoul: the lexer
// already guarantees that the text holds only digits and underscores after
// the prefix, and a hand-written loop cannot be misled by a sign, blanks or a
// second radix prefix, while it keeps strtoul's stop-at-first-non-digit and
// saturation rules.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Token.h"

#include "vorn/Assert.h"
#include "vorn/Support/ErrorHandling.h"

#include <cstdlib>

namespace vorn {
namespace cl {

namespace {

/// The value of \p c as a digit of \p base, or -1.
int digitValue(char c, unsigned base) {
  int value;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'z')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    value = c - 'A' + 10;
  else
    return -1;
  return unsigned(value) < base ? value : -1;
}

std::string withoutUnderscores(const char *begin, const char *end) {
  std::string digits;
  digits.reserve(size_t(end - begin));
  for (const char *p = begin; p != end; ++p)
    if (*p != '_')
      digits.push_back(*p);
  return digits;
}

} // namespace

uint64_t Token::getIntegerValue() const {
  bool fits;
  return integerValue(fits);
}

bool Token::integerFits() const {
  bool fits;
  integerValue(fits);
  return fits;
}

uint64_t Token::integerValue(bool &fits) const {
  VORN_ASSERT(Kind == Integer, "");
  fits = true;
  if (!Begin)
    return 0;
  const char *first = Begin;
  const char *last = End + 1;
  unsigned base = 10;
  if (last - first > 2) {
    switch (first[1]) {
    case 'b':
    case 'B':
      base = 2;
      break;
    case 'o':
    case 'O':
      base = 8;
      break;
    case 'x':
    case 'X':
      base = 16;
      break;
    default:
      break;
    }
    if (base != 10)
      first += 2;
  }
  const uint64_t max = UINT64_MAX;
  uint64_t value = 0;
  bool saturated = false;
  for (const char *p = first; p != last; ++p) {
    if (*p == '_')
      continue;
    int digit = digitValue(*p, base);
    if (digit < 0)
      break;
    if (saturated)
      continue;
    if (value > (max - uint64_t(digit)) / base) {
      saturated = true;
      value = max;
      continue;
    }
    value = value * base + uint64_t(digit);
  }
  fits = !saturated;
  return value;
}

double Token::getRealValue() const {
  VORN_ASSERT(Kind == Real, "");
  if (!Begin)
    return 0.0;
  std::string digits = withoutUnderscores(Begin, End + 1);
  return std::strtod(digits.c_str(), nullptr);
}

std::string Token::getStringValue() const {
  VORN_ASSERT(Kind == String || Kind == Dollar ||
                  (Ident <= Kind && Kind <= Return),
              "");
  return getRawString();
}

std::string Token::getRawString() const {
  if (!Begin)
    return std::string();
  return std::string(Begin, End + 1);
}

std::string Token::getVarName() const {
  VORN_ASSERT(Kind == Dollar, "");
  if (!Begin)
    return std::string();
  const char *first = Begin + 1;
  const char *last = End + 1;
  if (first < last && *first == '{') {
    ++first;
    // Without a closing brace the name runs to the end of the text.
    if (first < last && last[-1] == '}')
      --last;
  }
  return first < last ? std::string(first, last) : std::string();
}

bool Token::isBinOp() const {
  switch (uint32_t(Kind)) {
  case '!':
  case '%':
  case '&':
  case '*':
  case '+':
  case '-':
  case '.':
  case '/':
  case ':':
  case '<':
  case '=':
  case '>':
  case '?':
  case '^':
  case '|':
  case Shl:
  case Shr:
  case LessEq:
  case GreaterEq:
  case EqEq:
  case NotEq:
    return true;
  default:
    return false;
  }
}

int Token::getPrecedence() const {
  switch (uint32_t(Kind)) {
  case '.':
    return 1;
  case ':':
    return 2;
  case '*':
  case '/':
  case '%':
    return 3;
  case '+':
  case '-':
    return 4;
  case Shl:
  case Shr:
    return 5;
  case '<':
  case '>':
  case LessEq:
  case GreaterEq:
  case EqEq:
  case NotEq:
    return 6;
  case '&':
    return 8;
  case '^':
    return 9;
  case '|':
    return 10;
  case '=':
    return 14;
  case '!':
  case '?':
    return 15;
  default:
    VORN_UNREACHABLE("token without precedence");
  }
}

Token Token::multiCharToken(SourceLoc loc, TokenKind kind, const char *begin,
                            const char *end) {
  return Token(kind, begin, end, loc);
}

Token Token::singleCharToken(SourceLoc loc, const char *p) {
  return Token(TokenKind((unsigned char)*p), p, p, loc);
}

Token Token::semiToken(SourceLoc loc) {
  return Token(TokenKind(';'), nullptr, nullptr, loc);
}

Token Token::eofToken(SourceLoc loc) {
  return Token(Eof, nullptr, nullptr, loc);
}

} // namespace cl
} // namespace vorn
