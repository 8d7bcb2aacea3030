//===- Tokeniser.h - Shell-like splitting of a line into words --*- C++ -*-===//
//
// The prompt's completion cuts the text before the cursor into words the way
// a shell would: single quotes take everything literally, double quotes let
// a backslash escape the next character, and a backslash before a line feed
// continues the line. Text may arrive in chunks: the words found and the
// quoting state carry over from one call to the next until reset().
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_TOKENISER_H
#define VORN_SUPPORT_COMMANDLINE_TOKENISER_H

#include "vorn/Compiler.h"

#include <string>
#include <vector>

namespace vorn {
namespace cl {

class VORN_API Tokeniser {
public:
  /// Results of tokString().
  enum Result {
    Complete = 0,      ///< the text was split completely
    InSingleQuote = 1, ///< it ended inside single quotes
    InDoubleQuote = 2, ///< it ended inside double quotes
    InContinuation = 3 ///< it ended right after a backslash and a line feed
  };

  /// Values of State.
  enum StateKind {
    Plain = 0,
    SingleQuoted = 1,
    DoubleQuoted = 2,
    Escaped = 3, ///< after a backslash outside quotes
    EscapedInDoubleQuotes = 4
  };

  /// The words found so far.
  std::vector<std::string> Tokens;
  /// The word being built.
  std::string Current;
  /// The characters that end a word outside quotes.
  std::string Separators;
  /// A further character set the caller hands in; splitting does not use it.
  std::string Delimiters;
  /// The word being built used a quote or a backslash.
  bool Quoted = false;
  /// A backslash and a line feed were the last characters consumed.
  bool Continued = false;
  /// One of StateKind.
  int State = Plain;

  Tokeniser(std::string separators, std::string delimiters);

  /// Splits the characters from \p begin up to \p end (null: up to the
  /// terminating NUL) and returns a Result. A line feed outside quotes
  /// finishes the word and stops the scan.
  int tokString(const char *begin, const char *end = nullptr);

  /// Ends the word being built: it becomes a token unless it is empty or,
  /// without quoting, nothing but white space.
  void finish();

  /// Forgets the words found and the word being built.
  void reset();
};

} // namespace cl
} // namespace vorn

#endif
