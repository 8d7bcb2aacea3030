//===- Completion.cpp - Completion of the word before the cursor ----------===//
//
// The line editor asks with the text before the cursor and the length of
// the word it will replace, which it found with its own word-break
// characters ("." "=" "$" "/" among them). The completers work on whole
// shell words instead and return remainders, so a completion is the
// editor's word followed by a remainder, however the two cut the line.
//
// Beyond the option kinds, a line's first word also completes to objects
// and classes (each with its "."), the word after "object." to the
// object's properties as well as its commands, a variable reference typed
// outside key=value to the variable names, and the option "var" of the
// variable commands to the variable names.
//
// Two cases are decided on the shell words rather than the editor's word:
// a line of one word is a command name even when the editor's word is only
// its part after a "." (an object's command), and a line that ends in a
// blank starts a new word, even when the word before it holds a "=".
//
// Completion runs inside the editor while the user types, so it prints
// nothing: a path whose variables cannot be expanded gives no candidates
// instead of the expansion's messages.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Repl.h"

#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/EscapeAndExpand.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/CommandLine/Tokeniser.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/RegisterBank.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

namespace {

using Candidates = std::vector<std::string>;

const char *const WordSeparators = "\t \n";

bool hasPrefix(const std::string &text, const char *prefix) {
  return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

/// Appends the remainder of \p name after \p prefix, and \p suffix, when
/// the name starts with the prefix.
void addRemainder(Candidates &out, const std::string &name, const char *prefix,
                  const char *suffix = "") {
  if (hasPrefix(name, prefix))
    out.push_back(name.substr(std::strlen(prefix)) + suffix);
}

/// The option names as completeKey offers them: every name once, sorted.
Candidates keyCandidates(const std::set<std::string> &names,
                         const char *prefix) {
  Candidates out;
  for (const std::string &name : names) {
    if (!*prefix)
      out.push_back(name + "=");
    else
      addRemainder(out, name, prefix, "=");
  }
  return out;
}

/// The variable rule of the value completers: true, with the candidates in
/// \p out, when the prefix ends in a variable reference being typed.
bool completeVariableReference(const char *prefix, Candidates &out) {
  const char *dollar = std::strrchr(prefix, '$');
  if (!dollar)
    return false;
  if (dollar[1] != '{') {
    if (std::strpbrk(dollar, " \t\n\v\f\r/"))
      return false;
    out = completeVariable(dollar + 1, false);
    return true;
  }
  if (std::strchr(dollar + 2, '}'))
    return false;
  out = completeVariable(dollar + 2, true);
  return true;
}

Candidates completeByKind(vorn_CmdOptionKind kind, const char *prefix) {
  switch (kind) {
  case voCOK_Path:
    return completePath(prefix);
  case voCOK_Obj:
    return completeObject(prefix);
  case voCOK_Prop:
    return completeProp(prefix);
  case voCOK_Iface:
    return completeIface(prefix);
  case voCOK_Reg:
  case voCOK_Field:
    return completeReg(prefix);
  case voCOK_Class:
    return completeClass(prefix);
  default:
    return {};
  }
}

/// Whether every variable that expanding \p text would read exists, so
/// that the expansion runs without messages.
bool expandsQuietly(const std::string &text) {
  const Interpreter &interp = *Interp;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] != '$' || i + 1 >= text.size())
      continue;
    std::string name;
    if (text[i + 1] == '{') {
      size_t close = text.find('}', i + 2);
      if (close == std::string::npos)
        return false;
      name = text.substr(i + 2, close - i - 2);
      i = close;
    } else {
      size_t end = text.find_first_of("\t\n /", i + 1);
      if (end == std::string::npos)
        end = text.size();
      name = text.substr(i + 1, end - i - 1);
      i = end - 1;
    }
    if (!interp.getGlobal(name))
      return false;
  }
  return true;
}

/// The object named by the text before \p separator in \p text, and the
/// text after it; null when there is no separator or no such object.
vorn_Object *splitObject(const char *text, char separator, const char **rest) {
  const char *at = std::strchr(text, separator);
  if (!at)
    return nullptr;
  *rest = at + 1;
  return vorn_objectForName(std::string(text, size_t(at - text)).c_str());
}

/// Object names with \p suffix, for member texts typed without their
/// separator yet.
Candidates objectsWithSuffix(const char *text, const char *suffix) {
  Candidates out = completeObject(text);
  for (std::string &candidate : out)
    candidate += suffix;
  return out;
}

} // namespace

//===----------------------------------------------------------------------===//
// The hook
//===----------------------------------------------------------------------===//

std::vector<std::string> hook_completion(const std::string &line,
                                         int &contextLength) {
  try {
    size_t context = contextLength < 0 ? 0 : size_t(contextLength);
    if (context > line.size())
      return {};

    Candidates candidates;
    if (context == line.size()) {
      candidates = completeCommand(line.c_str());
    } else {
      Tokeniser splitter(WordSeparators, "{}()[]<>");
      if (splitter.tokString(line.c_str(), line.c_str() + line.size()) !=
              Tokeniser::Complete ||
          splitter.Tokens.empty())
        return {};
      const std::string &command = splitter.Tokens.front();
      const std::string &last = splitter.Tokens.back();
      bool newWord = std::strchr(WordSeparators, line.back()) != nullptr;
      size_t equals = last.find('=');
      if (!newWord && equals == std::string::npos &&
          last.find('$') != std::string::npos) {
        // A variable reference outside key=value: $na<Tab>, echo $na<Tab>.
        completeVariableReference(last.c_str(), candidates);
      } else if (splitter.Tokens.size() == 1 && !newWord) {
        candidates = completeCommand(command.c_str());
      } else if (!newWord && equals != std::string::npos && equals >= 1) {
        std::string key = last.substr(0, equals);
        candidates = completeValue(command.c_str(), key.c_str(),
                                   last.c_str() + equals + 1);
      } else if (context == 0 || newWord) {
        candidates = completeKey(command.c_str(), "");
      } else {
        candidates = completeKey(command.c_str(), last.c_str());
      }
    }

    std::string word = line.substr(line.size() - context);
    std::vector<std::string> completions;
    completions.reserve(candidates.size());
    for (const std::string &candidate : candidates)
      completions.push_back(word + candidate);
    return completions;
  } catch (...) {
    return {};
  }
}

//===----------------------------------------------------------------------===//
// Commands and their keys
//===----------------------------------------------------------------------===//

std::vector<std::string> completeCommand(const char *prefix) {
  Candidates out;
  if (!prefix || !*prefix)
    return out;
  if (std::strchr(prefix, '.')) {
    const char *member = nullptr;
    vorn_Object *obj = splitObject(prefix, '.', &member);
    if (!obj)
      return out;
    // A line may read or assign a property as well as run a command.
    out = completeCommandMethod(obj, member);
    if (NativeClass *cls = classOf(obj))
      for (const auto &entry : cls->Props)
        addRemainder(out, entry.first, member);
    return out;
  }
  for (const auto &entry :
       CommandRegistry::getGlobalCmdRegistry()->getCommands())
    addRemainder(out, entry.first, prefix);
  for (const auto &entry : Interp->Commands)
    addRemainder(out, entry.first, prefix);
  // Objects and classes start lines too (cpu0.freq, Clock.new); a class
  // is also an object of that name, and is offered once.
  std::set<std::string> owners;
  for (const auto &entry : getAllObjects().getNameMap())
    owners.insert(entry.first);
  for (const auto &entry : getAllClasses().getClassMap())
    if (entry.first.compare(0, 1, "@") != 0)
      owners.insert(entry.first);
  for (const std::string &owner : owners)
    addRemainder(out, owner, prefix, ".");
  return out;
}

std::vector<std::string> completeCommandMethod(vorn_Object *obj,
                                               const char *prefix) {
  Candidates out;
  NativeClass *cls = classOf(obj);
  if (!cls || !prefix)
    return out;
  for (const auto &entry : cls->Cmds)
    addRemainder(out, entry.first, prefix);
  return out;
}

std::vector<std::string> completeKey(const char *command, const char *prefix) {
  if (!command || !prefix)
    return {};
  if (std::strchr(command, '.')) {
    const char *method = nullptr;
    vorn_Object *obj = splitObject(command, '.', &method);
    return obj ? completeKeyForMethod(obj, method, prefix) : Candidates();
  }
  std::set<std::string> names;
  if (Command *cmd =
          CommandRegistry::getGlobalCmdRegistry()->getCommand(command)) {
    for (const Option &option : cmd->getOptions())
      names.insert(option.Name);
  } else {
    auto script = Interp->Commands.find(command);
    if (script == Interp->Commands.end())
      return {};
    for (const auto &param : script->second.Parameters)
      names.insert(param.first);
  }
  return keyCandidates(names, prefix);
}

std::vector<std::string>
completeKeyForMethod(vorn_Object *obj, const char *method, const char *prefix) {
  NativeClass *cls = classOf(obj);
  if (!cls || !method || !prefix)
    return {};
  auto found = cls->cmd_find(method);
  if (found == cls->Cmds.end())
    return {};
  std::set<std::string> names;
  for (const auto &arg : found->second.Args)
    names.insert(arg.first);
  return keyCandidates(names, prefix);
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

std::vector<std::string> completeValue(const char *command, const char *key,
                                       const char *prefix) {
  if (!command || !key || !prefix)
    return {};
  if (std::strchr(command, '.')) {
    const char *method = nullptr;
    vorn_Object *obj = splitObject(command, '.', &method);
    return obj ? completeMethodValue(obj, method, key, prefix) : Candidates();
  }
  Command *cmd = CommandRegistry::getGlobalCmdRegistry()->getCommand(command);
  if (!cmd)
    return completeCustomCommandValue(command, key, prefix);
  Candidates out;
  if (completeVariableReference(prefix, out))
    return out;
  const Option *option = nullptr;
  for (const Option &candidate : cmd->getOptions())
    if (candidate.Name == key)
      option = &candidate;
  if (!option)
    return {};
  // The variable commands name a variable by its option "var".
  if (option->Kind == voCOK_String && option->Name == "var")
    return completeVariable(prefix, false);
  return completeByKind(option->Kind, prefix);
}

std::vector<std::string> completeMethodValue(vorn_Object *obj,
                                             const char *method,
                                             const char *key,
                                             const char *prefix) {
  NativeClass *cls = classOf(obj);
  if (!cls || !method || !key || !prefix)
    return {};
  auto found = cls->cmd_find(method);
  if (found == cls->Cmds.end())
    return {};
  Candidates out;
  if (completeVariableReference(prefix, out))
    return out;
  auto arg = found->second.Args.find(key);
  if (arg == found->second.Args.end())
    return {};
  return completeByKind(arg->second.Kind, prefix);
}

std::vector<std::string> completeCustomCommandValue(const char *command,
                                                    const char *key,
                                                    const char *prefix) {
  if (!command || !key || !prefix)
    return {};
  auto script = Interp->Commands.find(command);
  if (script == Interp->Commands.end())
    return {};
  Candidates out;
  if (completeVariableReference(prefix, out))
    return out;
  auto param = script->second.Parameters.find(key);
  if (param == script->second.Parameters.end())
    return {};
  return completeByKind(param->second, prefix);
}

std::vector<std::string> completeVariable(const char *prefix, bool braced) {
  Candidates out;
  if (!prefix)
    return out;
  const Interpreter &interp = *Interp;
  if (interp.Scopes.empty())
    return out;
  for (const auto &entry : interp.Scopes.front())
    addRemainder(out, entry.first, prefix, braced ? "}" : "");
  return out;
}

//===----------------------------------------------------------------------===//
// Files, objects, classes and members
//===----------------------------------------------------------------------===//

std::vector<std::string> completePath(const char *text) {
  Candidates out;
  if (!text)
    return out;
  std::string whole = text;
  size_t slash = whole.rfind('/');
  std::string dir =
      slash == std::string::npos ? "." : whole.substr(0, slash + 1);
  std::string file =
      slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (!expandsQuietly(dir) || !escapeAndExpand(dir, nullptr))
    return out;

  DIR *stream = opendir(dir.c_str());
  if (!stream)
    return out;
  std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  while (const struct dirent *entry = readdir(stream)) {
    std::string name = entry->d_name;
    if (name == "." || name.size() < file.size() ||
        name.compare(0, file.size(), file) != 0)
      continue;
    std::string candidate = name.substr(file.size());
    struct stat info;
    if (stat((base + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      candidate += "/";
    out.push_back(candidate);
  }
  closedir(stream);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> completeObject(const char *prefix) {
  Candidates out;
  if (!prefix)
    return out;
  for (const auto &entry : getAllObjects().getNameMap())
    addRemainder(out, entry.first, prefix);
  return out;
}

std::vector<std::string> completeClass(const char *prefix) {
  Candidates out;
  if (!prefix)
    return out;
  for (const auto &entry : getAllClasses().getClassMap())
    addRemainder(out, entry.first, prefix);
  return out;
}

namespace {

/// The members, from \p members of the object's class, whose names extend
/// the text after \p separator and for which \p keep holds; while the text
/// has no separator, the objects, each followed by it.
template <typename MemberMap, typename Keep>
Candidates completeMember(const char *text, char separator,
                          const MemberMap NativeClass::*members, Keep keep) {
  if (!text)
    return {};
  const char suffix[2] = {separator, 0};
  if (!std::strchr(text, separator))
    return objectsWithSuffix(text, suffix);
  const char *member = nullptr;
  NativeClass *cls = classOf(splitObject(text, separator, &member));
  Candidates out;
  if (!cls)
    return out;
  for (const auto &entry : cls->*members)
    if (keep(cls, entry.first))
      addRemainder(out, entry.first, member);
  return out;
}

bool everyMember(NativeClass *, const std::string &) { return true; }

} // namespace

std::vector<std::string> completeProp(const char *text) {
  return completeMember(text, '.', &NativeClass::Props, everyMember);
}

std::vector<std::string> completeIface(const char *text) {
  return completeMember(text, ':', &NativeClass::Ifaces, everyMember);
}

std::vector<std::string> completeReg(const char *text) {
  return completeMember(text, '.', &NativeClass::Props,
                        [](NativeClass *cls, const std::string &name) {
                          return registers::isRegister(cls, name.c_str());
                        });
}

} // namespace cl
} // namespace vorn
