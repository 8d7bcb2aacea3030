//===- ParserTest.cpp - Parser and syntax tree of the command language ----===//

#include "vorn/Support/CommandLine/AST.h"
#include "vorn/Support/CommandLine/Parser.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::cl;

namespace {

// Declared ahead of its definition because the tree is mutually recursive: printSeq and printList
// call it for their items, and it calls both of them back for nested nodes.
std::string print(const ASTNode *node);

std::string printSeq(const CmdSequence *seq) {
  // A missing sequence prints as "<null>", which keeps it apart from an empty one, printed as
  // "{}".
  if (!seq)
    return "<null>";
  std::string out = "{";
  // The separator goes before every item but the first, so commands a and b give "{[a]; [b]}".
  for (size_t i = 0; i < seq->Items.size(); ++i)
    out += (i ? "; " : "") + print(seq->Items[i].get());
  return out + "}";
}

// Every item gets a leading space, so an empty list yields an empty string and callers can append
// the result straight after a name: f without arguments gives "(call f)", with a it gives "(call f
// a)".
template <typename List> std::string printList(const List &items) {
  std::string out;
  for (const auto &item : items)
    out += " " + print(item.get());
  return out;
}

/// A compact prefix form of a tree: operators and statements in
/// parentheses, command lists in brackets, sequences in braces.
std::string print(const ASTNode *node) {
  // A null child becomes visible text, so a tree with a missing operand fails a comparison instead
  // of crashing the test run.
  if (!node)
    return "<null>";
  // The casts below are unchecked, so each case must name the class that goes with its Kind. Every
  // case returns, and only a kind without a case leaves the switch.
  switch (node->Kind) {
  case ASTNode::Variable:
    // The raw string keeps the source spelling: "${a b}" keeps its braces, a string its quotes,
    // and 0x10 is not turned into 16. Expected trees have to be written the same way.
    return static_cast<const Variable *>(node)->Tok.getRawString();
  case ASTNode::Symbol:
    return static_cast<const Symbol *>(node)->Tok.getRawString();
  case ASTNode::Literal:
    return static_cast<const Literal *>(node)->Tok.getRawString();
  case ASTNode::String:
    return static_cast<const String *>(node)->Tok.getRawString();
  case ASTNode::TryExpr: {
    auto *n = static_cast<const TryExpr *>(node);
    // The items are taken straight from the inner command, without the brackets an expression list
    // gets on its own: "try a b" prints as "(try a b)", not "(try [a b])".
    return "(try" + printList(n->Command->Items) + ")";
  }
  case ASTNode::BinOp: {
    auto *n = static_cast<const BinOp *>(node);
    return "(" + n->Tok.getRawString() + " " + print(n->Lhs.get()) + " " +
           print(n->Rhs.get()) + ")";
  }
  case ASTNode::UnOp: {
    auto *n = static_cast<const UnOp *>(node);
    return "(" + n->Tok.getRawString() + " " + print(n->Operand.get()) + ")";
  }
  case ASTNode::IfStatement: {
    auto *n = static_cast<const IfStatement *>(node);
    std::string out = "(if " + print(n->Cond.get()) + " " + printSeq(n->Then.get());
    // Each entry pairs a condition with its body, and they print in list order.
    for (const auto &elif : n->Elifs)
      out += " elif " + print(elif.first.get()) + " " + printSeq(elif.second.get());
    // Else is null when there is no else branch, which prints nothing; an empty else block would
    // print " else {}".
    if (n->Else)
      out += " else " + printSeq(n->Else.get());
    return out + ")";
  }
  case ASTNode::RaiseStatement:
    return "(raise " + static_cast<const RaiseStatement *>(node)->Tok.getRawString() +
           ")";
  case ASTNode::CmdSequence:
    return printSeq(static_cast<const CmdSequence *>(node));
  case ASTNode::ExprList: {
    auto *n = static_cast<const ExprList *>(node);
    std::string items = printList(n->Items);
    // Drops the leading space that printList adds, so " a b" becomes "[a b]". The empty check is
    // needed because substr(1) throws std::out_of_range on an empty string.
    return "[" + (items.empty() ? items : items.substr(1)) + "]";
  }
  case ASTNode::FuncCall: {
    auto *n = static_cast<const FuncCallNode *>(node);
    return "(call " + n->Tok.getRawString() + printList(n->Args) + ")";
  }
  case ASTNode::Index: {
    auto *n = static_cast<const IndexNode *>(node);
    return "(index " + n->Tok.getRawString() + printList(n->Indexes) + ")";
  }
  case ASTNode::FuncDef: {
    auto *n = static_cast<const FuncDefNode *>(node);
    std::string params;
    // Parameters are tokens held by value, not nodes, so printList cannot take them. The still
    // empty result marks the first one, which gets no space before it.
    for (const Token &param : n->Params)
      params += (params.empty() ? "" : " ") + param.getRawString();
    return "(fn " + n->Name.getRawString() + " (" + params + ") " +
           printSeq(n->Body.get()) + ")";
  }
  case ASTNode::CmdDef: {
    auto *n = static_cast<const CmdDefNode *>(node);
    std::string params;
    // The pair holds the name first and the type second: "(a: int, b: obj,)" gives "a:int b:obj".
    for (const auto &param : n->Params)
      params += (params.empty() ? "" : " ") + param.first.getRawString() + ":" +
                param.second.getRawString();
    return "(defcmd " + n->Name.getRawString() + " (" + params + ") " +
           printSeq(n->Body.get()) + ")";
  }
  }
  // Printing the number lets a failed comparison show which kind has no case above.
  return "<kind " + std::to_string(node->Kind) + ">";
}

// Removes the three escape sequences listed here, so expected messages can be written as plain
// text. It serves both the collected error text and captured standard error.
std::string stripColours(std::string text) {
  for (const char *code : {"\033[31m", "\033[33m", "\033[0m"})
    for (size_t at; (at = text.find(code)) != std::string::npos;)
      text.erase(at, std::strlen(code));
  return text;
}

// Selects the parser method that parse() calls. Cmd and QuietCmd both lead to parseCommand and
// differ only in its bool argument, which decides whether an empty command is reported.
enum Entry { Seq, Cmd, QuietCmd, Expr };

// Holds copies only, because the parser and the tree are gone once parse() returns. An empty Tree
// means the parser returned null; an empty sequence would be "{}".
struct Result {
  std::string Tree;
  std::string Errors;
  bool Incomplete;
  // Kind of the lookahead token left when parsing ended; Token::Eof shows that the whole input was
  // used.
  uint32_t NextKind;
};

/// Parses \p text the way a line reader does: a collecting parser pointed
/// at the text.
Result parse(const std::string &text, Entry entry) {
  // Built with true, the parser has a non-null ErrorText that gathers the messages; the
  // constructor that takes a text leaves ErrorText null.
  Parser parser(true);
  parser.Diags.FileName = "t.vorn";
  // The lexer reads the caller's buffer in place, so the text must outlive the parse and any use
  // of the tree's tokens. Here the tree is printed into a new string before returning.
  parser.Lex.Start = parser.Lex.Cur = text.data();
  parser.Lex.End = text.data() + text.size();
  parser.Lex.Loc = SourceLoc(1, 1);
  // Loads the first token as lookahead. It has to follow the setup of pointers and location, and
  // precede the parse call, which starts from that token.
  parser.Lex.consumeToken();
  std::unique_ptr<ASTNode> tree;
  switch (entry) {
  case Seq:
    tree = parser.parseCommandSeq();
    break;
  case Cmd:
    tree = parser.parseCommand(false);
    break;
  case QuietCmd:
    tree = parser.parseCommand(true);
    break;
  case Expr:
    tree = parser.parseExpr();
    break;
  }
  return {tree ? print(tree.get()) : "", stripColours(parser.ErrorText->text),
          parser.Incomplete, parser.Lex.NextTok.Kind};
}

TEST(Parser, TreesOfValidInput) {
  struct Case {
    Entry E;
    const char *Text;
    const char *Tree;
  };
  // A prefix operator takes the expression to its right as operand, so "-1 + 2" is the negated
  // sum. Binary operators of one rank group from the left, even '=': "a = b = c" is (= (= a b) c).
  // An operator after a word continues the expression, so "cmd -5" is one subtraction and not a
  // command with an argument.
  const Case cases[] = {
      // Precedence and grouping.
      {Expr, "-1 + 2", "(- (+ 1 2))"},
      {Expr, "-a + b", "(- (+ a b))"},
      {Expr, "!a == b", "(! (== a b))"},
      {Expr, "2 * 3 + 4", "(+ (* 2 3) 4)"},
      {Expr, "2 + 3 * 4", "(+ 2 (* 3 4))"},
      {Expr, "1 << 2 + 3", "(<< 1 (+ 2 3))"},
      {Expr, "a == 1 & b == 2", "(& (== a 1) (== b 2))"},
      {Expr, "a | b ^ c & d", "(| a (^ b (& c d)))"},
      {Expr, "a != b", "(!= a b)"},
      {Expr, "a && b", "(&& a b)"},
      {Expr, "a = b = c", "(= (= a b) c)"},
      {Expr, "a - b - c", "(- (- a b) c)"},
      {Expr, "x = 1 + 2 * 3 < 7", "(= x (< (+ 1 (* 2 3)) 7))"},
      {Expr, "obj.prop = 5", "(= (. obj prop) 5)"},
      {Expr, "a.b.c", "(. (. a b) c)"},
      {Expr, "a ? b : c", "(? a (: b c))"},
      {Expr, "a ! b", "(! a b)"},
      {Expr, "(1 + 2) * 3", "(* (+ 1 2) 3)"},
      {Expr, "~a", "(~ a)"},
      {Expr, "./x/y", "(./ (/ x y))"},
      {Expr, "../a", "(../ a)"},
      // Primaries.
      {Expr, "$x", "$x"},
      {Expr, "${a b}", "${a b}"},
      {Expr, "\"s t\"", "\"s t\""},
      {Expr, "1.5", "1.5"},
      {Expr, "0x10", "0x10"},
      {Expr, "f()", "(call f)"},
      {Expr, "f(a,)", "(call f a)"},
      {Expr, "f(a, b + 1)", "(call f a (+ b 1))"},
      {Expr, "m[1, 2]", "(index m 1 2)"},
      {Expr, "m[1,]", "(index m 1)"},
      {Expr, "cpu0.regs[3].x", "(. (. cpu0 (index regs 3)) x)"},
      {Expr, "(try cmd arg)", "(try cmd arg)"},
      {Expr, "try a b", "(try a b)"},
      // '%' and a word where an operand stands is a name; after an
      // operand it is modulo.
      {Expr, "%l3", "%l3"},
      {Expr, "%asr17 + 1", "(+ %asr17 1)"},
      {Expr, "a % b", "(% a b)"},
      {Expr, "a %b", "(% a b)"},
      {Expr, "$n%$m", "(% $n $m)"},
      {Expr, "7 % %l3", "(% 7 %l3)"},
      {Seq, "cpu0.setReg reg=%l3 value=5",
       "{[(. cpu0 setReg) (= reg %l3) (= value 5)]}"},
      // Commands and sequences.
      {Seq, "", "{}"},
      {Seq, ";;\n\n  ;\n", "{}"},
      {Seq, "cmd a b=1 c", "{[cmd a (= b 1) c]}"},
      {Seq, "a; b\nc\n", "{[a]; [b]; [c]}"},
      {Seq, "cpu0.reset", "{[(. cpu0 reset)]}"},
      {Seq, "x = (try cmd arg)", "{[(= x (try cmd arg))]}"},
      {Seq, "f(try cmd)", "{[(call f (try cmd))]}"},
      {Seq, "try cmd arg; b", "{(try cmd arg); [b]}"},
      {Seq, "cmd -5", "{[(- cmd 5)]}"},
      {Seq, "load ./a/b.elf", "{[load (./ (/ a (. b elf)))]}"},
      {Seq, "raise \"boom\"", "{(raise \"boom\")}"},
      {Seq, "if x { a }", "{(if x {[a]})}"},
      {Seq, "if x { a } elif y { b } elif z { } else { c; d }",
       "{(if x {[a]} elif y {[b]} elif z {} else {[c]; [d]})}"},
      {Seq, "if x {\n  a\n} else {\n  b\n}\nc", "{(if x {[a]} else {[b]}); [c]}"},
      {Seq, "fn f() { }", "{(fn f () {})}"},
      {Seq, "fn f(a, b,) { x }", "{(fn f (a b) {[x]})}"},
      {Seq, "defcmd f() { }", "{(defcmd f () {})}"},
      {Seq, "defcmd f(a: int, b: obj,) {\n if $a { x }\n}",
       "{(defcmd f (a:int b:obj) {(if $a {[x]})})}"},
  };
  for (const Case &c : cases) {
    // All rows share the same checks, so the trace is what names the failing input.
    SCOPED_TRACE(c.Text);
    Result r = parse(c.Text, c.E);
    EXPECT_EQ(r.Tree, c.Tree);
    EXPECT_EQ(r.Errors, "");
    EXPECT_FALSE(r.Incomplete);
    // Without this check, a parse that stopped early but built the expected tree would pass.
    EXPECT_EQ(r.NextKind, Token::Eof);
  }
}

TEST(Parser, SyntaxErrors) {
  struct Case {
    Entry E;
    const char *Text;
    const char *Errors;
    // Tells a line reader whether further lines could complete the command: true for "if x { a",
    // false for "if x a". A group without its ')' sets it even when another token stands there, as
    // in "(a b)", while an open call or index, "f(1, 2" or "a[1", does not.
    bool Incomplete;
  };
  const Case cases[] = {
      {Cmd, "while x { }", "t.vorn:1: error: Unsupported construct.\n", false},
      {Cmd, "for x", "t.vorn:1: error: Unsupported construct.\n", false},
      {Cmd, "ret 1", "t.vorn:1: error: Unsupported construct.\n", false},
      {Cmd, ";\n\n", "t.vorn:1: error: Expected expression in command.\n", false},
      {Cmd, "", "t.vorn:1: error: Expected expression in command.\n", false},
      {Cmd, "if { a }", "t.vorn:1: error: Expected expression.\n", false},
      {Cmd, "if x a", "t.vorn:1: error: Expected '{'.\n", false},
      {Cmd, "if x\n{ a }", "t.vorn:2: error: Expected '{'.\n", false},
      {Cmd, "if x { a", "t.vorn:1: error: Expected '}' at end of then branch.\n", true},
      {Cmd, "if x {\n a\n", "t.vorn:3: error: Expected '}' at end of then branch.\n",
       true},
      {Cmd, "if x { a } elif { b }", "t.vorn:1: error: Expected expression.\n", false},
      {Cmd, "if x { a } elif y b }", "t.vorn:1: error: Expected '{' after elif expr\n",
       false},
      {Cmd, "if x { a } elif y { b",
       "t.vorn:1: error: Expected '}' after elif statements\n", true},
      {Cmd, "if x { a } else b", "t.vorn:1: error: Expected '{'.\n", false},
      {Cmd, "if x { a } else { b", "t.vorn:1: error: Expected '}'.\n", true},
      {Cmd, "fn (a) { }", "t.vorn:1: error: Expected identifier after func.\n", false},
      {Cmd, "defcmd { }", "t.vorn:1: error: Expected identifier after defcmd.\n", false},
      {Cmd, "fn f { }", "t.vorn:1: error: Expected parameter list.\n", false},
      {Cmd, "defcmd f { }", "t.vorn:1: error: Expected parameter list.\n", false},
      {Cmd, "fn f(a b) { }", "t.vorn:1: error: Expected end of parameter list.\n", false},
      {Cmd, "fn f(a,,b) { }", "t.vorn:1: error: Expected end of parameter list.\n", false},
      {Cmd, "defcmd f(: int) { }", "t.vorn:1: error: Expected argument name.\n", false},
      {Cmd, "defcmd f(a, ) { }", "t.vorn:1: error: Expected ':' after argument name.\n",
       false},
      {Cmd, "defcmd f(a int) { }", "t.vorn:1: error: Expected ':' after argument name.\n",
       false},
      {Cmd, "defcmd f(a: ) { }", "t.vorn:1: error: Expected type name.\n", false},
      {Cmd, "defcmd f(a: int b: int) { }", "t.vorn:1: error: Expected ',' or ')'.\n",
       false},
      {Cmd, "fn f() x", "t.vorn:1: error: Expected command sequence.\n", false},
      {Cmd, "defcmd f(a: int) x", "t.vorn:1: error: Expected command sequence.\n", false},
      {Cmd, "fn f() { x", "t.vorn:1: error: Expected end of command seq.\n", true},
      {Cmd, "defcmd f() {\n x\n", "t.vorn:3: error: Expected end of command seq.\n",
       true},
      {Cmd, "raise x", "t.vorn:1: error: Expected string after 'raise'\n", false},
      {Cmd, "raise", "t.vorn:1: error: Expected string after 'raise'\n", false},
      {Cmd, "(1 + 2", "t.vorn:1: error: Expected ')'.\n"
                      "t.vorn:1: error: Expected expression in command.\n",
       true},
      {Cmd, "(a b)", "t.vorn:1: error: Expected ')'.\n"
                     "t.vorn:1: error: Expected expression in command.\n",
       true},
      {Cmd, "f(1, 2", "t.vorn:1: error: Expected ')'.\n"
                      "t.vorn:1: error: Expected expression in command.\n",
       false},
      {Cmd, "a[]", "t.vorn:1: error: Expected expr between '[' and ']'.\n"
                   "t.vorn:1: error: Expected expression in command.\n",
       false},
      {Cmd, "a[1", "t.vorn:1: error: Expected ']'.\n"
                   "t.vorn:1: error: Expected expression in command.\n",
       false},
      {Cmd, "x = try cmd arg", "t.vorn:1: error: Expected expression in command.\n",
       false},
      // Errors without a message of their own.
      {QuietCmd, "a + )", "", false},
      {QuietCmd, "- ", "", false},
      {QuietCmd, "m[)", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Result r = parse(c.Text, c.E);
    // Empty means null here, so a failed command hands out no partial tree.
    EXPECT_EQ(r.Tree, "");
    EXPECT_EQ(r.Errors, c.Errors);
    EXPECT_EQ(r.Incomplete, c.Incomplete);
  }
}

// An open string is reported at the line where it opens and marks the
// input incomplete; a literal beyond 64 bits is reported where it stands.
// The first error is the one that counts; what the parser made of the rest
// is not run.
TEST(Parser, OpenStringsAndLiteralsBeyond64Bits) {
  struct Case {
    const char *Text;
    const char *FirstError;
    bool Incomplete;
  };
  const Case cases[] = {
      {"echo \"abc", "t.vorn:1: error: Unterminated string.\n", true},
      {"echo 'a\nb\nc", "t.vorn:1: error: Unterminated string.\n", true},
      {"echo ok\necho \"x\ny", "t.vorn:2: error: Unterminated string.\n",
       true},
      {"raise \"oops", "t.vorn:1: error: Unterminated string.\n", true},
      {"x = 18446744073709551616",
       "t.vorn:1: error: Integer literal '18446744073709551616' does not fit "
       "in 64 bits.\n",
       false},
      {"\nhex(0x1_0000_0000_0000_0000)",
       "t.vorn:2: error: Integer literal '0x1_0000_0000_0000_0000' does not "
       "fit in 64 bits.\n",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Result r = parse(c.Text, Seq);
    // Keeps the first message with its newline. If there is no error, find returns npos, npos + 1
    // wraps to 0 and the result is empty, so the comparison fails cleanly.
    EXPECT_EQ(r.Errors.substr(0, r.Errors.find('\n') + 1), c.FirstError);
    EXPECT_EQ(r.Incomplete, c.Incomplete);
  }
  // Closed strings and literals that fit give no error.
  for (const char *text : {"echo \"a\nb\"", "echo ''", "hex(18446744073709551615)",
                           "raise 'x'"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse(text, Seq).Errors, "");
  }
}

// The tree "{}" looks just like that of empty input. Only the error text and the lookahead, still
// at the keyword, tell a caller that input was left over.
TEST(Parser, UnsupportedConstructConsumesNothing) {
  Result r = parse("while x { }", Seq);
  EXPECT_EQ(r.Tree, "{}");
  EXPECT_EQ(r.Errors, "t.vorn:1: error: Unsupported construct.\n");
  EXPECT_EQ(r.NextKind, Token::While);
}

TEST(Parser, SequenceStopsAtATokenThatCannotContinueIt) {
  struct Case {
    const char *Text;
    const char *Tree;
    // Tokens of a single character use the character itself as their kind, hence the casts;
    // keywords, newline and end of input have named kinds.
    uint32_t NextKind;
  };
  // A closing '}' or ')' is left as lookahead for whoever opened it, and the commands before it
  // are kept. In the "(b" row the group fails at the newline, so only that command is lost and c
  // is still parsed. Errors are not compared here, since some of these rows do produce them.
  const Case cases[] = {
      {"a b } c", "{[a b]}", Token::TokenKind('}')},
      {"a\nb )\nc", "{[a]; [b]}", Token::TokenKind(')')},
      {"x = try cmd\ny", "{}", Token::Try},
      {"a \\\n\nb", "{[a]}", Token::Newline},
      {"a _b", "{[a]}", Token::Eof},
      // A failed command is dropped; the sequence goes on after ';'.
      {"a\n(b\nc", "{[a]; [c]}", Token::Eof},
      {"a\nx = \nc", "{[a]; [c]}", Token::Eof},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Result r = parse(c.Text, Seq);
    EXPECT_EQ(r.Tree, c.Tree);
    EXPECT_EQ(r.NextKind, c.NextKind);
  }
}

// The quiet form still returns null for an empty command; only the message is dropped that
// parseCommand(false) gives for the same kind of input.
TEST(Parser, QuietCommandReportsNothingForAnEmptyCommand) {
  Result r = parse(";", QuietCmd);
  EXPECT_EQ(r.Tree, "");
  EXPECT_EQ(r.Errors, "");
}

TEST(Parser, ErrorsGoToStandardErrorWithFileAndLine) {
  Parser parser("a\nb\nraise x\n", SourceLoc(1, 1));
  // With no collecting text, messages go to standard error, so the capture has to begin before the
  // parse.
  ASSERT_EQ(parser.ErrorText, nullptr);
  parser.Diags.FileName = "setup.vorn";
  ::testing::internal::CaptureStderr();
  std::unique_ptr<CmdSequence> seq = parser.parseCommandSeq();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stripColours(err), "setup.vorn:3: error: Expected string after 'raise'\n");
  // The failed raise is dropped, while the two commands before it stay in the sequence.
  EXPECT_EQ(printSeq(seq.get()), "{[a]; [b]}");
}

TEST(Parser, StartLocationShiftsReportedLines) {
  Parser parser("\n\nif x {", SourceLoc(40, 1));
  // Replaces the parser's own clients, so that the string client is the only receiver.
  parser.Diags.Clients.clear();
  auto client = std::make_unique<StringDiagClient>(false);
  // The pointer is taken before the move, because Clients owns the object afterwards; it stays
  // valid as long as the parser keeps that client.
  StringDiagClient *text = client.get();
  parser.Diags.Clients.push_back(std::move(client));
  parser.parseCommandSeq();
  EXPECT_EQ(text->text, "42: error: Expected '}' at end of then branch.\n");
  EXPECT_TRUE(parser.Incomplete);
}

TEST(Parser, NodeLocationsAndTokens) {
  std::string text = "cmd a=1\n  if $x {\n b }";
  Parser parser(text.c_str(), SourceLoc(1, 1));
  std::unique_ptr<CmdSequence> seq = parser.parseCommandSeq();
  // An ASSERT, because the lines below index both items and must not run if the count is wrong.
  ASSERT_EQ(seq->Items.size(), 2u);
  EXPECT_EQ(seq->Loc.Line, 1u);
  auto *list = static_cast<ExprList *>(seq->Items[0].get());
  ASSERT_EQ(list->Kind, ASTNode::ExprList);
  EXPECT_EQ(list->Loc.Col, 4u); // after "cmd"
  auto *assign = static_cast<BinOp *>(list->Items[1].get());
  ASSERT_EQ(assign->Kind, ASTNode::BinOp);
  EXPECT_EQ(assign->Tok.Kind, Token::TokenKind('='));
  // In "cmd a=1" the a is column 5 and '=' column 6, so the node's location lies just past its
  // operator. The if statement below follows the same rule: the keyword fills columns 3 and 4, and
  // the location is column 5.
  EXPECT_EQ(assign->Loc.Col, 7u);
  EXPECT_EQ(assign->Annotation, nullptr);
  auto *ifs = static_cast<IfStatement *>(seq->Items[1].get());
  ASSERT_EQ(ifs->Kind, ASTNode::IfStatement);
  EXPECT_EQ(ifs->Loc.Line, 2u);
  EXPECT_EQ(ifs->Loc.Col, 5u);
  EXPECT_EQ(ifs->Else, nullptr);
  EXPECT_EQ(ifs->Cond->Kind, ASTNode::Variable);
  // getVarName drops the '$' that getRawString keeps.
  EXPECT_EQ(static_cast<Variable *>(ifs->Cond.get())->Tok.getVarName(), "x");
}

// '.' groups from the left, so the last field is at the top and the root of the path at the bottom
// of the Lhs chain. An index belongs to the name before it: "inst.arr[2].field" is (. (. inst
// (index arr 2)) field), with the index node on the Rhs of the inner dot.
TEST(Parser, FieldPathsAsTheModelRuntimeReadsThem) {
  Parser parser("inst.arr[2].field", SourceLoc(1, 1));
  std::unique_ptr<ExprNode> path = parser.parseExpr();
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->Kind, ASTNode::BinOp);
  auto *outer = static_cast<BinOp *>(path.get());
  EXPECT_EQ(outer->Tok.Kind, Token::TokenKind('.'));
  ASSERT_EQ(outer->Rhs->Kind, ASTNode::Symbol);
  EXPECT_EQ(static_cast<Symbol *>(outer->Rhs.get())->Tok.getStringValue(), "field");
  ASSERT_EQ(outer->Lhs->Kind, ASTNode::BinOp);
  auto *inner = static_cast<BinOp *>(outer->Lhs.get());
  EXPECT_EQ(static_cast<Symbol *>(inner->Lhs.get())->Tok.getStringValue(), "inst");
  ASSERT_EQ(inner->Rhs->Kind, ASTNode::Index);
  auto *index = static_cast<IndexNode *>(inner->Rhs.get());
  EXPECT_EQ(index->Tok.getStringValue(), "arr");
  ASSERT_EQ(index->Indexes.size(), 1u);
  ASSERT_EQ(index->Indexes[0]->Kind, ASTNode::Literal);
  EXPECT_EQ(static_cast<Literal *>(index->Indexes[0].get())->Tok.getIntegerValue(), 2u);

  // On empty input parseExpr returns null, so callers must check the result before using it.
  Parser empty("", SourceLoc(1, 1));
  EXPECT_EQ(empty.parseExpr(), nullptr);
}

TEST(Parser, ReusedLikeALineReader) {
  Parser parser(true);
  ASSERT_NE(parser.ErrorText, nullptr);
  ASSERT_EQ(parser.Diags.Clients.size(), 1u);
  // Runs one command from the start of the given text on the same parser. The texts are named
  // variables because the lexer points into them without owning them.
  auto attempt = [&](const std::string &text) {
    parser.Lex.Start = parser.Lex.Cur = text.data();
    parser.Lex.End = text.data() + text.size();
    parser.Lex.Loc = SourceLoc(1, 1);
    // The flags and the old messages are cleared before consumeToken, so anything the first token
    // sets or reports belongs to this attempt.
    parser.Lex.InputContinues = false;
    parser.Incomplete = false;
    parser.ErrorText->text.clear();
    parser.Lex.consumeToken();
    return parser.parseCommand(false) != nullptr;
  };
  std::string first = "if x {";
  EXPECT_FALSE(attempt(first));
  EXPECT_TRUE(parser.Incomplete);
  // The reader parses the whole text again with the new lines added; it does not feed in just the
  // continuation.
  std::string second = "if x {\n a\n}";
  EXPECT_TRUE(attempt(second));
  EXPECT_FALSE(parser.Incomplete);
  EXPECT_EQ(parser.ErrorText->text, "");
  std::string third = "echo \"open";
  // An open string still yields a tree, so success of parseCommand is not enough to run the
  // command. InputContinues is the flag that asks for more, and a trailing backslash sets it too.
  EXPECT_TRUE(attempt(third));
  EXPECT_TRUE(parser.Lex.InputContinues);
  std::string fourth = "a \\";
  EXPECT_TRUE(attempt(fourth));
  EXPECT_TRUE(parser.Lex.InputContinues);
}

TEST(Parser, CloneIsDeepAndCloneStringsDetachesFromTheText) {
  // Held by pointer so that the test can free the text while the copy is still in use.
  auto text = std::make_unique<std::string>(
      "defcmd setup(cpu: obj, n: int) {\n"
      "  if $n == 0x10 { $cpu.reset } elif f(n, m[1]) { raise \"no\" }\n"
      "  x = (try cmd \"arg\") + -n\n"
      "}");
  Parser parser(text->c_str(), SourceLoc(1, 1));
  std::unique_ptr<CmdSequence> seq = parser.parseCommandSeq();
  ASSERT_EQ(seq->Items.size(), 1u);
  // Printed while the source text is alive; the string owns its characters and serves as the
  // reference at the end.
  const std::string printed = printSeq(seq.get());
  ASSERT_EQ(printed, "{(defcmd setup (cpu:obj n:int) {(if (== $n 0x10) {[(. $cpu "
                     "reset)]} elif (call f n (index m 1)) {(raise \"no\")}); [(= "
                     "x (+ (try cmd \"arg\") (- n)))]})}");

  std::unique_ptr<ASTNode> copy = seq->Items[0]->cloneImpl();
  ASSERT_EQ(copy->Kind, ASTNode::CmdDef);
  auto *def = static_cast<CmdDefNode *>(copy.get());
  EXPECT_EQ(def->getCmdName(), "setup");
  EXPECT_EQ(def->Loc.Line, 1u);
  // Different Body pointers show that children are copied and not shared.
  EXPECT_NE(def->Body.get(), static_cast<CmdDefNode *>(seq->Items[0].get())->Body.get());

  std::set<std::string> strings;
  // Moves the copy's token texts into the set. A std::set never relocates its elements, so
  // pointers into earlier entries survive later inserts; the set must live as long as the copy's
  // tokens are read.
  copy->cloneStrings(strings);
  // Equal texts share one entry: "n" appears four times, "==" once.
  EXPECT_EQ(strings.count("n"), 1u);
  EXPECT_EQ(strings.count("\"no\""), 1u);
  EXPECT_EQ(strings.count("setup"), 1u);
  const char *nameText = def->Name.Begin;
  EXPECT_EQ(nameText, strings.find("setup")->data());

  // Destroy the original tree and overwrite and free its text.
  seq.reset();
  // Freed memory often keeps its old bytes. Without the overwrite, a token still pointing there
  // might print the right text and hide the mistake.
  std::fill(text->begin(), text->end(), '#');
  text.reset();
  // The copy is the single command without its sequence, so the braces that printSeq put into the
  // reference are added by hand.
  EXPECT_EQ("{" + print(copy.get()) + "}", printed);
  EXPECT_EQ(def->Params[1].second.getRawString(), "int");
}

TEST(Parser, CloneKeepsKindsLocationsAndAnnotation) {
  Parser parser("f(a, b[1]) - ~c", SourceLoc(5, 1));
  std::unique_ptr<ExprNode> expr = parser.parseExpr();
  ASSERT_NE(expr, nullptr);
  // Only the address matters and the value is never read. The clone copies the annotation pointer
  // itself, so both trees refer to the same object.
  int marker;
  expr->Annotation = &marker;
  std::unique_ptr<ExprNode> copy = expr->clone();
  EXPECT_EQ(copy->Kind, expr->Kind);
  EXPECT_EQ(copy->Loc.Line, 5u);
  EXPECT_EQ(copy->Loc.Col, expr->Loc.Col);
  EXPECT_EQ(copy->Annotation, &marker);
  EXPECT_EQ(print(copy.get()), print(expr.get()));
  EXPECT_EQ(print(copy.get()), "(- (call f a (index b 1)) (~ c))");
}

// Logs the callbacks in order, so a test can compare what accept visits. Node kinds without an
// override here, such as raise and try, leave no entry.
class RecordingVisitor : public ASTVisitor {
public:
  std::vector<std::string> Calls;
  void visitBinOp(BinOp *n) override { Calls.push_back("binop " + n->Tok.getRawString()); }
  void visitUnOp(UnOp *) override { Calls.push_back("unop"); }
  void visitVariable(Variable *n) override { Calls.push_back("var " + n->Tok.getRawString()); }
  void visitSymbol(Symbol *n) override { Calls.push_back("sym " + n->Tok.getRawString()); }
  void visitString(String *) override { Calls.push_back("string"); }
  void visitLiteral(Literal *n) override { Calls.push_back("lit " + n->Tok.getRawString()); }
  void visitIfStatement(IfStatement *) override { Calls.push_back("if"); }
  void visitFuncCallNode(FuncCallNode *) override { Calls.push_back("call"); }
  void visitIndexNode(IndexNode *) override { Calls.push_back("index"); }
};

TEST(Parser, AcceptOfCommandLists) {
  struct Case {
    const char *Text;
    const char *Stderr;
    std::vector<std::string> Calls;
  };
  // For a command, accept reports the name and the value of each assignment, but neither the
  // command word nor the plain argument c. Elsewhere it does not descend by itself: "1 + 2" gives
  // only the operator and "f(1)" only the call. The label on standard error depends on the form of
  // the command, and definitions print the same one as calls.
  const Case cases[] = {
      {"cmd a=1 b=$x c", "command invocation\n", {"sym a", "lit 1", "sym b", "var $x"}},
      {"f(1)", "visit func call\n", {"call"}},
      {"a.b", "property or method access\n", {}},
      {"x = 1", "var assignment\n", {}},
      {"1 + 2", "", {"binop +"}},
      {"$x", "other expression list\n", {}},
      {"if x { }", "", {"if"}},
      {"fn f() { }", "visit func call\n", {}},
      {"defcmd f() { }", "visit func call\n", {}},
      {"raise \"r\"", "", {}},
      {"try a", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Parser parser(c.Text, SourceLoc(1, 1));
    std::unique_ptr<ASTNode> command = parser.parseCommand(false);
    ASSERT_NE(command, nullptr);
    RecordingVisitor visitor;
    ::testing::internal::CaptureStderr();
    command->accept(&visitor);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Stderr);
    EXPECT_EQ(visitor.Calls, c.Calls);
  }
}

/// Runs \p body on a thread with a small stack, so that unbounded recursion
/// shows as a crash even where the main thread's stack would hide it.
void onSmallStack(const std::function<void()> &body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1024 * 1024);
  pthread_t thread;
  // pthread_create needs a plain function pointer, which a lambda converts to only when it
  // captures nothing, so body travels through the void pointer. The const_cast serves that
  // parameter alone; the lambda casts back to const.
  auto run = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()> *>(&body)),
            0);
  // Waiting here keeps body, and everything it captures by reference, alive until the thread is
  // done.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string repeat(const std::string &chunk, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += chunk;
  return out;
}

TEST(Parser, DeepNestingIsOneErrorNotAStackOverflow) {
  struct Case {
    const char *Name;
    std::string Text;
  };
  // The chains contain no brackets, but grouping from the left adds one tree level per operator. A
  // recursive walk, such as print or the destruction of the nodes, would go just as deep, so the
  // limit has to cover them as well.
  const std::vector<Case> cases = {
      {"parentheses", repeat("(", 10000)},
      {"closed parentheses", repeat("(", 10000) + "x" + repeat(")", 10000)},
      {"prefix operators", repeat("-", 10000) + "x"},
      {"path prefixes", repeat("./", 10000) + "x"},
      {"calls", repeat("f(", 10000)},
      {"indexes", repeat("m[", 10000)},
      {"try", repeat("try (", 10000)},
      {"operator chain", "x" + repeat(" + x", 100000)},
      {"member chain", "x" + repeat(".x", 100000)},
      {"assignment chain", "x" + repeat(" = x", 100000)},
      {"mixed", repeat("a + (b * -", 5000)},
      {"if blocks", repeat("if x {\n", 10000)},
      {"closed if blocks", repeat("if x {", 10000) + repeat("}", 10000)},
      {"defcmd bodies", repeat("defcmd f() {", 10000)},
      {"fn bodies", repeat("fn f() {", 10000)},
      {"elif conditions", "if x { } elif " + repeat("(", 10000)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    onSmallStack([&] {
      for (Entry entry : {Seq, Cmd}) {
        Result r = parse(c.Text, entry);
        EXPECT_EQ(r.Errors.find("error: Nesting too deep.\n") == std::string::npos, false)
            << r.Errors;
        // Reported once, and nothing else: the parse is abandoned.
        EXPECT_EQ(r.Errors.find("error:"), r.Errors.rfind("error:")) << r.Errors;
        // Although brackets are still open, the input must not count as incomplete: a line reader
        // would keep asking for lines that cannot repair it.
        EXPECT_FALSE(r.Incomplete);
      }
    });
  }
}

TEST(Parser, NestingWithinTheLimitParses) {
  struct Case {
    const char *Name;
    std::string Text;
  };
  // The limit applies to depth, not length: 80 groups or 200 chained operators pass, and so do
  // 5000 arguments or 5000 lines. Each of those lines opens a group of its own, so depth must be
  // given back when a construct ends, or the long script would run into the limit.
  const std::vector<Case> cases = {
      {"parentheses", repeat("(", 80) + "x" + repeat(")", 80)},
      {"sum", "x" + repeat(" + x", 200)},
      {"if blocks", repeat("if x {", 40) + repeat("}", 40)},
      {"long command", "cmd" + repeat(" a=1", 5000)},
      {"long script", repeat("cmd a=1 b=(2 + 3)\n", 5000)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Result r = parse(c.Text, Seq);
    EXPECT_EQ(r.Errors, "");
    EXPECT_NE(r.Tree, "{}");
    EXPECT_EQ(r.NextKind, Token::Eof);
  }
}

TEST(Parser, ReusedAfterAnAbandonedParse) {
  Parser parser(true);
  // Clears only the collected text besides setting the new input. Nothing resets the nesting depth
  // or the abandoned state by hand, so the parser has to recover from these on its own.
  auto attempt = [&](const std::string &text) {
    parser.Lex.Start = parser.Lex.Cur = text.data();
    parser.Lex.End = text.data() + text.size();
    parser.Lex.Loc = SourceLoc(1, 1);
    parser.ErrorText->text.clear();
    parser.Lex.consumeToken();
    return parser.parseCommand(false);
  };
  // 1000 open groups are enough to exceed the limit.
  std::string deep = repeat("(", 1000);
  EXPECT_EQ(attempt(deep), nullptr);
  EXPECT_NE(parser.ErrorText->text.find("Nesting too deep."), std::string::npos);
  std::string plain = "f(a) b";
  std::unique_ptr<ASTNode> tree = attempt(plain);
  ASSERT_NE(tree, nullptr);
  // The printed tokens still refer to plain, which is why it has to be alive here.
  EXPECT_EQ(print(tree.get()), "[(call f a) b]");
  EXPECT_EQ(parser.ErrorText->text, "");
}

} // namespace
