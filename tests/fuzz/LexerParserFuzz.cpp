//===- LexerParserFuzz.cpp - Fuzz entry of the command-language front end -===//
//
// One input is driven through every way the system uses the lexer and the
// parser: a plain token walk over the whole text, whole-text parsing as a
// script file is parsed, the line reader's re-parse of a growing text, and
// the field-path parse of the SMP2 runtime. Trees are cloned, detached from
// the text with cloneStrings and read again after the text has been freed,
// so that a token left pointing into the text shows as a use after free
// under AddressSanitizer.
//
// The text is copied into a heap block of exactly the input's size, without
// a terminating NUL, so that reading past the lexer's End is caught too.
// Broken invariants abort, which both libFuzzer and the replay test report.
//
// Built with libFuzzer (VORN_FUZZ) this file also defines the libFuzzer
// entry; otherwise the corpus replay test calls vorn_fuzzLexerParser.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/AST.h"
#include "vorn/Support/CommandLine/Lexer.h"
#include "vorn/Support/CommandLine/Parser.h"
#include "vorn/Support/CommandLine/Token.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

int vorn_fuzzLexerParser(const uint8_t *data, size_t size);

namespace {

using namespace vorn::cl;

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void check(bool condition, const char *what) {
  if (!condition)
    fail(what);
}

/// Reads everything a user of the token may read.
size_t touchToken(const Token &tok, const char *first, const char *last) {
  size_t sum = tok.Kind;
  if (first) {
    check((tok.Begin == nullptr) == (tok.End == nullptr), "Begin and End null together");
    if (tok.Begin) {
      check(tok.Begin >= first && tok.End < last && tok.Begin <= tok.End,
            "token text inside the text");
    }
  }
  sum += tok.getRawString().size();
  switch (tok.Kind) {
  case Token::Integer:
    sum += size_t(tok.getIntegerValue());
    break;
  case Token::Real:
    sum += tok.getRealValue() > 0.0;
    break;
  case Token::Dollar:
    sum += tok.getVarName().size() + tok.getStringValue().size();
    break;
  default:
    if (tok.Kind == Token::String || (Token::Ident <= tok.Kind && tok.Kind <= Token::Return))
      sum += tok.getStringValue().size();
    break;
  }
  if (tok.isBinOp())
    sum += size_t(tok.getPrecedence());
  return sum;
}

/// Walks a tree and reads every token; null where the tree allows none.
size_t touchTree(const ASTNode *node) {
  if (!node)
    return 0;
  size_t sum = node->Kind + node->Loc.Line;
  auto expr = [](const std::unique_ptr<ExprNode> &e) {
    check(e != nullptr, "expression children present");
    return touchTree(e.get());
  };
  switch (node->Kind) {
  case ASTNode::Variable:
    return sum + touchToken(static_cast<const Variable *>(node)->Tok, nullptr, nullptr);
  case ASTNode::Symbol:
    return sum + touchToken(static_cast<const Symbol *>(node)->Tok, nullptr, nullptr);
  case ASTNode::Literal:
    return sum + touchToken(static_cast<const Literal *>(node)->Tok, nullptr, nullptr);
  case ASTNode::String:
    return sum + touchToken(static_cast<const String *>(node)->Tok, nullptr, nullptr);
  case ASTNode::TryExpr: {
    auto *n = static_cast<const TryExpr *>(node);
    check(n->Command && !n->Command->Items.empty(), "try holds a command");
    return sum + touchTree(n->Command.get());
  }
  case ASTNode::BinOp: {
    auto *n = static_cast<const BinOp *>(node);
    check(n->Tok.isBinOp(), "binary operator token");
    return sum + touchToken(n->Tok, nullptr, nullptr) + expr(n->Lhs) + expr(n->Rhs);
  }
  case ASTNode::UnOp: {
    auto *n = static_cast<const UnOp *>(node);
    return sum + touchToken(n->Tok, nullptr, nullptr) + expr(n->Operand);
  }
  case ASTNode::IfStatement: {
    auto *n = static_cast<const IfStatement *>(node);
    sum += expr(n->Cond);
    check(n->Then != nullptr, "then branch present");
    sum += touchTree(n->Then.get());
    for (const IfStatement::ElifPair &elif : n->Elifs) {
      check(elif.second != nullptr, "elif branch present");
      sum += expr(elif.first) + touchTree(elif.second.get());
    }
    return sum + touchTree(n->Else.get());
  }
  case ASTNode::RaiseStatement: {
    auto *n = static_cast<const RaiseStatement *>(node);
    check(n->Tok.Kind == Token::String, "raise holds a string");
    return sum + touchToken(n->Tok, nullptr, nullptr);
  }
  case ASTNode::CmdSequence:
    for (const std::unique_ptr<ASTNode> &item : static_cast<const CmdSequence *>(node)->Items) {
      check(item != nullptr, "sequence items present");
      sum += touchTree(item.get());
    }
    return sum;
  case ASTNode::ExprList: {
    auto *n = static_cast<const ExprList *>(node);
    check(!n->Items.empty(), "command lists are not empty");
    for (const std::unique_ptr<ExprNode> &item : n->Items)
      sum += expr(item);
    return sum;
  }
  case ASTNode::FuncCall: {
    auto *n = static_cast<const FuncCallNode *>(node);
    sum += touchToken(n->Tok, nullptr, nullptr);
    for (const std::unique_ptr<ExprNode> &arg : n->Args)
      sum += expr(arg);
    return sum;
  }
  case ASTNode::Index: {
    auto *n = static_cast<const IndexNode *>(node);
    check(!n->Indexes.empty(), "an index list is not empty");
    sum += touchToken(n->Tok, nullptr, nullptr);
    for (const std::unique_ptr<ExprNode> &index : n->Indexes)
      sum += expr(index);
    return sum;
  }
  case ASTNode::FuncDef: {
    auto *n = static_cast<const FuncDefNode *>(node);
    sum += touchToken(n->Name, nullptr, nullptr);
    for (const Token &param : n->Params)
      sum += touchToken(param, nullptr, nullptr);
    check(n->Body != nullptr, "fn body present");
    return sum + touchTree(n->Body.get());
  }
  case ASTNode::CmdDef: {
    auto *n = static_cast<const CmdDefNode *>(node);
    sum += touchToken(n->Name, nullptr, nullptr) + n->getCmdName().size();
    for (const CmdDefNode::ParamPair &param : n->Params)
      sum += touchToken(param.first, nullptr, nullptr) +
             touchToken(param.second, nullptr, nullptr);
    check(n->Body != nullptr, "defcmd body present");
    return sum + touchTree(n->Body.get());
  }
  }
  fail("unknown node kind");
}

/// Lexes the whole text, stepping over what ends the token stream, and
/// checks that the lexer always moves forward and stays inside the text.
size_t lexEverything(const char *text, size_t size) {
  Lexer lexer(text, text + size);
  size_t sum = 0;
  // Every token but Eof consumes at least one character.
  for (size_t steps = 0; steps <= 2 * size + 2; ++steps) {
    const char *before = lexer.Cur;
    uint32_t lineBefore = lexer.Loc.Line;
    Token tok = lexer.lex();
    check(lexer.Cur >= before && lexer.Cur <= text + size, "Cur moves forward inside");
    check(lexer.Loc.Line >= lineBefore, "lines only grow");
    sum += touchToken(tok, text, text + size);
    if (tok.Kind != Token::Eof) {
      check(lexer.Cur > before, "a token consumes text");
      continue;
    }
    if (lexer.eof())
      return sum;
    if (lexer.Cur == before)
      lexer.consumeChar();
  }
  fail("the lexer did not reach the end");
}

/// Parses the text as a script file is parsed, then resumes after each
/// token that stopped a sequence. The trees are returned detached from the
/// text.
void parseWhole(const char *text, size_t size, std::set<std::string> &strings,
                std::vector<std::unique_ptr<ASTNode>> &clones) {
  Parser parser(true);
  parser.Diags.FileName = "fuzz.vorn";
  parser.Lex.Start = parser.Lex.Cur = text;
  parser.Lex.End = text + size;
  parser.Lex.consumeToken();
  for (size_t rounds = 0; rounds <= size + 1; ++rounds) {
    std::unique_ptr<CmdSequence> seq = parser.parseCommandSeq();
    check(seq != nullptr, "a sequence is never null");
    touchTree(seq.get());
    std::unique_ptr<ASTNode> copy = seq->cloneImpl();
    copy->cloneStrings(strings);
    clones.push_back(std::move(copy));
    if (parser.Lex.NextTok.Kind == Token::Eof)
      return;
    parser.Lex.consumeToken();
  }
  fail("the parser did not reach the end");
}

/// The line reader's way: re-parse the text collected so far after each
/// line, as one command that may be incomplete.
void parseLineByLine(const char *text, size_t size) {
  Parser parser(true);
  const char *end = text + size;
  const char *lineEnd = text;
  for (int lines = 0; lines < 32 && lineEnd < end; ++lines) {
    const char *newline = static_cast<const char *>(std::memchr(lineEnd, '\n', size_t(end - lineEnd)));
    lineEnd = newline ? newline + 1 : end;
    parser.Lex.Start = parser.Lex.Cur = text;
    parser.Lex.End = lineEnd;
    parser.Lex.Loc = SourceLoc(1, 1);
    parser.Lex.InputContinues = false;
    parser.Incomplete = false;
    parser.ErrorText->text.clear();
    parser.Lex.consumeToken();
    // A try without a command is the one construct that fails silently.
    bool startsWithTry = parser.Lex.NextTok.Kind == Token::Try;
    std::unique_ptr<ASTNode> command = parser.parseCommand(false);
    touchTree(command.get());
    check(command != nullptr || !parser.ErrorText->text.empty() || startsWithTry,
          "a failed command is reported");
  }
}

} // namespace

int vorn_fuzzLexerParser(const uint8_t *data, size_t size) {
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  if (size)
    std::memcpy(text.get(), data, size);

  lexEverything(text.get(), size);

  std::set<std::string> strings;
  std::vector<std::unique_ptr<ASTNode>> clones;
  parseWhole(text.get(), size, strings, clones);
  parseLineByLine(text.get(), size);

  // The field-path parse reads a NUL-terminated text.
  {
    std::string path(text.get(), size);
    Parser parser(path.c_str(), SourceLoc(1, 1));
    parser.Diags.Clients.clear();
    std::unique_ptr<ExprNode> expr = parser.parseExpr();
    touchTree(expr.get());
  }

  // Detached trees must not depend on the text any more.
  text.reset();
  for (const std::unique_ptr<ASTNode> &clone : clones)
    touchTree(clone.get());
  return 0;
}

#ifdef VORN_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzLexerParser(data, size);
}
#endif
