//===- Parser.cpp - Parser of the command language ------------------------===//
//
// Every parse function enters a NestingScope, so Depth counts the frames of
// the parse in progress; admit() checks the height of each node built. The
// height is handed from callee to caller in LastHeight, which each function
// sets just before it returns a node. Both limits turn hostile input (ten
// thousand '(' or a million-term sum) into one "Nesting too deep." error
// instead of a stack overflow here or in the recursive walks over the tree.
//
// Once the limit has been reported the parse is abandoned: error() stays
// silent and admit() refuses every node, so the enclosing constructs unwind
// quickly and without a cascade of follow-up messages. The flag is cleared
// when the outermost parse function returns, so a reused parser starts
// afresh.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Parser.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace cl {

class Parser::NestingScope {
public:
  explicit NestingScope(Parser &parser) : P(parser) { ++P.Depth; }
  ~NestingScope() {
    if (--P.Depth == 0)
      P.Abandoned = false;
  }
  NestingScope(const NestingScope &) = delete;
  NestingScope &operator=(const NestingScope &) = delete;

  /// False when the parse must not go deeper.
  bool ok() {
    if (P.Abandoned)
      return false;
    if (P.Depth > MaxNestingDepth) {
      P.tooDeep();
      return false;
    }
    return true;
  }

private:
  Parser &P;
};

Parser::Parser(bool collectErrors) {
  if (collectErrors) {
    Diags.Clients.clear();
    auto client = std::make_unique<StringDiagClient>(true);
    ErrorText = client.get();
    Diags.Clients.push_back(std::move(client));
  }
}

Parser::Parser(const char *text, SourceLoc start)
    : Lex(text, text ? text + std::strlen(text) : nullptr, start) {
  Lex.consumeToken();
}

Parser::~Parser() = default;

void Parser::error(const char *message) {
  if (Abandoned)
    return;
  ++ErrorCount;
  Diags.error(Lex.Loc.Line, "%s", message);
}

void Parser::errorIncomplete(const char *message) {
  if (Abandoned)
    return;
  Incomplete = true;
  error(message);
}

bool Parser::expect(char c, const char *message, bool unclosed) {
  if (!peekIs(c)) {
    if (unclosed)
      errorIncomplete(message);
    else
      error(message);
    return false;
  }
  Lex.consumeToken();
  return true;
}

bool Parser::closedString(const Token &tok) {
  // The lexer runs an open string to the end of the text; a closed one ends
  // with its own opening quote.
  if (tok.Begin && tok.End > tok.Begin && *tok.End == *tok.Begin)
    return true;
  if (Abandoned)
    return false;
  unsigned line = tok.Loc.Line;
  for (const char *p = tok.Begin; p && p <= tok.End; ++p)
    if (*p == '\n' && line > 1)
      --line;
  Incomplete = true;
  ++ErrorCount;
  Diags.error(line, "%s", "Unterminated string.");
  return false;
}

void Parser::tooDeep() {
  error("Nesting too deep.");
  Abandoned = true;
}

bool Parser::admit(unsigned height) {
  if (Abandoned)
    return false;
  if (height > MaxNestingDepth) {
    tooDeep();
    return false;
  }
  LastHeight = height;
  return true;
}

//===-- Command sequences and commands ------------------------------------===//

std::unique_ptr<CmdSequence> Parser::parseCommandSeq() {
  NestingScope scope(*this);
  while (peekIs(';'))
    Lex.consumeToken();
  auto sequence = std::make_unique<CmdSequence>(Lex.NextTok.Loc);
  if (!scope.ok())
    return sequence;
  unsigned height = 0;
  for (;;) {
    const char *start = Lex.NextTok.Begin;
    unsigned startLine = Lex.NextTok.Loc.Line;
    unsigned errorsBefore = ErrorCount;
    std::unique_ptr<ASTNode> command = parseCommand(true);
    if (Abandoned)
      break;
    // A command that consumed text and still gave nothing is an error even
    // when its parser stayed quiet: dropping it would run the rest alone.
    if (!command && Lex.NextTok.Begin != start && ErrorCount == errorsBefore) {
      ++ErrorCount;
      Diags.error(startLine, "%s", "Expected expression in command.");
    }
    if (command) {
      height = std::max(height, LastHeight);
      sequence->Items.push_back(std::move(command));
    }
    if (!peekIs(';'))
      break;
    while (peekIs(';'))
      Lex.consumeToken();
  }
  // A sequence is never null; an over-high one still abandons the parse so
  // that the enclosing construct is dropped.
  admit(height + 1);
  return sequence;
}

std::unique_ptr<ASTNode> Parser::parseCommand(bool quiet) {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  switch (peekKind()) {
  case Token::If:
    return parseIfStatement();
  case Token::While:
  case Token::For:
  case Token::Return:
    error("Unsupported construct.");
    return nullptr;
  case Token::Fn:
    return parseFuncDef();
  case Token::Try:
    return parseTryExpr();
  case Token::Raise:
    return parseRaiseStmt();
  case Token::Defcmd:
    return parseCmdDef();
  default:
    break;
  }
  std::unique_ptr<ExprList> list = parseExprList();
  if (!list && !quiet)
    error("Expected expression in command.");
  return list;
}

std::unique_ptr<ExprList> Parser::parseExprList() {
  auto list = std::make_unique<ExprList>(Lex.NextTok.Loc);
  unsigned height = 0;
  while (!peekIs(Token::Eof) && !peekIs(';')) {
    std::unique_ptr<ExprNode> item = parseExpr();
    if (!item)
      break;
    height = std::max(height, LastHeight);
    list->Items.push_back(std::move(item));
  }
  if (list->Items.empty() || !admit(height + 1))
    return nullptr;
  return list;
}

//===-- Expressions -------------------------------------------------------===//

std::unique_ptr<ExprNode> Parser::parseExpr() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  if (peekIs(Token::Try))
    return parseTryExpr();
  std::unique_ptr<ExprNode> lhs = parsePrimary();
  // The token that starts no primary stays unread for the caller.
  if (!lhs)
    return nullptr;
  return parseExprLoop(std::move(lhs), LastHeight, 100);
}

std::unique_ptr<ExprNode> Parser::parseExpr_1(std::unique_ptr<ExprNode> lhs,
                                              int maxPrecedence) {
  // The height of a tree handed in from outside is not known; the limit
  // then counts what this call adds to it.
  return parseExprLoop(std::move(lhs), 1, maxPrecedence);
}

std::unique_ptr<ExprNode> Parser::parseExprLoop(std::unique_ptr<ExprNode> lhs,
                                                unsigned lhsHeight,
                                                int maxPrecedence) {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  while (Lex.NextTok.isBinOp() &&
         Lex.NextTok.getPrecedence() <= maxPrecedence) {
    Token op = Lex.NextTok;
    int precedence = op.getPrecedence();
    Lex.consumeToken();
    std::unique_ptr<ExprNode> rhs = parsePrimary();
    unsigned rhsHeight = rhs ? LastHeight : 0;
    while (Lex.NextTok.isBinOp() && Lex.NextTok.getPrecedence() < precedence) {
      rhs = parseExprLoop(std::move(rhs), rhsHeight,
                          Lex.NextTok.getPrecedence());
      // An abandoned call consumes nothing; stop rather than retry.
      if (Abandoned)
        return nullptr;
      rhsHeight = rhs ? LastHeight : 0;
    }
    if (!lhs || !rhs)
      return nullptr;
    lhs = std::make_unique<BinOp>(op, std::move(lhs), std::move(rhs));
    lhsHeight = std::max(lhsHeight, rhsHeight) + 1;
    if (!admit(lhsHeight))
      return nullptr;
  }
  if (lhs)
    LastHeight = lhsHeight;
  return lhs;
}

std::unique_ptr<ExprNode> Parser::parsePrimary() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  Token tok = Lex.NextTok;
  switch (uint32_t(tok.Kind)) {
  case Token::Integer:
  case Token::Real:
    Lex.consumeToken();
    if (tok.Kind == Token::Integer && !tok.integerFits()) {
      // Saturating would turn the digits into -1 without a word.
      if (!Abandoned) {
        ++ErrorCount;
        Diags.error(tok.Loc.Line, "Integer literal '%s' does not fit in 64 bits.",
                    tok.getRawString().c_str());
      }
      return nullptr;
    }
    admit(1);
    return std::make_unique<Literal>(tok);
  case Token::String:
    Lex.consumeToken();
    if (!closedString(tok))
      return nullptr;
    admit(1);
    return std::make_unique<String>(tok);
  case Token::Dollar:
    Lex.consumeToken();
    admit(1);
    return std::make_unique<Variable>(tok);
  case '!':
  case '-':
  case '~':
  case Token::DotSlash:
  case Token::DotDotSlash: {
    // The operator takes the whole expression after it: -a + b is -(a + b).
    Lex.consumeToken();
    std::unique_ptr<ExprNode> operand = parseExpr();
    if (!operand || !admit(LastHeight + 1))
      return nullptr;
    return std::make_unique<UnOp>(tok, std::move(operand));
  }
  case '(': {
    Lex.consumeToken();
    std::unique_ptr<ExprNode> inner = parseExpr();
    unsigned height = LastHeight;
    if (!expect(')', "Expected ')'.", true))
      return nullptr;
    if (!inner || !admit(height))
      return nullptr;
    return inner;
  }
  case '%': {
    // Where an operand stands, '%' directly followed by a word is a name,
    // such as the register %l3; modulo only ever follows an operand.
    int c = Lex.getChar();
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return nullptr;
    Lex.consumeToken();
    Token word = Lex.NextTok;
    Lex.consumeToken();
    admit(1);
    return std::make_unique<Symbol>(
        Token(Token::Ident, tok.Begin, word.End, tok.Loc));
  }
  case Token::Ident:
    break;
  default:
    return nullptr;
  }

  Lex.consumeToken();
  if (peekIs('(')) {
    Lex.consumeToken();
    auto call = std::make_unique<FuncCallNode>(tok);
    unsigned height = 0;
    // Reading stops at the first argument that does not parse, which also
    // lets a trailing comma through.
    for (;;) {
      std::unique_ptr<ExprNode> argument = parseExpr();
      if (!argument)
        break;
      height = std::max(height, LastHeight);
      call->Args.push_back(std::move(argument));
      if (!peekIs(','))
        break;
      Lex.consumeToken();
    }
    if (!expect(')', "Expected ')'."))
      return nullptr;
    if (!admit(height + 1))
      return nullptr;
    return call;
  }
  if (peekIs('[')) {
    Lex.consumeToken();
    auto index = std::make_unique<IndexNode>(tok);
    std::unique_ptr<ExprNode> first = parseExpr();
    if (!first) {
      if (peekIs(']'))
        error("Expected expr between '[' and ']'.");
      return nullptr;
    }
    unsigned height = LastHeight;
    index->Indexes.push_back(std::move(first));
    while (peekIs(',')) {
      Lex.consumeToken();
      std::unique_ptr<ExprNode> next = parseExpr();
      if (!next)
        break;
      height = std::max(height, LastHeight);
      index->Indexes.push_back(std::move(next));
    }
    if (!expect(']', "Expected ']'."))
      return nullptr;
    if (!admit(height + 1))
      return nullptr;
    return index;
  }
  admit(1);
  return std::make_unique<Symbol>(tok);
}

//===-- Statements --------------------------------------------------------===//

std::unique_ptr<IfStatement> Parser::parseIfStatement() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  auto statement = std::make_unique<IfStatement>(Lex.NextTok.Loc);
  Lex.consumeToken();

  statement->Cond = parseExpr();
  if (!statement->Cond) {
    error("Expected expression.");
    return nullptr;
  }
  unsigned height = LastHeight;
  if (!expect('{', "Expected '{'."))
    return nullptr;
  statement->Then = parseCommandSeq();
  height = std::max(height, LastHeight);
  if (!expect('}', "Expected '}' at end of then branch.", true))
    return nullptr;

  while (peekIs(Token::Elif)) {
    Lex.consumeToken();
    std::unique_ptr<ExprNode> cond = parseExpr();
    if (!cond) {
      error("Expected expression.");
      return nullptr;
    }
    height = std::max(height, LastHeight);
    if (!expect('{', "Expected '{' after elif expr"))
      return nullptr;
    std::unique_ptr<CmdSequence> branch = parseCommandSeq();
    height = std::max(height, LastHeight);
    if (!expect('}', "Expected '}' after elif statements", true))
      return nullptr;
    statement->Elifs.emplace_back(std::move(cond), std::move(branch));
  }

  if (peekIs(Token::Else)) {
    Lex.consumeToken();
    if (!expect('{', "Expected '{'."))
      return nullptr;
    statement->Else = parseCommandSeq();
    height = std::max(height, LastHeight);
    if (!expect('}', "Expected '}'.", true))
      return nullptr;
  }
  if (!admit(height + 1))
    return nullptr;
  return statement;
}

std::unique_ptr<CmdSequence> Parser::parseBody() {
  if (!expect('{', "Expected command sequence."))
    return nullptr;
  std::unique_ptr<CmdSequence> body = parseCommandSeq();
  if (!expect('}', "Expected end of command seq.", true))
    return nullptr;
  return body;
}

std::unique_ptr<FuncDefNode> Parser::parseFuncDef() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  Lex.consumeToken();
  if (!peekIs(Token::Ident)) {
    error("Expected identifier after func.");
    return nullptr;
  }
  auto definition = std::make_unique<FuncDefNode>(Lex.NextTok);
  Lex.consumeToken();
  if (!expect('(', "Expected parameter list."))
    return nullptr;
  if (peekIs(Token::Ident)) {
    definition->Params.push_back(Lex.NextTok);
    Lex.consumeToken();
    while (peekIs(',')) {
      Lex.consumeToken();
      if (!peekIs(Token::Ident))
        break;
      definition->Params.push_back(Lex.NextTok);
      Lex.consumeToken();
    }
  }
  if (!expect(')', "Expected end of parameter list."))
    return nullptr;
  definition->Body = parseBody();
  if (!definition->Body || !admit(LastHeight + 1))
    return nullptr;
  return definition;
}

std::unique_ptr<CmdDefNode> Parser::parseCmdDef() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  Lex.consumeToken();
  if (!peekIs(Token::Ident)) {
    error("Expected identifier after defcmd.");
    return nullptr;
  }
  auto definition = std::make_unique<CmdDefNode>(Lex.NextTok);
  Lex.consumeToken();
  if (!expect('(', "Expected parameter list."))
    return nullptr;
  while (!peekIs(')')) {
    if (!peekIs(Token::Ident)) {
      error("Expected argument name.");
      return nullptr;
    }
    Token name = Lex.NextTok;
    Lex.consumeToken();
    if (!expect(':', "Expected ':' after argument name."))
      return nullptr;
    if (!peekIs(Token::Ident)) {
      error("Expected type name.");
      return nullptr;
    }
    definition->Params.emplace_back(name, Lex.NextTok);
    Lex.consumeToken();
    if (peekIs(','))
      Lex.consumeToken();
    else if (!peekIs(')')) {
      error("Expected ',' or ')'.");
      return nullptr;
    }
  }
  Lex.consumeToken();
  definition->Body = parseBody();
  if (!definition->Body || !admit(LastHeight + 1))
    return nullptr;
  return definition;
}

std::unique_ptr<TryExpr> Parser::parseTryExpr() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  SourceLoc loc = Lex.NextTok.Loc;
  Lex.consumeToken();
  auto command = std::make_unique<ExprList>(Lex.NextTok.Loc);
  unsigned height = 0;
  for (;;) {
    std::unique_ptr<ExprNode> item = parseExpr();
    if (!item)
      break;
    height = std::max(height, LastHeight);
    command->Items.push_back(std::move(item));
  }
  if (command->Items.empty() || !admit(height + 2))
    return nullptr;
  return std::make_unique<TryExpr>(loc, std::move(command));
}

std::unique_ptr<RaiseStatement> Parser::parseRaiseStmt() {
  NestingScope scope(*this);
  if (!scope.ok())
    return nullptr;
  SourceLoc loc = Lex.NextTok.Loc;
  Lex.consumeToken();
  if (!peekIs(Token::String)) {
    error("Expected string after 'raise'");
    return nullptr;
  }
  Token text = Lex.NextTok;
  Lex.consumeToken();
  if (!closedString(text))
    return nullptr;
  auto statement = std::make_unique<RaiseStatement>(loc, text);
  if (!admit(1))
    return nullptr;
  return statement;
}

} // namespace cl
} // namespace vorn
