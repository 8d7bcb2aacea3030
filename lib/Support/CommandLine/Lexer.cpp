//===- Lexer.cpp - Tokeniser of the command language ----------------------===//
//
// Every character passes through consumeChar(), inside strings, comments and
// numbers too, so Loc always names Cur and a token's location is simply
// where the lexer stands when it has finished the token.
//
// Character classes are those of the C library in the "C" locale, written
// out here so that the result cannot depend on the process locale and bytes
// above 127 are never passed to <cctype> as negative values.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Lexer.h"

#include <cstring>

namespace vorn {
namespace cl {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isXDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// The keyword spelt by [text, text + length), or Ident.
Token::TokenKind keywordKind(const char *text, size_t length) {
  struct Keyword {
    const char *Spelling;
    size_t Length;
    Token::TokenKind Kind;
  };
  static const Keyword Keywords[] = {
      {"if", 2, Token::If},         {"fn", 2, Token::Fn},
      {"for", 3, Token::For},       {"ret", 3, Token::Return},
      {"try", 3, Token::Try},       {"elif", 4, Token::Elif},
      {"else", 4, Token::Else},     {"while", 5, Token::While},
      {"raise", 5, Token::Raise},   {"defcmd", 6, Token::Defcmd},
  };
  for (const Keyword &keyword : Keywords)
    if (keyword.Length == length &&
        std::memcmp(keyword.Spelling, text, length) == 0)
      return keyword.Kind;
  return Token::Ident;
}

} // namespace

Lexer::Lexer() = default;

Lexer::Lexer(const char *begin, const char *end, SourceLoc start)
    : Start(begin), Cur(begin), End(end), Loc(start) {}

Lexer::~Lexer() = default;

void Lexer::skipWhiteSpace(bool &sawNewline, bool &continued) {
  sawNewline = false;
  continued = false;
  while (!eof()) {
    char c = *Cur;
    if (c == '\\') {
      if (peekEof()) {
        consumeChar();
        InputContinues = true;
        continued = true;
        return;
      }
      // Neither comments nor blanks start with a backslash, so anything
      // but a continuation ends the skipping here and is left for lex().
      if (Cur[1] != '\n')
        return;
      consumeChar();
      consumeChar();
      while (!eof() && (*Cur == ' ' || *Cur == '\t'))
        consumeChar();
      // A continuation into a blank line continues nothing: the line break
      // is left for lex(), which makes it a token of its own.
      if (!eof() && *Cur == '\n')
        return;
      InputContinues = true;
      continued = true;
      if (eof())
        return;
      c = *Cur;
    }
    if (c == '#' || (c == '/' && peekChar() == '/')) {
      while (!eof() && *Cur != '\n')
        consumeChar();
      if (!eof()) {
        consumeChar();
        sawNewline = true;
      }
      continue;
    }
    if (isSpace(c)) {
      if (c == '\n')
        sawNewline = true;
      consumeChar();
      continue;
    }
    return;
  }
}

Token Lexer::lexIdentifier() {
  const char *begin = Cur;
  consumeChar();
  while (!eof() && (isAlnum(*Cur) || *Cur == '_' || *Cur == '-'))
    consumeChar();
  return Token::multiCharToken(Loc, keywordKind(begin, size_t(Cur - begin)),
                               begin, Cur - 1);
}

Token Lexer::lexNumber() {
  const char *begin = Cur;
  auto takeWhile = [this](bool (*accept)(char)) {
    while (!eof() && (*Cur == '_' || accept(*Cur)))
      consumeChar();
  };
  if (*Cur == '0' && !peekEof()) {
    bool (*accept)(char) = nullptr;
    switch (Cur[1]) {
    case 'b':
    case 'B':
      accept = [](char c) { return c == '0' || c == '1'; };
      break;
    case 'o':
    case 'O':
      accept = [](char c) { return c >= '0' && c <= '7'; };
      break;
    case 'x':
    case 'X':
      accept = isXDigit;
      break;
    default:
      break;
    }
    if (accept) {
      consumeChar();
      consumeChar();
      takeWhile(accept);
      return Token::multiCharToken(Loc, Token::Integer, begin, Cur - 1);
    }
  }
  takeWhile(isDigit);
  if (eof() || (*Cur != '.' && *Cur != 'e' && *Cur != 'E'))
    return Token::multiCharToken(Loc, Token::Integer, begin, Cur - 1);
  consumeChar();
  takeWhile(isDigit);
  // Only an exponent after the first '.', 'e' or 'E' may carry a sign, so
  // 1e+5 is the real 1e, a plus and the integer 5.
  if (!eof() && (*Cur == 'e' || *Cur == 'E')) {
    consumeChar();
    if (!eof() && (*Cur == '+' || *Cur == '-'))
      consumeChar();
    takeWhile(isDigit);
  }
  return Token::multiCharToken(Loc, Token::Real, begin, Cur - 1);
}

Token Lexer::lexString() {
  const char *begin = Cur;
  char quote = *Cur;
  consumeChar();
  while (!eof() && *Cur != quote)
    consumeChar();
  if (eof()) {
    InputContinues = true;
    return Token::multiCharToken(Loc, Token::String, begin, End - 1);
  }
  consumeChar();
  return Token::multiCharToken(Loc, Token::String, begin, Cur - 1);
}

Token Lexer::lexDollar() {
  const char *begin = Cur;
  consumeChar();
  if (!eof() && *Cur == '{') {
    while (!eof() && *Cur != '}')
      consumeChar();
    if (!eof())
      consumeChar();
  } else {
    while (!eof() && (isAlnum(*Cur) || *Cur == '-' || *Cur == '_'))
      consumeChar();
  }
  return Token::multiCharToken(Loc, Token::Dollar, begin, Cur - 1);
}

Token Lexer::lex() {
  if (eof())
    return Token::eofToken(Loc);
  InputContinues = false;
  bool sawNewline, continued;
  skipWhiteSpace(sawNewline, continued);
  if (sawNewline)
    return Token::semiToken(Loc);
  if (eof())
    return Token::eofToken(Loc);
  if (continued)
    InputContinues = false;

  const char *p = Cur;
  char c = *p;
  if (isAlpha(c) || c == '@')
    return lexIdentifier();
  if (isDigit(c))
    return lexNumber();

  // Takes \p length characters as one token of \p kind.
  auto take = [&](Token::TokenKind kind, int length) {
    for (int i = 0; i < length; ++i)
      consumeChar();
    return Token::multiCharToken(Loc, kind, p, p + length - 1);
  };
  int next = peekChar();
  switch (c) {
  case '"':
  case '\'':
    return lexString();
  case '$':
    return lexDollar();
  case '.':
    if (next == '/')
      return take(Token::DotSlash, 2);
    if (next == '.' && Cur + 2 < End && Cur[2] == '/')
      return take(Token::DotDotSlash, 3);
    return take(Token::TokenKind('.'), 1);
  case '<':
    if (next == '=')
      return take(Token::LessEq, 2);
    if (next == '<')
      return take(Token::Shl, 2);
    return take(Token::TokenKind('<'), 1);
  case '>':
    if (next == '=')
      return take(Token::GreaterEq, 2);
    if (next == '>')
      return take(Token::Shr, 2);
    return take(Token::TokenKind('>'), 1);
  case '=':
    return next == '=' ? take(Token::EqEq, 2) : take(Token::TokenKind('='), 1);
  case '!':
    return next == '=' ? take(Token::NotEq, 2) : take(Token::TokenKind('!'), 1);
  case '&':
  case '|':
  case '^':
    // The doubled operator is the same operator: && is &.
    return take(Token::TokenKind(c), next == c ? 2 : 1);
  case '%':
  case '(':
  case ')':
  case '*':
  case '+':
  case ',':
  case '-':
  case '/':
  case ':':
  case ';':
  case '?':
  case '[':
  case ']':
  case '{':
  case '}':
  case '~':
  case '\n':
    return take(Token::TokenKind(c), 1);
  case '\\':
    // A backslash that continues no line ends the token stream.
    consumeChar();
    if (eof())
      InputContinues = true;
    return Token::eofToken(Loc);
  default:
    // Left unread, so every later call stops here again.
    return Token::eofToken(Loc);
  }
}

} // namespace cl
} // namespace vorn
