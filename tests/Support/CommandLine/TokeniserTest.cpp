//===- TokeniserTest.cpp - Shell-like word splitting ----------------------===//

#include "vorn/Support/CommandLine/Tokeniser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::cl;

namespace {

using Words = std::vector<std::string>;

Tokeniser completionTokeniser() { return Tokeniser(" \t\n", "{}()[]<>"); }

} // namespace

TEST(TokeniserTest, SplitsOneText) {
  struct Case {
    const char *text;
    int result;
    Words tokens;
    std::string current; // the word still being built
  } cases[] = {
      {R"(a "b c" 'd\e' f\ g)", 0, {"a", "b c", "d\\e", "f g"}, ""},
      {"  a   b  ", 0, {"a", "b"}, ""},
      {"", 0, {}, ""},
      {"\"abc", 2, {}, "abc"},
      {"'abc", 1, {}, "abc"},
      {"x 'a b", 1, {"x"}, "a b"},
      {"abc\\\n", 3, {}, "abc"},
      {"ab\\\ncd", 0, {"abcd"}, ""},
      // Quoting inside a word joins the chunks.
      {"ab'cd ef'gh", 0, {"abcd efgh"}, ""},
      {"x\"y z\"w", 0, {"xy zw"}, ""},
      // Inside double quotes only quotes and backslashes are escapable.
      {R"("a\"b")", 0, {"a\"b"}, ""},
      {R"("a\\b")", 0, {"a\\b"}, ""},
      {R"("a\qb")", 0, {"a\\qb"}, ""},
      {"'a\\'", 0, {"a\\"}, ""},
      {"\\\"x", 0, {"\"x"}, ""},
      // An empty quoted word gives no word.
      {"'' \"\" x", 0, {"x"}, ""},
      // A line feed outside quotes ends the scan.
      {"a b\nc d", 0, {"a", "b"}, ""},
      {"'a\nb'", 0, {"a\nb"}, ""},
      // A backslash last takes the terminating NUL as its character.
      {"a\\", 0, {std::string("a\0", 2)}, ""},
      // Unquoted white space that is not a separator opens the next word.
      {"a \v b", 0, {"a", "\vb"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    Tokeniser tok = completionTokeniser();
    EXPECT_EQ(tok.tokString(c.text), c.result);
    EXPECT_EQ(tok.Tokens, c.tokens);
    EXPECT_EQ(tok.Current, c.current);
  }
}

TEST(TokeniserTest, OnlyTheGivenSeparatorsSplit) {
  Tokeniser tok("\t", "{}()[]<>");
  EXPECT_EQ(tok.tokString("a b\tc{d}"), 0);
  EXPECT_EQ(tok.Tokens, (Words{"a b", "c{d}"}));
}

TEST(TokeniserTest, EndPointerBoundsTheScan) {
  // No terminator after the range: nothing past it may be read.
  const char text[] = {'a', 'b', ' ', 'c', 'd'};
  Tokeniser tok = completionTokeniser();
  EXPECT_EQ(tok.tokString(text, text + 4), 0);
  EXPECT_EQ(tok.Tokens, (Words{"ab", "c"}));

  // A range ending in a backslash escapes the end, not the next byte.
  const char slash[] = {'x', '\\', 'y'};
  Tokeniser atEnd = completionTokeniser();
  EXPECT_EQ(atEnd.tokString(slash, slash + 2), 0);
  EXPECT_EQ(atEnd.Tokens, (Words{std::string("x\0", 2)}));
}

TEST(TokeniserTest, TextMayArriveInChunks) {
  Tokeniser tok = completionTokeniser();
  EXPECT_EQ(tok.tokString("cmd \"abc"), 2);
  EXPECT_EQ(tok.State, Tokeniser::DoubleQuoted);
  EXPECT_EQ(tok.tokString(" def\" x"), 0);
  EXPECT_EQ(tok.Tokens, (Words{"cmd", "abc def", "x"}));

  // After a continuation the word goes on in the next chunk.
  Tokeniser cont = completionTokeniser();
  EXPECT_EQ(cont.tokString("ab\\\n"), 3);
  EXPECT_FALSE(cont.Continued);
  EXPECT_EQ(cont.tokString("cd"), 0);
  EXPECT_EQ(cont.Tokens, (Words{"abcd"}));

  // A continuation inside double quotes drops the pair and stays quoted.
  Tokeniser quoted = completionTokeniser();
  EXPECT_EQ(quoted.tokString("\"ab\\\n"), 2);
  EXPECT_TRUE(quoted.Continued);
  EXPECT_EQ(quoted.tokString("cd\""), 0);
  EXPECT_EQ(quoted.Tokens, (Words{"abcd"}));
}

TEST(TokeniserTest, ResetForgetsWordsButNotState) {
  Tokeniser tok = completionTokeniser();
  EXPECT_EQ(tok.tokString("a 'b"), 1);
  tok.reset();
  EXPECT_TRUE(tok.Tokens.empty());
  EXPECT_TRUE(tok.Current.empty());
  EXPECT_EQ(tok.State, Tokeniser::SingleQuoted);
  EXPECT_EQ(tok.tokString("c' d"), 0);
  EXPECT_EQ(tok.Tokens, (Words{"c", "d"}));
}
