//===- LineReader.h - Where the interpreter gets its lines ------*- C++ -*-===//
//
// An interpreter reads its input one logical line at a time through one
// reader: the interactive reader at the prompt, or a buffer reader over a
// script file or a command text.
//
// A buffer reader hands out lines with comments and blank lines removed; a
// line that ends in a backslash keeps the backslash and the line feed and
// goes on with the next line, which the lexer reads as a blank. The
// interactive reader keeps asking for lines, showing a continuation prompt,
// while the parser finds the command unfinished (a missing ")" or "}") or
// the lexer stops inside a quote or a continued line, and returns the whole
// command.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_LINEREADER_H
#define VORN_SUPPORT_COMMANDLINE_LINEREADER_H

#include "vorn/Compiler.h"
#include "vorn/Support/LineEditor.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorn {
namespace cl {

class Parser;

class VORN_API LineReader {
public:
  /// The line the reader is at, from 1; every line feed consumed adds one.
  uint32_t Line = 1;

  LineReader() = default;
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;
  virtual ~LineReader();

  virtual bool good() const = 0;
  virtual bool bad() const = 0;
  virtual bool eof() const = 0;
  /// The next logical line; empty at the end of the input.
  virtual std::string readLineString() = 0;
};

/// Lines of a text in memory or of a mapped file.
class VORN_API BufferLineReader : public LineReader {
public:
  /// The text; null when there was none (an empty text, a file that could
  /// not be mapped).
  std::unique_ptr<MemoryBuffer> Buffer;
  /// The next character to read.
  const char *Position = nullptr;

  /// A reader over \p size characters at \p text, which the caller keeps
  /// alive; zero characters give a reader that is not good().
  BufferLineReader(size_t size, const char *text);
  /// A reader over the file mapped read-only; a file that cannot be mapped,
  /// an empty one included, gives a reader that is not good().
  explicit BufferLineReader(const std::string &path);
  ~BufferLineReader() override;

  bool good() const override { return Buffer != nullptr; }
  bool bad() const override { return !good(); }
  /// At or past the end; a reader without text is bad, not at its end.
  bool eof() const override;
  std::string readLineString() override;

private:
  const char *end() const;
  bool atEnd() const { return Position >= end(); }
  /// Steps over one character, a CR LF pair or a lone CR as one line end.
  void consumeChar();
  /// Skips white space (line ends included) and '#' comments.
  void eatWhiteSpaceAndComments();
};

/// The interactive prompt's reader over a LineEditor.
class VORN_API ReplxxLineReader : public LineReader {
public:
  /// An editor on standard input and output; \p name is shown bold green
  /// before "> ".
  explicit ReplxxLineReader(const std::string &name);
  /// The same over an editor the caller made (other streams, tests).
  ReplxxLineReader(const std::string &name, std::unique_ptr<LineEditor> editor);
  ~ReplxxLineReader() override;

  bool good() const override { return !Ended; }
  bool bad() const override { return false; }
  bool eof() const override { return Ended; }
  /// The next complete command, trimmed and added to the history. Empty at
  /// the end of input and for an empty line, which also abandons an
  /// unfinished command.
  std::string readLineString() override;

  /// Installs the completion of the word before the cursor; none is
  /// installed at first.
  void setCompletionCallback(LineEditor::CompletionCallback callback);

  LineEditor &getEditor() { return *Editor; }
  const std::string &getPrompt() const { return Prompt; }
  const std::string &getContinuationPrompt() const {
    return ContinuationPrompt;
  }
  /// The prompt the next read shows.
  const std::string &getCurrentPrompt() const { return CurrentPrompt; }

private:
  std::unique_ptr<LineEditor> Editor;
  /// Collects its errors instead of printing them: it only tells whether
  /// the text so far is a finished command.
  std::unique_ptr<Parser> QuietParser;
  bool Ended = false;
  std::string Prompt;
  std::string ContinuationPrompt;
  std::string CurrentPrompt;

  void setUpEditor();
  bool inputContinues(const std::string &text);
};

} // namespace cl
} // namespace vorn

#endif
