//===- EscapeAndExpand.cpp - Escapes and variables in argument text -------===//
//
// The scan moves past whatever a step writes, so the value of a variable is
// never expanded again: a value holding "$" or "\" arrives unchanged and a
// variable that names itself cannot loop.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/EscapeAndExpand.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace cl {

static char unescape(char c) {
  switch (c) {
  case 'n':
    return '\n';
  case 't':
    return '\t';
  default:
    return c; // covers "#", "$", "{", "}", the backslash and the rest
  }
}

static bool endsPlainName(char c) {
  return c == '\t' || c == '\n' || c == ' ' || c == '/';
}

bool escapeAndExpand(std::string &text, Interpreter *) {
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '\\' && pos + 1 < text.size()) {
      text.replace(pos, 2, 1, unescape(text[pos + 1]));
      ++pos;
      continue;
    }
    if (c != '$' || pos + 1 == text.size()) {
      ++pos;
      continue;
    }

    size_t referenceEnd; // one past the reference
    std::string name;
    if (text[pos + 1] == '{') {
      size_t close = text.find('}', pos + 2);
      if (close == std::string::npos) {
        errs() << "unbalanced '{' '}' near '" << text.substr(pos) << "'\n";
        return false;
      }
      name = text.substr(pos + 2, close - pos - 2);
      referenceEnd = close + 1;
    } else {
      referenceEnd = pos + 1;
      while (referenceEnd < text.size() && !endsPlainName(text[referenceEnd]))
        ++referenceEnd;
      name = text.substr(pos + 1, referenceEnd - pos - 1);
    }

    const CLIVariable *var = Interp->getGlobal(name);
    if (!var) {
      errs() << "unknown variable '" << name << "'\n";
      return false;
    }
    std::string value = var->Value.asString();
    text.replace(pos, referenceEnd - pos, value);
    pos += value.size();
  }
  return true;
}

long getIndex(const char *text, unsigned long defaultIndex) {
  long fallback = static_cast<long>(defaultIndex);
  if (!text)
    return fallback;
  const char *open = std::strchr(text, '[');
  const char *close = std::strchr(text, ']');
  if (!open || !close || close < open)
    return fallback;
  std::string digits(open + 1, close);
  char *end = nullptr;
  errno = 0;
  long value = std::strtol(digits.c_str(), &end, 10);
  if (end == digits.c_str() || errno == ERANGE || value < INT_MIN ||
      value > INT_MAX)
    return fallback;
  return value;
}

} // namespace cl
} // namespace vorn
