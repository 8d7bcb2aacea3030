//===- LineReader.cpp - Logical lines of a script text --------------------===//
//
// A buffer reader always stands at the start of a line that holds text (or
// at the end): construction and every read finish by skipping white space,
// comments and blank lines. That is what lets the interpreter take `Line`
// before a read as the number of the line it gets.
//
// A lone carriage return counts as a line end everywhere, like a line feed
// and like a CR LF pair, so text with old Mac line ends neither loses
// characters nor runs lines together.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/LineReader.h"

#include <cctype>
#include <exception>

namespace vorn {
namespace cl {

LineReader::~LineReader() = default;

BufferLineReader::BufferLineReader(size_t size, const char *text) {
  if (size > 0 && text)
    Buffer = MemoryBuffer::getBuffer(text, text + size - 1);
  if (Buffer)
    Position = reinterpret_cast<const char *>(Buffer->start);
  eatWhiteSpaceAndComments();
}

BufferLineReader::BufferLineReader(const std::string &path) {
  try {
    Buffer = MemoryBuffer::mapFile(path.c_str(), false);
  } catch (const std::exception &) {
    Buffer.reset();
  }
  if (Buffer && Buffer->size() == 0)
    Buffer.reset();
  if (Buffer)
    Position = reinterpret_cast<const char *>(Buffer->start);
  eatWhiteSpaceAndComments();
}

BufferLineReader::~BufferLineReader() = default;

const char *BufferLineReader::end() const {
  return Buffer ? reinterpret_cast<const char *>(Buffer->end) : nullptr;
}

bool BufferLineReader::eof() const { return good() && atEnd(); }

void BufferLineReader::consumeChar() {
  if (atEnd())
    return;
  char c = *Position++;
  if (c == '\r') {
    if (!atEnd() && *Position == '\n')
      ++Position;
    ++Line;
  } else if (c == '\n') {
    ++Line;
  }
}

void BufferLineReader::eatWhiteSpaceAndComments() {
  if (!Buffer)
    return;
  while (!atEnd()) {
    char c = *Position;
    if (std::isspace(static_cast<unsigned char>(c))) {
      consumeChar();
    } else if (c == '#') {
      while (!atEnd() && *Position != '\r' && *Position != '\n')
        ++Position;
    } else {
      break;
    }
  }
}

std::string BufferLineReader::readLineString() {
  std::string result;
  if (!Buffer || atEnd())
    return result;

  auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
  while (!atEnd()) {
    char c = *Position;
    if (c == '#' || isLineEnd(c))
      break;
    if (c == '\\' && Position + 1 < end()) {
      char next = Position[1];
      if (next == '#') {
        result += '#';
        Position += 2;
        continue;
      }
      if (isLineEnd(next)) {
        // The lexer reads backslash + line feed as a blank, so the pair
        // stands for the line end; the next line's first character is
        // taken as it is, whatever it is.
        result += "\\\n";
        ++Position;
        consumeChar();
        if (!atEnd()) {
          if (isLineEnd(*Position)) {
            result += '\n';
            consumeChar();
          } else {
            result += *Position++;
          }
        }
        continue;
      }
    }
    // Any other backslash, the last character of the text included, is
    // text.
    result += c;
    ++Position;
  }
  eatWhiteSpaceAndComments();
  return result;
}

} // namespace cl
} // namespace vorn
