//===- CommandHelp.cpp - Help texts and the command reference -------------===//
//
// The console help of a command and its options, the list of registered
// names, and the AsciiDoc reference of every command. Every heading goes
// through the stream's style operations, so --no-color leaves no escape
// sequence in the text.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <memory>
#include <string>

namespace vorn {
namespace cl {

static const char *const ShortKindNames[] = {
    "string", "path",  "object",   "int",   "real",
    "prop",   "iface", "register", "field", "class"};

static const char *const LongKindNames[] = {
    "string",   "path",      "object",   "integer", "double",
    "property", "interface", "register", "field",   "class"};

static constexpr unsigned NumKinds =
    sizeof(ShortKindNames) / sizeof(*ShortKindNames);
static_assert(sizeof(LongKindNames) / sizeof(*LongKindNames) == NumKinds,
              "one long name per kind");

// An option of a kind outside the table was built from an unchecked cast;
// name it rather than read past the table.
static const char *kindName(const char *const *names, vorn_CmdOptionKind kind) {
  unsigned index = static_cast<unsigned>(kind);
  return index < NumKinds ? names[index] : "unknown";
}

void Option::help() const {
  OutStream &os = outs();
  os << "\t" << Name << ":" << kindName(ShortKindNames, Kind) << ":"
     << (Required ? "required" : "optional");
  if (!Default.empty())
    os << ": default=${" << Default << "}";
  if (!Description.empty())
    os << ": " << Description;
  os << "\n";
}

void printCommandHelp(const std::string &name, const std::string &description,
                      const std::vector<Option> &options) {
  OutStream &os = outs();
  os.changeStyle(OutStream::Bold);
  os << "Command";
  os.changeStyle(OutStream::Reset);
  os << " '";
  os.changeColor(OutStream::Red, false);
  os << name;
  os.changeStyle(OutStream::Reset);
  os << "'\n";
  if (!description.empty())
    os << "\t" << description << "\n";

  os.changeStyle(OutStream::Bold);
  os << "Options:";
  os.changeStyle(OutStream::Reset);
  os << "\n";
  if (options.empty())
    os << "\tNONE\n";
  for (const Option &option : options)
    option.help();
}

void Command::help() const {
  printCommandHelp(Name, Description, Options);
  OutStream &os = outs();
  os.changeStyle(OutStream::Bold) << "Aliases:";
  os.changeStyle(OutStream::Reset) << "\n";
  os << "\t" << Name << "\n";
  for (const std::string &alias : Aliases)
    os << "\t" << alias << "\n";
}

void PrintCommandList() {
  OutStream &os = outs();
  os.changeStyle(OutStream::Bold) << "Commands";
  os.changeStyle(OutStream::Reset) << "\n========\n";
  const auto &commands = CommandRegistry::getGlobalCmdRegistry()->getCommands();
  size_t width = 0;
  for (const auto &entry : commands)
    width = std::max(width, entry.first.size());
  // Each name with its one-line description; an alias names its command.
  for (const auto &entry : commands) {
    os << "  " << entry.first;
    const Command *cmd = entry.second;
    std::string what;
    if (cmd && cmd->getName() != entry.first)
      what = "alias of " + cmd->getName();
    else if (cmd)
      what = cmd->getDescription();
    // Its first line: the rest belongs to the command's own help.
    what = what.substr(0, what.find('\n'));
    if (!what.empty())
      os << std::string(width - entry.first.size() + 2, ' ') << what;
    os << "\n";
  }
  os << "\n'help NAME' shows the options of a command, of an object's "
        "command (object.command) or of a command defined with defcmd.\n";
}

std::string asciidocifyReference(std::string name) {
  std::string anchor;
  anchor.reserve(name.size());
  for (char c : name) {
    if (c == '?')
      anchor += "_questionmark_";
    else if (c == '-')
      anchor += '_';
    else
      anchor += c;
  }
  return anchor;
}

static void writeAdocEntry(OutStream &os, const std::string &entryName,
                           const Command &cmd) {
  const std::string &name = cmd.getName();
  os << "[[" << asciidocifyReference(entryName) << "]]\n";
  os << "=== " << entryName << "\n\n";
  if (entryName != name) {
    os << "Alias for <<" << asciidocifyReference(name) << ">>.\n\n";
    return;
  }

  os << cmd.getDescription() << "\n\n";
  const std::vector<std::string> &aliases = cmd.getAliases();
  const std::vector<Option> &options = cmd.getOptions();
  if (aliases.empty())
    os << "NOTE: This command does not have any aliases.\n\n";
  if (options.empty()) {
    os << "NOTE: This command takes no named arguments.\n\n";
  } else {
    os << "==== Arguments\n\n"
       << "|===\n"
       << "| Option | Type | Description\n\n";
    for (const Option &option : options)
      os << "| " << option.Name << " | " << kindName(LongKindNames, option.Kind)
         << " | " << option.Description << "\n";
    os << "|===\n\n";
  }
  if (!aliases.empty()) {
    os << "==== Aliases\n\n";
    for (size_t i = 0; i < aliases.size(); ++i)
      os << (i ? ", " : "") << aliases[i];
    os << "\n\n";
  }
}

void PrintCommandHelpAdoc(const char *file) {
  std::unique_ptr<FStream> fileStream;
  if (file) {
    fileStream = std::make_unique<FStream>(file);
    if (!fileStream->isOpen())
      return;
  }
  OutStream &os = fileStream ? *fileStream : outs();

  os << "== Commands\n";
  for (const auto &entry :
       CommandRegistry::getGlobalCmdRegistry()->getCommands())
    if (entry.second)
      writeAdocEntry(os, entry.first, *entry.second);
}

} // namespace cl
} // namespace vorn
