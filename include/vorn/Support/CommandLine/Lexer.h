//===- Lexer.h - Tokeniser of the command language --------------*- C++ -*-===//
//
// The lexer works on a range of characters in memory that its owner keeps
// alive; tokens point into it. It never fails and never reports: what it
// cannot read becomes Eof, and a text that stops in the middle of something
// (a continued line, an open quote, a lone trailing backslash) sets
// InputContinues, which the interactive line reader uses to ask for another
// line.
//
// A line break (outside a string) and every run of blanks and comments that
// holds one become a single `;` token without text, so that lines separate
// statements. A backslash before a line break joins the two lines.
//
// The fields are public because the line readers re-point one lexer at each
// new input: they set Start, Cur, End and Loc, clear InputContinues and call
// consumeToken().
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_LEXER_H
#define VORN_SUPPORT_COMMANDLINE_LEXER_H

#include "vorn/Support/DiagnosticsEngine.h"
#include "vorn/Support/CommandLine/Token.h"
#include "vorn/Compiler.h"

namespace vorn {
namespace cl {

class VORN_API Lexer {
public:
  /// First character of the text.
  const char *Start = nullptr;
  /// Next character to read; only moves forward.
  const char *Cur = nullptr;
  /// One past the last character; the text need not end with a NUL.
  const char *End = nullptr;
  /// The position of Cur.
  SourceLoc Loc;
  /// The lookahead token.
  Token NextTok;
  /// The text ended inside a continued line, an open quote or after a lone
  /// backslash. It survives the final Eof.
  bool InputContinues = false;
  /// Without a file name; the lexer itself reports nothing through it.
  DiagnosticsEngine Diags;

  /// A lexer without text (the owner sets the range later).
  Lexer();
  /// A lexer over [begin, end) whose first character is at \p start. The
  /// owner calls consumeToken() to read the first token.
  Lexer(const char *begin, const char *end, SourceLoc start = SourceLoc());
  ~Lexer();

  Lexer(const Lexer &) = delete;
  Lexer &operator=(const Lexer &) = delete;

  /// Reads the next token from Cur and advances past it.
  Token lex();
  /// A copy of the lookahead token.
  Token peekNextToken() const { return NextTok; }
  /// Replaces the lookahead token with the next one of the text.
  void consumeToken() { NextTok = lex(); }

  /// Skips blanks, comments and line continuations from Cur. \p sawNewline
  /// tells that a line break was passed, \p continued that a continuation
  /// was.
  void skipWhiteSpace(bool &sawNewline, bool &continued);

  /// The character at Cur as 0..255, or -1 at the end.
  int getChar() const { return eof() ? -1 : (unsigned char)*Cur; }
  /// The character after Cur, or -1.
  int peekChar() const { return peekEof() ? -1 : (unsigned char)Cur[1]; }
  bool eof() const { return !Cur || Cur >= End; }
  bool peekEof() const { return !Cur || Cur + 1 >= End; }
  /// Steps over one character, keeping Loc in step with Cur; nothing at the
  /// end.
  void consumeChar() {
    if (eof())
      return;
    if (*Cur == '\n') {
      ++Loc.Line;
      Loc.Col = 1;
    } else {
      ++Loc.Col;
    }
    ++Cur;
  }

private:
  Token lexIdentifier();
  Token lexNumber();
  Token lexString();
  Token lexDollar();
};

} // namespace cl
} // namespace vorn

#endif
