//===- Parser.h - Parser of the command language -----------------*- C++ -*-===//
//
// A recursive-descent parser with one token of lookahead that turns the
// tokens of its lexer into the syntax tree of AST.h. A line is a sequence of
// commands; a command is a statement (if, try, raise, defcmd, fn) or a list
// of expressions whose first item names the command and whose others are
// its arguments (key=value pairs are binary `=`).
//
// Syntax errors never throw: they are reported through Diags at the line at
// which the lexer stands, and the construct yields null. A missing closing
// `)` or `}` also sets Incomplete, which tells the interactive line reader to
// ask for another line.
//
// Nesting is limited so that neither the parser nor the recursive walks
// over its trees (destruction, cloning, the interpreter) can run out of
// stack on hostile input such as ten thousand '(': the parser's own
// recursion and the height of every tree it builds stay within
// MaxNestingDepth. Deeper input is the error "Nesting too deep." (reported
// once) and the whole construct yields null.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_PARSER_H
#define VORN_SUPPORT_COMMANDLINE_PARSER_H

#include "vorn/Support/CommandLine/AST.h"
#include "vorn/Support/DiagnosticsEngine.h"
#include "vorn/Support/CommandLine/Lexer.h"
#include "vorn/Compiler.h"
#include "vorn/Support/Diagnostics.h"

#include <memory>

namespace vorn {
namespace cl {

class VORN_API Parser {
public:
  /// The deepest recursion of the parser, and the greatest height of a
  /// tree. A bracket level costs two or three recursion levels, a binary
  /// operator one level of height (a + b + c is a chain of two).
  static constexpr unsigned MaxNestingDepth = 256;

  /// Over the text being parsed. Line readers re-point it for each attempt.
  Lexer Lex;
  /// A closing `)` or `}` was missing; cleared only by the owner.
  bool Incomplete = false;
  /// Without a file name; owners that parse a file set Diags.FileName.
  DiagnosticsEngine Diags;
  /// The collecting client when built to collect errors, else null; owned
  /// by Diags.
  StringDiagClient *ErrorText = nullptr;

  /// A parser without text. With \p collectErrors, errors build up as text
  /// in ErrorText instead of being printed.
  explicit Parser(bool collectErrors);
  /// A parser over the NUL-terminated \p text, whose first character is at
  /// \p start; the first token is read at once. The text must outlive the
  /// parser and every tree it builds, until cloneStrings().
  Parser(const char *text, SourceLoc start);
  ~Parser();

  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;

  /// Never null; stops at the first token that cannot continue it.
  std::unique_ptr<CmdSequence> parseCommandSeq();
  /// One command. An empty command is the error "Expected expression in
  /// command." unless \p quiet.
  std::unique_ptr<ASTNode> parseCommand(bool quiet);
  std::unique_ptr<ExprNode> parseExpr();
  /// The operator loop over \p lhs: takes binary operators of a precedence
  /// not above \p maxPrecedence.
  std::unique_ptr<ExprNode> parseExpr_1(std::unique_ptr<ExprNode> lhs,
                                        int maxPrecedence);
  std::unique_ptr<ExprNode> parsePrimary();
  std::unique_ptr<IfStatement> parseIfStatement();
  std::unique_ptr<FuncDefNode> parseFuncDef();
  std::unique_ptr<TryExpr> parseTryExpr();
  std::unique_ptr<RaiseStatement> parseRaiseStmt();
  std::unique_ptr<CmdDefNode> parseCmdDef();

private:
  class NestingScope;

  Token::TokenKind peekKind() const { return Lex.NextTok.Kind; }
  bool peekIs(Token::TokenKind kind) const { return Lex.NextTok.Kind == kind; }
  bool peekIs(char c) const { return peekIs(Token::TokenKind((unsigned char)c)); }
  /// Reports \p message at the lexer's line, unless the parse is being
  /// abandoned, whose one report has been made.
  void error(const char *message);
  /// Reports an unclosed construct and marks the input incomplete.
  void errorIncomplete(const char *message);
  /// False, with the error reported at the line where it opens, for a
  /// string token that runs to the end of the text without its closing
  /// quote.
  bool closedString(const Token &tok);
  /// Consumes the token \p c when it comes next; otherwise reports
  /// \p message, as an unclosed construct when \p unclosed is set, and
  /// returns false.
  bool expect(char c, const char *message, bool unclosed = false);

  std::unique_ptr<ExprList> parseExprList();
  std::unique_ptr<ExprNode> parseExprLoop(std::unique_ptr<ExprNode> lhs,
                                          unsigned lhsHeight,
                                          int maxPrecedence);
  /// `{` command sequence `}` of a fn or defcmd.
  std::unique_ptr<CmdSequence> parseBody();
  /// Reports the nesting limit and abandons the parse.
  void tooDeep();
  /// Records \p height as that of the node about to be returned; false when
  /// the node must be dropped (too high, or the parse is abandoned).
  bool admit(unsigned height);

  /// Recursion depth of the parse in progress.
  unsigned Depth = 0;
  /// Height of the expression most recently returned by a parse function.
  unsigned LastHeight = 0;
  /// Set once the nesting limit has been reported: every construct of the
  /// current parse then yields null without further messages.
  bool Abandoned = false;
  /// Errors reported so far; a command dropped without one is reported.
  unsigned ErrorCount = 0;
};

} // namespace cl
} // namespace vorn

#endif
