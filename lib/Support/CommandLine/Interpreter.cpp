//===- Interpreter.cpp - Interpreter state, variables and script files ----===//
//
// A script file is parsed whole before anything of it runs, and a file with
// a syntax error anywhere runs nothing: a set-up script that half ran would
// leave the machine in a state no one asked for, reported as a success.
// For the same reason every command of a line or command text runs, in
// order, up to the first one that fails; none is dropped silently.
//
// While a file runs, the interpreter's diagnostics carry the file's name,
// so that a failure is reported with the file and the line it happened at.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/Parser.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vorn {
namespace cl {

std::vector<std::string> Interpreter::s_SearchPaths;

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

void Interpreter::init() {
  Scopes.emplace_back();
  initVariables();
  registerBuiltins(*this);
}

Interpreter::Interpreter() : Reader(std::make_unique<ReplxxLineReader>("vorn")) {
  init();
}

Interpreter::Interpreter(const std::string &fileName)
    : Reader(std::make_unique<BufferLineReader>(fileName)), FileName(fileName),
      Diags(fileName.c_str()) {
  init();
}

Interpreter::Interpreter(size_t length, const char *text)
    : Reader(std::make_unique<BufferLineReader>(text ? length : 0, text)) {
  init();
}

Interpreter::~Interpreter() = default;

void Interpreter::initVariables() {
  for (const std::string &definition : InterpreterVars) {
    size_t equals = definition.find('=');
    if (equals == std::string::npos)
      continue;
    addGlobalVar(definition.substr(0, equals),
                 definition.substr(equals + 1).c_str());
  }
}

//===----------------------------------------------------------------------===//
// The pending error
//===----------------------------------------------------------------------===//

void Interpreter::raiseErrorVargs(const char *format, va_list args) {
  char buffer[MaxErrorLength + 1];
  buffer[0] = '\0';
  // vsnprintf terminates the text it cuts; after an encoding error the
  // buffer is undefined, so the message is left empty but still pending.
  if (!format || std::vsnprintf(buffer, sizeof(buffer), format, args) < 0)
    buffer[0] = '\0';
  ErrorMessage = buffer;
  ErrorPending = true;
}

void Interpreter::raiseError(const char *format, ...) {
  va_list args;
  va_start(args, format);
  raiseErrorVargs(format, args);
  va_end(args);
}

void Interpreter::resetError() {
  ErrorMessage.clear();
  ErrorPending = false;
}

//===----------------------------------------------------------------------===//
// Scopes and variables
//===----------------------------------------------------------------------===//

void Interpreter::pushScope() { Scopes.emplace_back(); }

void Interpreter::popScope() {
  if (Scopes.size() > 1)
    Scopes.pop_back();
}

CLIVariable *Interpreter::findIn(VarScope &scope, const std::string &name) {
  auto found = scope.find(name);
  return found == scope.end() ? nullptr : &found->second;
}

void Interpreter::setIn(VarScope &scope, const std::string &name,
                        const CLIValue &value) {
  CLIVariable fresh(name, value, nullptr);
  auto found = scope.find(name);
  if (found == scope.end())
    scope.emplace(name, std::move(fresh));
  else
    found->second = std::move(fresh);
}

void Interpreter::addScopedVar(const std::string &name, const char *text) {
  setIn(Scopes.back(), name, CLIValue(text ? text : "", false));
}

void Interpreter::addScopedVar(const std::string &name,
                               const vorn_CmdArg &arg) {
  setIn(Scopes.back(), name, CLIValue(arg));
}

void Interpreter::addScopedVar(const std::string &name, long value) {
  setIn(Scopes.back(), name, CLIValue::makeInteger(value));
}

void Interpreter::addScopedVar(const std::string &name, unsigned long value) {
  setIn(Scopes.back(), name, CLIValue::makeInteger(int64_t(value)));
}

void Interpreter::addScopedVar(const std::string &name, double value) {
  setIn(Scopes.back(), name, CLIValue::makeReal(value));
}

void Interpreter::addScopedVar(const std::string &name,
                               const CLIValue &value) {
  setIn(Scopes.back(), name, value);
}

void Interpreter::addGlobalVar(const std::string &name, const char *text) {
  setIn(Scopes.front(), name, CLIValue(text ? text : "", false));
}

void Interpreter::addGlobalVar(const std::string &name, long value) {
  setIn(Scopes.front(), name, CLIValue::makeInteger(value));
}

void Interpreter::addGlobalVar(const std::string &name, unsigned long value) {
  setIn(Scopes.front(), name, CLIValue::makeInteger(int64_t(value)));
}

void Interpreter::addGlobalVar(const std::string &name, double value) {
  setIn(Scopes.front(), name, CLIValue::makeReal(value));
}

CLIVariable *Interpreter::getVar(const std::string &name) {
  for (auto scope = Scopes.rbegin(); scope != Scopes.rend(); ++scope)
    if (CLIVariable *var = findIn(*scope, name))
      return var;
  return nullptr;
}

CLIVariable *Interpreter::getScopedVar(const std::string &name) {
  return Scopes.empty() ? nullptr : findIn(Scopes.back(), name);
}

CLIVariable *Interpreter::getGlobal(const std::string &name) {
  return Scopes.empty() ? nullptr : findIn(Scopes.front(), name);
}

const CLIVariable *Interpreter::getGlobal(const std::string &name) const {
  if (Scopes.empty())
    return nullptr;
  auto found = Scopes.front().find(name);
  return found == Scopes.front().end() ? nullptr : &found->second;
}

void Interpreter::removeGlobalVar(const std::string &name) {
  if (!Scopes.empty())
    Scopes.front().erase(name);
}

void Interpreter::removeLocalVar(const std::string &name) {
  if (!Scopes.empty())
    Scopes.back().erase(name);
}

//===----------------------------------------------------------------------===//
// Script search path
//===----------------------------------------------------------------------===//

void Interpreter::appendPath(const std::string &dir) {
  if (std::find(s_SearchPaths.begin(), s_SearchPaths.end(), dir) ==
      s_SearchPaths.end())
    s_SearchPaths.push_back(dir);
}

void Interpreter::prependPath(const std::string &dir) {
  if (std::find(s_SearchPaths.begin(), s_SearchPaths.end(), dir) ==
      s_SearchPaths.end())
    s_SearchPaths.insert(s_SearchPaths.begin(), dir);
}

static bool isRegularFile(const std::string &path) {
  return fs::exists(path) && fs::isFile(path);
}

const char *Interpreter::getPath(const std::string &name) {
  thread_local std::string result;
  if (isRegularFile(name)) {
    result = name;
    return result.c_str();
  }
  auto tryDir = [&](const std::string &dir) {
    std::string candidate = dir + "/" + name;
    if (!isRegularFile(candidate))
      return false;
    result = candidate;
    return true;
  };
  for (const std::string &dir : s_SearchPaths)
    if (tryDir(dir))
      return result.c_str();
  for (const std::string &dir : ScriptPathsOpt)
    if (tryDir(dir))
      return result.c_str();
  return nullptr;
}

//===----------------------------------------------------------------------===//
// Reading and running
//===----------------------------------------------------------------------===//

namespace {

/// Counts the errors a parser reports beside its standard-error client.
class ErrorCounter : public DiagnosticsClient {
public:
  unsigned Errors = 0;

  void warning(const char *, unsigned, const char *, va_list) override {}
  void error(const char *, unsigned, const char *, va_list) override {
    ++Errors;
  }
  void setColor(bool) override {}
};

/// Parses the text the parser's lexer is set over as one command sequence;
/// null, with every problem reported, when any of it is not valid.
std::unique_ptr<CmdSequence> parseWhole(Parser &parser) {
  auto counter = std::make_unique<ErrorCounter>();
  ErrorCounter *errors = counter.get();
  parser.Diags.Clients.push_back(std::move(counter));
  std::unique_ptr<CmdSequence> sequence = parser.parseCommandSeq();

  // The sequence stops at the first token that continues nothing; that is
  // only the end when the lexer has consumed every character (a character
  // that starts no token also reads as the end).
  Lexer &lex = parser.Lex;
  bool atEnd = lex.NextTok.Kind == Token::Eof && lex.Cur >= lex.End;
  if (!atEnd && errors->Errors == 0) {
    unsigned line = lex.NextTok.Kind == Token::Eof ? lex.Loc.Line
                                                   : lex.NextTok.Loc.Line;
    if (lex.NextTok.Kind != Token::Eof && lex.NextTok.Begin)
      parser.Diags.error(line, "Unexpected '%s'.",
                         lex.NextTok.getRawString().c_str());
    else if (lex.Cur < lex.End)
      parser.Diags.error(line, "Unexpected character '%c'.", *lex.Cur);
    else
      parser.Diags.error(line, "Unexpected end of input.");
  }
  bool failed = errors->Errors != 0;
  parser.Diags.Clients.pop_back();
  if (failed)
    return nullptr;
  return sequence;
}

/// Restores the diagnostics' file name when a nested file ends.
class FileNameScope {
public:
  FileNameScope(DiagnosticsEngine &diags, const std::string &name)
      : Diags(diags), Saved(diags.FileName) {
    Diags.FileName = name;
  }
  ~FileNameScope() { Diags.FileName = Saved; }
  FileNameScope(const FileNameScope &) = delete;
  FileNameScope &operator=(const FileNameScope &) = delete;

private:
  DiagnosticsEngine &Diags;
  std::string Saved;
};

} // namespace

int Interpreter::readEvalFile(const std::string &name) {
  const char *found = getPath(name);
  if (!found) {
    errs().error() << "Failed to find file '" << name << "' in search paths.\n";
    return -1;
  }
  std::string path = found;

  std::unique_ptr<MemoryBuffer> buffer;
  try {
    buffer = MemoryBuffer::mapFile(path.c_str());
  } catch (const std::exception &) {
    buffer.reset();
  }
  if (!buffer || buffer->size() == 0) {
    errs().error() << "Failed to open file '" << path << "'\n";
    return -1;
  }

  const char *text = reinterpret_cast<const char *>(buffer->start);
  Parser parser(false);
  parser.Diags.FileName = path;
  parser.Lex.Start = text;
  parser.Lex.Cur = text;
  parser.Lex.End = text + buffer->size();
  parser.Lex.Loc = SourceLoc(1, 1);
  parser.Lex.InputContinues = false;
  parser.Lex.consumeToken();
  std::unique_ptr<CmdSequence> sequence = parseWhole(parser);
  if (!sequence)
    return -1;

  FileNameScope named(Diags, path);
  return interpretCommandSeq(sequence.get());
}

int Interpreter::runLine(const CmdSequence &sequence, unsigned line,
                         bool report) {
  int status = 0;
  for (const std::unique_ptr<ASTNode> &command : sequence.Items) {
    status = interpretCommand(command.get());
    if (status == 0)
      continue;
    if (report && ErrorPending) {
      Diags.error(line, "%s", ErrorMessage.c_str());
      resetError();
    }
    break;
  }
  return status;
}

int Interpreter::readEvalLoop() {
  while (Reader && Reader->good() && !Reader->eof()) {
    unsigned line = Reader->Line;
    std::string text = Reader->readLineString();
    if (text.empty())
      continue;
    Parser parser(text.c_str(), SourceLoc(line, 1));
    parser.Diags.FileName = FileName;
    std::unique_ptr<CmdSequence> sequence = parseWhole(parser);
    if (!sequence)
      continue;
    runLine(*sequence, line, true);
  }
  return 0;
}

int Interpreter::readEvalCommand() {
  while (Reader && Reader->good() && !Reader->eof()) {
    unsigned line = Reader->Line;
    std::string text = Reader->readLineString();
    if (text.empty())
      continue;
    Parser parser(text.c_str(), SourceLoc(line, 1));
    parser.Diags.FileName = FileName;
    std::unique_ptr<CmdSequence> sequence = parseWhole(parser);
    if (!sequence || sequence->Items.empty())
      continue;
    return runLine(*sequence, line, false);
  }
  return -1;
}

int Interpreter::readEvalCommands() {
  int status = -1;
  while (Reader && Reader->good() && !Reader->eof()) {
    unsigned line = Reader->Line;
    std::string text = Reader->readLineString();
    if (text.empty())
      continue;
    Parser parser(text.c_str(), SourceLoc(line, 1));
    parser.Diags.FileName = FileName;
    std::unique_ptr<CmdSequence> sequence = parseWhole(parser);
    if (!sequence)
      return -1;
    if (sequence->Items.empty())
      continue;
    // The caller sees only the status: a command's raised message is the
    // one explanation of its failure, so it is reported here.
    status = runLine(*sequence, line, true);
    if (status != 0)
      return status;
  }
  return status;
}

} // namespace cl
} // namespace vorn
