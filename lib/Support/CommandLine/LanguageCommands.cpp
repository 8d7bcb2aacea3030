//===- LanguageCommands.cpp - Commands of the command language itself -----===//
//
// Script variables, the search path of the exec command and command
// aliases, plus two services for programs: running a script file in an
// interpreter of its own and setting a property from text.
//
// Every body works on the interpreter that runs it, not on the global one:
// a variable set by a command string lives in that string's interpreter.
//
// propSet refuses a value that is not a number of the property's kind
// rather than writing whatever a partial conversion gave, so that a typo in
// a set-up value cannot slip into the model as 0 while reporting success.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/LanguageCommands.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/EscapeAndExpand.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace vorn {
namespace cl {

namespace {

using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

/// The text of a string or path argument; null for other kinds.
const char *argText(const vorn_CmdArg &arg) {
  if (arg.Type != voCOK_String && arg.Type != voCOK_Path)
    return nullptr;
  return arg.String;
}

/// The text of the named option, or null when it was not given.
const char *optionText(const NamedArgs &named, const char *name) {
  auto found = named.find(name);
  return found == named.end() ? nullptr : argText(found->second);
}

const char *typeWord(const CLIValue &value) {
  switch (value.Kind) {
  case CLIValue::Integer:
    return "int";
  case CLIValue::Real:
    return "real";
  default:
    return "string";
  }
}

/// Gives \p alias to the command registered as \p command; false, with the
/// message, when there is no such command.
/// \p taken tells a name held by another command from an unknown one.
bool addAlias(const char *alias, const char *command, bool &taken) {
  taken = false;
  CommandRegistry *registry = CommandRegistry::getGlobalCmdRegistry();
  Command *target = registry->getCommand(command);
  if (!target) {
    errs() << "unknown command '" << command << "'\n";
    return false;
  }
  // Repeating an alias is harmless; a name taken by another command is
  // reported by the registry and fails.
  if (registry->getCommand(alias) == target)
    return true;
  if (!registry->registerCommand(alias, target)) {
    taken = true;
    return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Bodies
//===----------------------------------------------------------------------===//

int setVar(Interpreter *interp, const NamedArgs &named,
           const PositionalArgs &) {
  const char *name = optionText(named, "var");
  const char *value = optionText(named, "val");
  if (!interp || !name || !value)
    return -1;
  interp->addGlobalVar(name, value);
  return 0;
}

int printVar(Interpreter *interp, const NamedArgs &named,
             const PositionalArgs &) {
  const char *name = optionText(named, "var");
  if (!interp || !name)
    return -1;
  if (const CLIVariable *var = interp->getVar(name))
    outs() << var->Name << " : " << typeWord(var->Value) << " = "
           << var->Value.asString() << "\n";
  return 0;
}

int printAllVars(Interpreter *interp, const NamedArgs &,
                 const PositionalArgs &) {
  if (!interp)
    return -1;
  for (size_t scope = interp->Scopes.size(); scope-- > 0;) {
    outs() << "frame: " << static_cast<unsigned long>(scope) << "\n";
    for (const auto &entry : interp->Scopes[scope])
      outs() << "\t" << entry.first << " : " << typeWord(entry.second.Value)
             << " = " << entry.second.Value.asString() << "\n";
  }
  return 0;
}

int deleteVar(Interpreter *interp, const NamedArgs &named,
              const PositionalArgs &) {
  const char *name = optionText(named, "var");
  if (!interp || !name)
    return -1;
  interp->removeGlobalVar(name);
  return 0;
}

int initFromEnvironment(Interpreter *interp, const NamedArgs &named,
                        const PositionalArgs &) {
  if (!interp)
    return -1;
  if (const char *name = optionText(named, "var")) {
    if (const char *value = std::getenv(name))
      interp->addGlobalVar(name, value);
    return 0;
  }
  for (char **entry = environ; entry && *entry; ++entry) {
    const char *equals = std::strchr(*entry, '=');
    if (!equals)
      continue;
    interp->addGlobalVar(std::string(*entry, size_t(equals - *entry)),
                         equals + 1);
  }
  return 0;
}

int execPathAppend(Interpreter *, const NamedArgs &,
                   const PositionalArgs &positional) {
  for (const vorn_CmdArg &arg : positional)
    if (const char *dir = argText(arg))
      Interpreter::appendPath(dir);
  return 0;
}

int execPathPrepend(Interpreter *, const NamedArgs &,
                    const PositionalArgs &positional) {
  for (const vorn_CmdArg &arg : positional)
    if (const char *dir = argText(arg))
      Interpreter::prependPath(dir);
  return 0;
}

int execPathList(Interpreter *, const NamedArgs &, const PositionalArgs &) {
  for (const std::string &dir : Interpreter::getPaths())
    outs() << dir << "\n";
  return 0;
}

int alias(Interpreter *, const NamedArgs &named,
          const PositionalArgs &positional) {
  const char *command = optionText(named, "command");
  const char *name = optionText(named, "name");
  bool taken = false;
  // The named form reports an unknown command and still succeeds.
  if (command && name)
    return addAlias(name, command, taken) || !taken ? 0 : -1;
  if (positional.size() != 2)
    return -1;
  const char *aliasText = argText(positional[0]);
  const char *commandText = argText(positional[1]);
  if (!aliasText || !commandText)
    return -1;
  return addAlias(aliasText, commandText, taken) ? 0 : -1;
}

} // namespace

//===----------------------------------------------------------------------===//
// The commands, registered in this order when the library is loaded
//===----------------------------------------------------------------------===//

Command SetVarCommand("var-set",
                      {Option("var", voCOK_String, true, "", "", false),
                       Option("val", voCOK_String, true, "", "", false)},
                      setVar, "set a variable", {"set"}, {});
Command PrintVarCommand("var-print",
                        {Option("var", voCOK_String, true, "", "", false)},
                        printVar, "print variable", {}, {});
Command PrintAllVarCommand("var-print-all", {}, printAllVars,
                           "print all variables", {"vars", "env"}, {});
Command DeleteVarCommand("var-delete",
                         {Option("var", voCOK_String, true, "", "", false)},
                         deleteVar, "delete variable", {"var-unset", "unset"},
                         {});
Command InitFromEnvCommand(
    "var-init-from-environment",
    {Option("var", voCOK_String, false, "Environment variable to import", "",
            false)},
    initFromEnvironment,
    "Import environmental variables into the VORN command line. If var is not "
    "given, all environment variables are imported.",
    {"import-env"}, {});
Command ExecPathAppend("exec-path-append", {}, execPathAppend,
                       "Append search path for the exec command", {}, {});
Command ExecPathPrepend("exec-path-prepend", {}, execPathPrepend,
                        "Prepend search paths for the exec command", {}, {});
Command ExecPathList("exec-path-list", {}, execPathList,
                     "List search paths used by the exec command", {}, {});
Command AliasCmd("alias",
                 {Option("command", voCOK_String, false, "", "", false),
                  Option("name", voCOK_String, false, "", "", false)},
                 alias, "set a command alias", {}, {});

//===----------------------------------------------------------------------===//
// RunFile
//===----------------------------------------------------------------------===//

int RunFile(const char *path) {
  if (!path)
    return -1;
  const char *found = Interpreter::getPath(path);
  if (!found)
    return -1;
  // The search result lives in a buffer that the next lookup overwrites,
  // and the file's own exec commands look files up.
  std::string file = found;
  Interpreter interp(file);
  std::string sysconfig = os::path::findResourceDir("sysconfig");
  if (!sysconfig.empty())
    Interpreter::appendPath(sysconfig);
  interp.readEvalLoop();
  return 0;
}

//===----------------------------------------------------------------------===//
// propSet
//===----------------------------------------------------------------------===//

namespace {

bool readSigned(const std::string &text, int64_t &value) {
  if (text.empty())
    return false;
  errno = 0;
  char *end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || end == text.c_str() || *end != '\0')
    return false;
  value = parsed;
  return true;
}

bool readUnsigned(const std::string &text, uint64_t &value) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '-')
    return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  if (errno == ERANGE || end == text.c_str() || *end != '\0')
    return false;
  value = parsed;
  return true;
}

bool readReal(const std::string &text, double &value) {
  if (text.empty())
    return false;
  errno = 0;
  char *end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0')
    return false;
  value = parsed;
  return true;
}

/// Fills \p val, of type \p type, from \p text; false when the text is not
/// a number that the type can take.
bool fillNumber(vorn_Type type, const std::string &text, vorn_Propval &val) {
  if (type == voTY_Float || type == voTY_Double) {
    double real = 0;
    if (!readReal(text, real))
      return false;
    if (type == voTY_Float)
      val.f = static_cast<float>(real);
    else
      val.d = real;
    return true;
  }
  if (type == voTY_U64) {
    uint64_t number = 0;
    if (!readUnsigned(text, number))
      return false;
    val.u64 = number;
    return true;
  }
  int64_t number = 0;
  if (!readSigned(text, number))
    return false;
  switch (type) {
  case voTY_U8:
  case voTY_I8:
    val.u8 = static_cast<uint8_t>(number);
    break;
  case voTY_U16:
  case voTY_I16:
    val.u16 = static_cast<uint16_t>(number);
    break;
  case voTY_U32:
  case voTY_I32:
    val.u32 = static_cast<uint32_t>(number);
    break;
  default: // the pointer-sized and 64-bit signed types
    val.i64 = number;
    break;
  }
  return true;
}

} // namespace

int propSet(const std::string &target, const std::string &value) {
  // The leading character is a sigil that callers add; it is not examined.
  size_t dot = target.size() > 1 ? target.find('.', 1) : std::string::npos;
  if (dot == std::string::npos)
    return -1;
  std::string objectName = target.substr(1, dot - 1);
  std::string rest = target.substr(dot + 1);
  long index = getIndex(rest.c_str(), 0);
  std::string property = rest.substr(0, rest.find('['));

  vorn_Object *obj = vorn_objectForName(objectName.c_str());
  vorn_Type type = obj ? vorn_getPropType(obj, property.c_str()) : voTY_Invalid;

  vorn_Propval val;
  std::memset(&val, 0, sizeof(val));
  val.Typ = type;
  if (isNumberType(type)) {
    if (index < 0 || !fillNumber(type, value, val))
      return -1;
    vorn_writeValue(obj, property.c_str(), val, static_cast<int>(index));
    return 0;
  }
  if (type == voTY_Obj) {
    vorn_Object *named = vorn_objectForName(value.c_str());
    if (!named || index < 0)
      return -1;
    val.Obj = named;
    vorn_writeValue(obj, property.c_str(), val, static_cast<int>(index));
    return 0;
  }
  return 1;
}

} // namespace cl
} // namespace vorn
