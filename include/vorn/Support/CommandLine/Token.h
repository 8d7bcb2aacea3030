//===- Token.h - Tokens of the command language -----------------*- C++ -*-===//
//
// A token is a plain value that points into the text it was lexed from: it
// never owns characters. The numbers of the token kinds are shared with the
// interpreter (which prints an operator it cannot apply by its number) and
// with the SMP2 model runtime, which reads tokens of parsed field paths, so
// they must not change. Kinds below 256 are the code of the character itself.
//
// A syntax tree that must outlive its text first copies its token texts into
// a string set of its own (ASTNode::cloneStrings).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_TOKEN_H
#define VORN_SUPPORT_COMMANDLINE_TOKEN_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace cl {

/// A position in a script text; both fields count from 1.
struct VORN_API SourceLoc {
  uint32_t Line = 1;
  uint32_t Col = 1;

  SourceLoc() = default;
  SourceLoc(uint32_t line, uint32_t col) : Line(line), Col(col) {}
};

class VORN_API Token {
public:
  enum TokenKind : uint32_t {
    Newline = 10,
    Dollar = 36,
    Semi = 59,
    Integer = 256,
    Real = 257,
    String = 258,
    Ident = 259,
    If = 270,
    Elif = 271,
    Else = 272,
    While = 273,
    For = 274,
    Return = 275,
    Fn = 276,
    Try = 277,
    Raise = 278,
    Defcmd = 279,
    // 280 to 282 are never produced; they keep the numbers below in place.
    Shl = 283,
    Shr = 284,
    LessEq = 285,
    GreaterEq = 286,
    EqEq = 287,
    NotEq = 288,
    DotSlash = 289,
    DotDotSlash = 290,
    Eof = 400
  };

  TokenKind Kind = Eof;
  /// First character of the text, or null for a token without text.
  const char *Begin = nullptr;
  /// Last character of the text (inclusive), or null with Begin.
  const char *End = nullptr;
  /// Where the lexer stood just after the token's last character.
  SourceLoc Loc;

  Token() = default;
  Token(TokenKind kind, const char *begin, const char *end, SourceLoc loc)
      : Kind(kind), Begin(begin), End(end), Loc(loc) {}

  /// The value of an Integer token, saturated at 2^64 - 1.
  uint64_t getIntegerValue() const;
  /// False when the Integer token's digits do not fit in 64 bits.
  bool integerFits() const;
  /// The value of a Real token.
  double getRealValue() const;
  /// The text of a String (quotes included), Dollar (with the '$'), Ident
  /// or keyword token up to `ret`.
  std::string getStringValue() const;
  /// The text of any token; empty for a token without text.
  std::string getRawString() const;
  /// The variable name of a Dollar token, without '$' and braces.
  std::string getVarName() const;

  bool isBinOp() const;
  /// Binding strength of a binary operator; lower numbers bind tighter.
  int getPrecedence() const;

  /// A token whose text runs from \p begin to \p end inclusive.
  static Token multiCharToken(SourceLoc loc, TokenKind kind, const char *begin,
                              const char *end);
  /// A token of the one character at \p p, whose kind is that character.
  static Token singleCharToken(SourceLoc loc, const char *p);
  static Token semiToken(SourceLoc loc);
  static Token eofToken(SourceLoc loc);

private:
  uint64_t integerValue(bool &fits) const;
};

} // namespace cl
} // namespace vorn

#endif
