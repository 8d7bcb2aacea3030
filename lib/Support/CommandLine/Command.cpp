//===- Command.cpp - Global commands and the command registry -------------===//
//
// Registration is the only operation that locks: commands register while
// libraries and plug-ins load, possibly from several threads, but they are
// looked up and run on the command thread only.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Assert.h"
#include "vorn/Support/CommandLine/EscapeAndExpand.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"

#include <set>

namespace vorn {
namespace cl {

ManagedStaticAnyOrder<CommandRegistry> CmdReg;
ManagedStaticAnyOrder<Interpreter> Interp;

//===----------------------------------------------------------------------===//
// Option
//===----------------------------------------------------------------------===//

Option::Option(const std::string &name, vorn_CmdOptionKind kind, bool required,
               const std::string &description, const std::string &defaultVar,
               bool lastFlag)
    : Kind(kind), Name(name), Required(required), Default(defaultVar),
      Description(description), LastFlag(lastFlag) {}

const std::string *Option::getDefaultVar() const {
  const CLIVariable *var = Interp->getGlobal(Default);
  return var ? &var->Value.StrValue : nullptr;
}

static std::string textAfter(const std::string &text, char separator) {
  size_t at = text.find(separator);
  return at == std::string::npos ? text : text.substr(at + 1);
}

std::string Option::getPropName() const {
  VORN_ASSERT(Kind == voCOK_Prop, "");
  return textAfter(Value, '.');
}

std::string Option::getIfaceName() const {
  VORN_ASSERT(Kind == voCOK_Iface, "");
  return textAfter(Value, ':');
}

//===----------------------------------------------------------------------===//
// Command
//===----------------------------------------------------------------------===//

Command::Command(const std::string &name, std::initializer_list<Option> options,
                 CommandBody body, const std::string &description,
                 std::initializer_list<std::string> aliases,
                 std::initializer_list<vorn_CmdOptionKind> positionalKinds) {
  Body = std::move(body);
  Name = name;
  Description = description;
  for (const Option &option : options)
    if (option.LastFlag) {
      FlaggedOption = option.Name;
      break;
    }
  Aliases.assign(aliases.begin(), aliases.end());
  for (const Option &option : options) {
    OptionIndex.emplace(option.Name, Options.size());
    Options.push_back(option);
  }
  for (vorn_CmdOptionKind kind : positionalKinds)
    addPosOptType(kind);
  registerNames();
}

Command::Command(const std::string &name, std::initializer_list<Option> options,
                 const std::string &description,
                 std::initializer_list<std::string> aliases,
                 std::initializer_list<vorn_CmdOptionKind> positionalKinds)
    : Command(
          name, options,
          [](Interpreter *, const std::map<std::string, vorn_CmdArg> &,
             const std::vector<vorn_CmdArg> &) { return 1; },
          description, aliases, positionalKinds) {}

Command::~Command() = default;

void Command::registerNames() {
  CommandRegistry *registry = CommandRegistry::getGlobalCmdRegistry();
  registry->registerCommand(Name.c_str(), this);
  for (const std::string &alias : Aliases)
    registry->registerCommand(alias.c_str(), this);
}

// A required object option left out takes the object that its default
// variable names, when that global variable is set: a board script that
// sets DEFAULT_CPU makes "regs" show its processor.
int Command::invoke(Interpreter *interp,
                    const std::map<std::string, vorn_CmdArg> &named,
                    const std::vector<vorn_CmdArg> &positional) {
  std::set<std::string> given;
  for (const auto &entry : named) {
    auto index = OptionIndex.find(entry.first);
    if (index == OptionIndex.end()) {
      errs() << "could not find option " << entry.first << "\n";
      return -1;
    }
    const Option &option = Options[index->second];
    if (option.Kind != entry.second.Type) {
      errs() << "option type for '" << option.Name << "' not correct\n"
             << "\texpected " << static_cast<long long>(option.Kind) << " got "
             << static_cast<long long>(entry.second.Type) << "\n";
      return -1;
    }
    given.insert(entry.first);
  }
  std::map<std::string, vorn_CmdArg> withDefaults;
  for (const Option &option : Options) {
    if (!option.Required || given.count(option.Name))
      continue;
    const std::string *name =
        option.Kind == voCOK_Obj && !option.Default.empty()
            ? option.getDefaultVar()
            : nullptr;
    if (!name) {
      errs() << "required option " << option.Name << " not set\n";
      return -1;
    }
    vorn_Object *obj = vorn_objectForName(name->c_str());
    if (!obj) {
      errs() << "required option " << option.Name << " not set, and ${"
             << option.Default << "} names no object '" << *name << "'\n";
      return -1;
    }
    if (withDefaults.empty())
      withDefaults = named;
    vorn_CmdArg arg{};
    arg.Name = option.Name.c_str();
    arg.Type = voCOK_Obj;
    arg.Obj = obj;
    withDefaults[option.Name] = arg;
  }
  return run(interp, withDefaults.empty() ? named : withDefaults, positional);
}

int Command::run(Interpreter *interp,
                 const std::map<std::string, vorn_CmdArg> &named,
                 const std::vector<vorn_CmdArg> &positional) {
  return Body(interp, named, positional);
}

void Command::clearOptions() {
  for (Option &option : Options)
    option.Given = false;
  ArgTexts.clear();
}

Command *Command::findCommand(const std::string &name) {
  return CommandRegistry::getGlobalCmdRegistry()->getCommand(name.c_str());
}

static bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

static bool isAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int Command::parseOptions(const std::vector<std::string> &words,
                          const std::string *,
                          std::map<std::string, vorn_CmdArg> &named,
                          std::vector<vorn_CmdArg> &positional) {
  // Positional arguments point into ArgTexts, so they are built only once
  // every word has been kept: a later push_back could move the texts.
  auto appendKept = [&] {
    for (const std::string &text : ArgTexts) {
      vorn_CmdArg arg{};
      arg.Name = nullptr;
      arg.Type = voCOK_String;
      arg.String = text.c_str();
      positional.push_back(arg);
    }
  };

  for (size_t w = 1; w < words.size(); ++w) {
    const std::string &word = words[w];
    if (word.empty())
      continue;

    size_t end = 1;
    while (end < word.size() && isAsciiAlnum(word[end]))
      ++end;
    if (end < word.size() && word[end] == '=') {
      std::string key = word.substr(0, end);
      if (!isAsciiAlpha(key[0]))
        break;
      std::string value = word.substr(end + 1);
      if (!escapeAndExpand(value, nullptr))
        return -1;
      Option *option = nullptr;
      for (Option &candidate : Options)
        if (candidate.Name == key) {
          option = &candidate;
          break;
        }
      if (!option) {
        errs() << "cannot find option with key '" << key << "'\n";
        return -1;
      }
      // The option keeps the text, so the argument stays valid as long as
      // the option does.
      option->Value = value;
      option->Given = true;
      vorn_CmdArg arg{};
      arg.Name = option->Name.c_str();
      arg.Type = voCOK_String;
      arg.String = option->Value.c_str();
      named[option->Name] = arg;
      continue;
    }

    size_t hash = word.find('#');
    if (hash == 0)
      break;
    if (hash != std::string::npos && word[hash - 1] != '\\') {
      std::string text = word.substr(0, hash);
      escapeAndExpand(text, nullptr);
      ArgTexts.push_back(std::move(text));
      appendKept();
      return 0;
    }
    std::string text = word;
    escapeAndExpand(text, nullptr); // a failed expansion keeps the text
    ArgTexts.push_back(std::move(text));
  }

  appendKept();
  for (const Option &option : Options)
    if (option.Required && !option.Given) {
      errs() << "required option '" << option.Name << "' is not valid\n";
      return -1;
    }
  return 0;
}

//===----------------------------------------------------------------------===//
// CommandRegistry
//===----------------------------------------------------------------------===//

CommandRegistry *CommandRegistry::getGlobalCmdRegistry() { return &*CmdReg; }

bool CommandRegistry::registerCommand(const char *name, Command *cmd) {
  if (!name || !cmd)
    return false;
  std::lock_guard<std::mutex> guard(Lock);
  if (Commands.count(name)) {
    errs() << "error: command '" << name << "' already registered\n";
    return false;
  }
  Commands.emplace(name, cmd);
  return true;
}

CommandRegistry::CommandMap::iterator CommandRegistry::find(const char *name) {
  return name ? Commands.find(name) : Commands.end();
}

Command *CommandRegistry::getCommand(const char *name) {
  auto found = find(name);
  return found == Commands.end() ? nullptr : found->second;
}

} // namespace cl
} // namespace vorn
