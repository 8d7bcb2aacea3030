//===- Tokeniser.cpp - Shell-like splitting of a line into words ----------===//
//
// The scan is a small state machine over one character at a time. Reading
// past the end yields NUL, which ends the scan in the plain and quoted
// states; after a backslash the NUL is taken as the escaped character and
// the scan goes on, so it then meets the end again in the state the escape
// returned to. The read position never moves beyond the end, so a text
// without a terminator is never overrun.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Tokeniser.h"

#include <cctype>
#include <utility>

namespace vorn {
namespace cl {

Tokeniser::Tokeniser(std::string separators, std::string delimiters)
    : Separators(std::move(separators)), Delimiters(std::move(delimiters)) {}

void Tokeniser::reset() {
  Tokens.clear();
  Current.clear();
}

void Tokeniser::finish() {
  bool hasText = false;
  for (char c : Current)
    if (!std::isspace(static_cast<unsigned char>(c))) {
      hasText = true;
      break;
    }
  // Unquoted white space that is not a separator stays and opens the next
  // word, so "''" and a lone vertical tab give no word of their own.
  if (!Current.empty() && (hasText || Quoted)) {
    Tokens.push_back(std::move(Current));
    Current.clear();
  }
  Quoted = false;
}

int Tokeniser::tokString(const char *begin, const char *end) {
  const char *pos = begin;
  auto next = [&]() -> char {
    if (!pos || (end ? pos >= end : *pos == '\0'))
      return '\0';
    return *pos++;
  };

  for (;;) {
    char c = next();
    if (c != '\0')
      Continued = false;
    if (c == '"' || c == '\'' || c == '\\')
      Quoted = true;

    switch (State) {
    case Plain:
      if (c == '\0') {
        if (Continued) {
          Continued = false;
          return InContinuation;
        }
        finish();
        return Complete;
      }
      if (c == '\n') {
        finish();
        return Complete;
      }
      if (c == '"')
        State = DoubleQuoted;
      else if (c == '\'')
        State = SingleQuoted;
      else if (c == '\\')
        State = Escaped;
      else if (Separators.find(c) != std::string::npos)
        finish();
      else
        Current += c;
      break;

    case SingleQuoted:
      if (c == '\0')
        return InSingleQuote;
      if (c == '\'')
        State = Plain;
      else
        Current += c;
      break;

    case DoubleQuoted:
      if (c == '\0')
        return InDoubleQuote;
      if (c == '"')
        State = Plain;
      else if (c == '\\')
        State = EscapedInDoubleQuotes;
      else
        Current += c;
      break;

    case Escaped:
      State = Plain;
      if (c == '\n')
        Continued = true;
      else
        Current += c;
      break;

    case EscapedInDoubleQuotes:
      State = DoubleQuoted;
      if (c == '\n') {
        Continued = true;
      } else if (c == '"' || c == '\'' || c == '\\' || c == '\0') {
        Current += c;
      } else {
        // Inside double quotes only the quoting characters are escapable;
        // any other escape keeps its backslash.
        Current += '\\';
        Current += c;
      }
      break;
    }
  }
}

} // namespace cl
} // namespace vorn
