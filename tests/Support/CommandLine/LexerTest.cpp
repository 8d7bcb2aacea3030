//===- LexerTest.cpp - Tokens and lexer of the command language -----------===//

#include "vorn/Support/CommandLine/Lexer.h"
#include "vorn/Support/CommandLine/Token.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn::cl;

namespace {

std::string kindName(uint32_t kind) {
  switch (kind) {
  case Token::Newline: return "NL";
  case Token::Dollar: return "Dollar";
  case Token::Semi: return "Semi";
  case Token::Integer: return "Integer";
  case Token::Real: return "Real";
  case Token::String: return "String";
  case Token::Ident: return "Ident";
  case Token::If: return "If";
  case Token::Elif: return "Elif";
  case Token::Else: return "Else";
  case Token::While: return "While";
  case Token::For: return "For";
  case Token::Return: return "Return";
  case Token::Fn: return "Fn";
  case Token::Try: return "Try";
  case Token::Raise: return "Raise";
  case Token::Defcmd: return "Defcmd";
  case Token::Shl: return "Shl";
  case Token::Shr: return "Shr";
  case Token::LessEq: return "LessEq";
  case Token::GreaterEq: return "GreaterEq";
  case Token::EqEq: return "EqEq";
  case Token::NotEq: return "NotEq";
  case Token::DotSlash: return "DotSlash";
  case Token::DotDotSlash: return "DotDotSlash";
  case Token::Eof: return "Eof";
  default:
    if (kind < 256)
      return std::string("'") + char(kind) + "'";
    return "?" + std::to_string(kind);
  }
}

/// "Kind(text)" for a token with text, "Kind" for one without.
std::string describe(const Token &tok) {
  std::string out = kindName(tok.Kind);
  if (tok.Begin && tok.Kind != Token::Newline)
    out += "(" + tok.getRawString() + ")";
  return out;
}

/// Lexes \p text up to and including the first Eof, the way the parser
/// drives the lexer.
struct Lexed {
  std::string Tokens;
  bool InputContinues;
};

Lexed lexAll(const std::string &text) {
  Lexer lexer(text.data(), text.data() + text.size());
  lexer.consumeToken();
  std::string out;
  for (int guard = 0; guard < 1000; ++guard) {
    Token tok = lexer.peekNextToken();
    out += (out.empty() ? "" : " ") + describe(tok);
    if (tok.Kind == Token::Eof)
      break;
    lexer.consumeToken();
  }
  return {out, lexer.InputContinues};
}

TEST(Lexer, TokenKindsTextsAndContinuation) {
  struct Case {
    const char *Text;
    const char *Tokens;
    bool Continues;
  };
  const Case cases[] = {
      // Blanks, comments and separators.
      {"", "Eof", false},
      {"   # only a comment", "Eof", false},
      {"  \t // slashes too", "Eof", false},
      {"  \n  ", "Semi Eof", false},
      {"a\n\n  # c\n\n  b", "Ident(a) Semi Ident(b) Eof", false},
      {"a // c\nb", "Ident(a) Semi Ident(b) Eof", false},
      {"a\r\nb", "Ident(a) Semi Ident(b) Eof", false},
      {"a;b", "Ident(a) Semi(;) Ident(b) Eof", false},
      // Line continuations.
      {"a \\\nb", "Ident(a) Ident(b) Eof", false},
      {"a \\\n   \t b", "Ident(a) Ident(b) Eof", false},
      {"a\\", "Ident(a) Eof", true},
      {"a \\\n", "Ident(a) Eof", true},
      {"a \\\n   ", "Ident(a) Eof", true},
      {"a \\\n\nb", "Ident(a) NL Ident(b) Eof", false},
      {"a \\\n\n\nb", "Ident(a) NL Semi Ident(b) Eof", false},
      {"a \\ b", "Ident(a) Eof", false},
      {"a \\#", "Ident(a) Eof", false},
      // Strings: no escapes, either quote, line breaks inside.
      {"\"abc", "String(\"abc) Eof", true},
      {"\"", "String(\") Eof", true},
      {"'a\"b' \"c'd\"", "String('a\"b') String(\"c'd\") Eof", false},
      {"\"a\\\"b", "String(\"a\\\") Ident(b) Eof", false},
      {"\"two\nlines\" x", "String(\"two\nlines\") Ident(x) Eof", false},
      {"\"# not a comment\"", "String(\"# not a comment\") Eof", false},
      // Identifiers and keywords.
      {"x-y x - y", "Ident(x-y) Ident(x) '-'(-) Ident(y) Eof", false},
      {"object-run cpu0 @x a_b", "Ident(object-run) Ident(cpu0) Ident(@x) Ident(a_b) Eof",
       false},
      {"if elif else while for ret fn try raise defcmd",
       "If(if) Elif(elif) Else(else) While(while) For(for) Return(ret) Fn(fn) "
       "Try(try) Raise(raise) Defcmd(defcmd) Eof",
       false},
      {"iff ifx return defcmds Try", "Ident(iff) Ident(ifx) Ident(return) "
                                     "Ident(defcmds) Ident(Try) Eof",
       false},
      // Variables.
      {"$x-y ${a b} $ ${abc", "Dollar($x-y) Dollar(${a b}) Dollar($) Dollar(${abc) Eof",
       false},
      {"$a.b", "Dollar($a) '.'(.) Ident(b) Eof", false},
      // Numbers.
      {"0b1010 0o17 0x_ff 1_000 007 0x",
       "Integer(0b1010) Integer(0o17) Integer(0x_ff) Integer(1_000) Integer(007) "
       "Integer(0x) Eof",
       false},
      {"1.5 1. 1e5 1.5e-3 2_000.25",
       "Real(1.5) Real(1.) Real(1e5) Real(1.5e-3) Real(2_000.25) Eof", false},
      {"1e+5", "Real(1e) '+'(+) Integer(5) Eof", false},
      {"0b12 0xfg 2x", "Integer(0b1) Integer(2) Integer(0xf) Ident(g) Integer(2) Ident(x) Eof",
       false},
      // Operators.
      {"a && b || c ^^ d",
       "Ident(a) '&'(&&) Ident(b) '|'(||) Ident(c) '^'(^^) Ident(d) Eof", false},
      {"!= <= >= == << >> < > = ! & | ^",
       "NotEq(!=) LessEq(<=) GreaterEq(>=) EqEq(==) Shl(<<) Shr(>>) '<'(<) "
       "'>'(>) '='(=) '!'(!) '&'(&) '|'(|) '^'(^) Eof",
       false},
      {"% ( ) * + , - / : ? [ ] { } ~",
       "'%'(%) '('(() ')'()) '*'(*) '+'(+) ','(,) '-'(-) '/'(/) ':'(:) '?'(?) "
       "'['([) ']'(]) '{'({) '}'(}) '~'(~) Eof",
       false},
      {"./a ../b .. .", "DotSlash(./) Ident(a) DotDotSlash(../) Ident(b) '.'(.) '.'(.) "
                        "'.'(.) Eof",
       false},
      {"..", "'.'(.) '.'(.) Eof", false},
      // What cannot start a token ends the stream.
      {"_a", "Eof", false},
      {"a \x01 b", "Ident(a) Eof", false},
      {"a `b`", "Ident(a) Eof", false},
      {"a \xc3\xa9", "Ident(a) Eof", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Lexed lexed = lexAll(c.Text);
    EXPECT_EQ(lexed.Tokens, c.Tokens);
    EXPECT_EQ(lexed.InputContinues, c.Continues);
  }
}

/// The first token of \p text, which must outlive it.
Token firstToken(const char *text) {
  Lexer lexer(text, text + std::strlen(text));
  return lexer.lex();
}

TEST(Lexer, IntegerValues) {
  struct Case {
    const char *Text;
    uint64_t Value;
    bool Fits;
  };
  const Case cases[] = {
      {"0b1010", 10, true},
      {"0o17", 15, true},
      {"0x_ff", 255, true},
      {"1_000", 1000, true},
      {"007", 7, true},
      {"0x", 0, true},
      {"0b", 0, true},
      {"0B11", 3, true},
      {"0O7_7", 63, true},
      {"0XfF", 255, true},
      {"0", 0, true},
      {"18446744073709551615", UINT64_MAX, true},
      {"18446744073709551616", UINT64_MAX, false},
      {"99999999999999999999999999", UINT64_MAX, false},
      {"0xffff_ffff_ffff_ffff", UINT64_MAX, true},
      {"0x1_0000_0000_0000_0000", UINT64_MAX, false},
      {"0b" "1111111111111111111111111111111111111111111111111111111111111111",
       UINT64_MAX, true},
      {"0b1" "0000000000000000000000000000000000000000000000000000000000000000",
       UINT64_MAX, false},
      {"0o1777777777777777777777", UINT64_MAX, true},
      {"0o2000000000000000000000", UINT64_MAX, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Token tok = firstToken(c.Text);
    ASSERT_EQ(tok.Kind, Token::Integer);
    ASSERT_EQ(tok.getRawString(), c.Text);
    EXPECT_EQ(tok.getIntegerValue(), c.Value);
    EXPECT_EQ(tok.integerFits(), c.Fits);
  }
}

TEST(Lexer, RealValues) {
  struct Case {
    const char *Text;
    double Value;
  };
  const Case cases[] = {
      {"1.5", 1.5}, {"1.", 1.0},         {"1e5", 1e5},     {"1.5e-3", 1.5e-3},
      {"1.5E+2", 150.0}, {"2_000.25", 2000.25}, {"1e", 1.0}, {"3.1_4", 3.14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Token tok = firstToken(c.Text);
    ASSERT_EQ(tok.Kind, Token::Real);
    ASSERT_EQ(tok.getRawString(), c.Text);
    EXPECT_DOUBLE_EQ(tok.getRealValue(), c.Value);
  }
}

TEST(Lexer, VariableNamesAndStringValues) {
  struct Case {
    const char *Text;
    const char *Name;
  };
  const Case cases[] = {
      {"$x-y", "x-y"}, {"${a b}", "a b"}, {"$", ""}, {"${abc", "abc"},
      {"${}", ""},     {"${", ""},        {"$_1", "_1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Token tok = firstToken(c.Text);
    ASSERT_EQ(tok.Kind, Token::Dollar);
    EXPECT_EQ(tok.getVarName(), c.Name);
    EXPECT_EQ(tok.getStringValue(), c.Text);
  }
  EXPECT_EQ(firstToken("\"hi there\"").getStringValue(), "\"hi there\"");
  EXPECT_EQ(firstToken("ret").getStringValue(), "ret");
  EXPECT_EQ(firstToken("cpu0").getStringValue(), "cpu0");
}

TEST(Lexer, BinaryOperatorsAndPrecedence) {
  struct Case {
    const char *Text;
    int Precedence; // 0: not a binary operator
  };
  const Case cases[] = {
      {".", 1},   {":", 2},  {"*", 3},  {"/", 3},  {"%", 3},  {"+", 4},
      {"-", 4},   {"<<", 5}, {">>", 5}, {"<", 6},  {">", 6},  {"<=", 6},
      {">=", 6},  {"==", 6}, {"!=", 6}, {"&", 8},  {"&&", 8}, {"^", 9},
      {"^^", 9},  {"|", 10}, {"||", 10}, {"=", 14}, {"!", 15}, {"?", 15},
      {"~", 0},   {"(", 0},  {")", 0},  {",", 0},  {";", 0},  {"[", 0},
      {"{", 0},   {"./", 0}, {"../", 0}, {"a", 0}, {"1", 0},  {"\"s\"", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    Token tok = firstToken(c.Text);
    EXPECT_EQ(tok.isBinOp(), c.Precedence != 0);
    if (c.Precedence) {
      EXPECT_EQ(tok.getPrecedence(), c.Precedence);
    }
  }
  EXPECT_FALSE(Token::semiToken(SourceLoc()).isBinOp());
  EXPECT_FALSE(Token::eofToken(SourceLoc()).isBinOp());
}

TEST(Lexer, LocationsAreTakenAfterTheToken) {
  std::string text = "ab\n  cd \"x\ny\"\\\n  e";
  Lexer lexer(text.data(), text.data() + text.size(), SourceLoc(10, 1));
  struct Expected {
    uint32_t Kind;
    uint32_t Line, Col;
  };
  const Expected expected[] = {
      {Token::Ident, 10, 3},  {Token::Semi, 11, 3},   {Token::Ident, 11, 5},
      {Token::String, 12, 3}, {Token::Ident, 13, 4}, {Token::Eof, 13, 4},
  };
  for (const Expected &e : expected) {
    Token tok = lexer.lex();
    SCOPED_TRACE(describe(tok));
    EXPECT_EQ(tok.Kind, e.Kind);
    EXPECT_EQ(tok.Loc.Line, e.Line);
    EXPECT_EQ(tok.Loc.Col, e.Col);
  }
  EXPECT_EQ(lexer.Loc.Line, 13u);
  EXPECT_EQ(lexer.Loc.Col, 4u);
}

TEST(Lexer, TokensPointIntoTheTextAndStayInsideTheRange) {
  // The range ends before the closing quote and holds no NUL: the string
  // must stop at the range, not at the quote behind it.
  const char buffer[] = {'a', 'b', ' ', '"', 'x', 'y', '"', 'z'};
  Lexer lexer(buffer, buffer + 6);
  Token ident = lexer.lex();
  EXPECT_EQ(ident.Begin, buffer);
  EXPECT_EQ(ident.End, buffer + 1);
  Token str = lexer.lex();
  EXPECT_EQ(str.Kind, Token::String);
  EXPECT_EQ(str.Begin, buffer + 3);
  EXPECT_EQ(str.End, buffer + 5);
  EXPECT_TRUE(lexer.InputContinues);
  EXPECT_EQ(lexer.lex().Kind, Token::Eof);
  EXPECT_EQ(lexer.Cur, buffer + 6);
}

TEST(Lexer, EofForUnreadableCharacterRepeatsWithoutConsuming) {
  std::string text = "a _b c";
  Lexer lexer(text.data(), text.data() + text.size());
  EXPECT_EQ(lexer.lex().Kind, Token::Ident);
  const char *stuck = nullptr;
  for (int i = 0; i < 3; ++i) {
    Token tok = lexer.lex();
    EXPECT_EQ(tok.Kind, Token::Eof);
    EXPECT_EQ(tok.Begin, nullptr);
    if (stuck) {
      EXPECT_EQ(lexer.Cur, stuck);
    }
    stuck = lexer.Cur;
  }
  EXPECT_EQ(*stuck, '_');
}

TEST(Lexer, InputContinuesSurvivesTheFinalEofAndIsClearedByMoreText) {
  std::string text = "a \\";
  Lexer lexer(text.data(), text.data() + text.size());
  EXPECT_EQ(lexer.lex().Kind, Token::Ident);
  EXPECT_EQ(lexer.lex().Kind, Token::Eof);
  EXPECT_TRUE(lexer.InputContinues);
  EXPECT_EQ(lexer.lex().Kind, Token::Eof);
  EXPECT_TRUE(lexer.InputContinues);

  // A line reader re-points the lexer at the collected text.
  std::string more = "a \\\nb";
  lexer.Start = lexer.Cur = more.data();
  lexer.End = more.data() + more.size();
  lexer.Loc = SourceLoc(1, 1);
  lexer.InputContinues = false;
  lexer.consumeToken();
  EXPECT_EQ(describe(lexer.peekNextToken()), "Ident(a)");
  lexer.consumeToken();
  EXPECT_EQ(describe(lexer.peekNextToken()), "Ident(b)");
  EXPECT_FALSE(lexer.InputContinues);
}

TEST(Lexer, CharacterHelpers) {
  const char text[] = {'a', '\xff'};
  Lexer lexer(text, text + 2);
  EXPECT_EQ(lexer.getChar(), 'a');
  EXPECT_EQ(lexer.peekChar(), 255);
  EXPECT_FALSE(lexer.eof());
  EXPECT_FALSE(lexer.peekEof());
  lexer.consumeChar();
  EXPECT_EQ(lexer.getChar(), 255);
  EXPECT_EQ(lexer.peekChar(), -1);
  EXPECT_TRUE(lexer.peekEof());
  lexer.consumeChar();
  EXPECT_TRUE(lexer.eof());
  EXPECT_EQ(lexer.getChar(), -1);
  EXPECT_EQ(lexer.Loc.Col, 3u);
  lexer.consumeChar();
  EXPECT_EQ(lexer.Cur, text + 2);
  EXPECT_EQ(lexer.Loc.Col, 3u);

  Lexer empty;
  EXPECT_TRUE(empty.eof());
  EXPECT_EQ(empty.lex().Kind, Token::Eof);
}

TEST(Lexer, BuildersAndDefaults) {
  const char *text = "abc";
  Token multi = Token::multiCharToken(SourceLoc(2, 4), Token::Ident, text, text + 2);
  EXPECT_EQ(multi.getRawString(), "abc");
  EXPECT_EQ(multi.Loc.Line, 2u);
  EXPECT_EQ(multi.Loc.Col, 4u);
  Token single = Token::singleCharToken(SourceLoc(), text + 1);
  EXPECT_EQ(single.Kind, Token::TokenKind('b'));
  EXPECT_EQ(single.getRawString(), "b");
  Token semi = Token::semiToken(SourceLoc());
  EXPECT_EQ(semi.Kind, Token::Semi);
  EXPECT_EQ(semi.Begin, nullptr);
  EXPECT_EQ(semi.getRawString(), "");
  EXPECT_EQ(Token::eofToken(SourceLoc()).Kind, Token::Eof);

  Lexer lexer;
  EXPECT_EQ(lexer.NextTok.Kind, Token::Eof);
  EXPECT_EQ(lexer.Loc.Line, 1u);
  EXPECT_EQ(lexer.Loc.Col, 1u);
  EXPECT_TRUE(lexer.Diags.FileName.empty());
}

TEST(LexerDeathTest, AccessorsOnTheWrongKindAssert) {
  Token ident = firstToken("abc");
  Token integer = firstToken("12");
  Token fn = firstToken("fn");
  Token paren = firstToken("(");
  EXPECT_DEATH(ident.getIntegerValue(), "Kind == Integer");
  EXPECT_DEATH(integer.getRealValue(), "Kind == Real");
  EXPECT_DEATH(ident.getVarName(), "Kind == Dollar");
  EXPECT_DEATH(fn.getStringValue(), "Kind == String \\|\\| Kind == Dollar");
  EXPECT_DEATH(paren.getPrecedence(),
               "fatal.*: token without precedence\n\tunreachable at ");
}

} // namespace
