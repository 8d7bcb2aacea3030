//===- Command.h - Global commands and the command registry -----*- C++ -*-===//
//
// A global command is a static (or never deleted) Command object: its
// constructor registers it under its name and every alias in the one global
// registry, which maps names to commands without owning them. The registry
// and the global interpreter are constant-initialised holders, so commands
// of any library or plug-in may register from their static initialisers.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_COMMAND_H
#define VORN_SUPPORT_COMMANDLINE_COMMAND_H

#include "vorn/CmdArg.h"
#include "vorn/Compiler.h"
#include "vorn/Support/ManagedStatic.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

class Interpreter;
class Command;

/// The body of a command: interpreter, named arguments by key, positional
/// arguments in order; 0 for success.
using CommandBody =
    std::function<int(Interpreter *, const std::map<std::string, vorn_CmdArg> &,
                      const std::vector<vorn_CmdArg> &)>;

/// One named option of a global command.
class VORN_API Option {
public:
  vorn_CmdOptionKind Kind;
  std::string Name;
  /// "object.property" or "object:interface" for the property and interface
  /// kinds; empty when the option is made.
  std::string Value;
  bool Required;
  bool Given = false;
  /// Name of the global variable that holds the default.
  std::string Default;
  std::string Description;
  bool LastFlag;

  Option(const std::string &name, vorn_CmdOptionKind kind, bool required,
         const std::string &description, const std::string &defaultVar,
         bool lastFlag);

  /// Prints the option's help line on standard output.
  void help() const;

  /// The global variable named by the default, or null when there is none.
  const std::string *getDefaultVar() const;

  // Calling these on an option of another kind stops the process with the
  // assertion "Kind == voCOK_Prop" or "Kind == voCOK_Iface".

  // Kind voCOK_Prop only: the value text is "object.property".
  void *getPropObject() const; // defined with the object registry
  std::string getPropName() const;
  int getArrayLength() const; // defined with the object registry

  // Kind voCOK_Iface only: the value text is "object:interface".
  void *getIfaceObject() const; // defined with the object registry
  std::string getIfaceName() const;
};

/// Everything of a command but its dispatch.
class VORN_API CommandBase {
public:
  const std::string &getName() const { return Name; }
  const std::vector<std::string> &getAliases() const { return Aliases; }
  const std::vector<Option> &getOptions() const { return Options; }
  const std::string &getDescription() const { return Description; }
  const std::vector<vorn_CmdOptionKind> &getPosOptTypes() const {
    return PosOptTypes;
  }
  /// Name of the first option with the last flag set, empty when none.
  const std::string &getFlaggedOption() const { return FlaggedOption; }

  void addPosOptType(vorn_CmdOptionKind kind) { PosOptTypes.push_back(kind); }
  /// Appends an option and indexes it unless its name is indexed already.
  void addOption(const Option &option);

protected:
  std::string Name;
  std::vector<std::string> Aliases;
  /// Option name to its position in Options; the first of equal names wins.
  std::map<std::string, size_t> OptionIndex;
  std::vector<Option> Options;
  CommandBody Body;
  /// Positional words kept by parseOptions until clearOptions.
  std::vector<std::string> ArgTexts;
  std::string Description;
  std::vector<vorn_CmdOptionKind> PosOptTypes;
  std::string FlaggedOption;
};

class VORN_API Command : public CommandBase {
public:
  /// Builds the command and registers it under its name and its aliases.
  Command(const std::string &name, std::initializer_list<Option> options,
          CommandBody body, const std::string &description,
          std::initializer_list<std::string> aliases,
          std::initializer_list<vorn_CmdOptionKind> positionalKinds);
  /// For subclasses that override run; the default body returns 1.
  Command(const std::string &name, std::initializer_list<Option> options,
          const std::string &description,
          std::initializer_list<std::string> aliases,
          std::initializer_list<vorn_CmdOptionKind> positionalKinds);

  Command(const Command &) = delete;
  Command &operator=(const Command &) = delete;

  /// Checks the named arguments against the options (keys, then kinds, then
  /// required options) and runs the command; -1 when a check fails.
  int invoke(Interpreter *interp,
             const std::map<std::string, vorn_CmdArg> &named,
             const std::vector<vorn_CmdArg> &positional);

  /// Calls the body; an empty body throws std::bad_function_call.
  virtual int run(Interpreter *interp,
                  const std::map<std::string, vorn_CmdArg> &named,
                  const std::vector<vorn_CmdArg> &positional);
  virtual ~Command();

  /// Prints the command's help on standard output.
  void help() const;

  /// Resets the given flags and forgets the kept positional words.
  void clearOptions();

  /// The command registered under `name` (a name or an alias), or null.
  static Command *findCommand(const std::string &name);

  /// Parses a command line already split into words (the first word is the
  /// command word). The second and third parameters are not used. Positional
  /// arguments point into texts the command keeps until clearOptions; named
  /// arguments point into the option. A key=value word sets the option's
  /// value text, marks it given and adds a named argument of kind string.
  int parseOptions(const std::vector<std::string> &words,
                   const std::string *unusedText,
                   std::map<std::string, vorn_CmdArg> &named,
                   std::vector<vorn_CmdArg> &positional);

private:
  void registerNames();
};

class VORN_API CommandRegistry {
public:
  using CommandMap = std::map<std::string, Command *>;

  /// The global registry, created on first use.
  static CommandRegistry *getGlobalCmdRegistry();

  /// Maps `name` to `cmd` unless the name is taken; a taken name is reported
  /// on the error stream and gives false.
  bool registerCommand(const char *name, Command *cmd);

  /// The entry of `name`, or end(). Takes no lock.
  CommandMap::iterator find(const char *name);
  /// The command registered under `name`, or null. Takes no lock.
  Command *getCommand(const char *name);

  CommandMap::iterator begin() { return Commands.begin(); }
  CommandMap::iterator end() { return Commands.end(); }
  const CommandMap &getCommands() const { return Commands; }

private:
  std::mutex Lock;
  CommandMap Commands;
};

/// The one registry of global commands.
VORN_API extern ManagedStaticAnyOrder<CommandRegistry> CmdReg;
/// The global interpreter.
VORN_API extern ManagedStaticAnyOrder<Interpreter> Interp;

/// Prints the heading, the description and the option lines of a command's
/// help, as Command::help does before the aliases; for the commands that
/// are not global (class commands, script-defined commands).
VORN_API void printCommandHelp(const std::string &name,
                               const std::string &description,
                               const std::vector<Option> &options);
/// Prints every registered name (commands and aliases) on standard output,
/// each command with its description and each alias with its command.
VORN_API void PrintCommandList();
/// Writes the command reference in AsciiDoc to `file`, or to standard output
/// when `file` is null. A file that cannot be opened gives no output.
VORN_API void PrintCommandHelpAdoc(const char *file);
/// The AsciiDoc anchor of a command name.
VORN_API std::string asciidocifyReference(std::string name);

} // namespace cl
} // namespace vorn

#endif
