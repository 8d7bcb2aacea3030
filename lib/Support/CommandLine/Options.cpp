//===- Options.cpp - Program options and their parser ---------------------===//
//
// Options register themselves while static objects are constructed, long
// before main runs, so the process's parser sits in a constant-initialised
// ManagedStatic that is made by whichever option comes first. The parser
// reports nothing on failure: the program decides how to complain (usually
// by printing the help).
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Options.h"

#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vorn {
namespace cl {

namespace {
ManagedStatic<CommandLineParser> TheParser;
} // namespace

CommandLineParser &getCommandLineParser() { return *TheParser; }

//===----------------------------------------------------------------------===//
// Value conversion.
//===----------------------------------------------------------------------===//

// A boolean without a value is switched on; the empty text counts as a
// value only for options that take none, so "--flag=" never sets a flag
// that expects one.
static bool convert(const char *text, bool &value, const Option2 *opt) {
  if (*text == '\0' && opt && !opt->TakesValue) {
    value = true;
    return true;
  }
  if (!std::strcmp(text, "yes") || !std::strcmp(text, "true") ||
      !std::strcmp(text, "1")) {
    value = true;
    return true;
  }
  if (!std::strcmp(text, "no") || !std::strcmp(text, "false") ||
      !std::strcmp(text, "0")) {
    value = false;
    return true;
  }
  return false;
}

// Integers keep whatever prefix of the text was a number, as the C library
// reads it; only the result says whether the whole text was one. A number
// outside the 64-bit range is refused rather than silently clamped.
static bool convert(const char *text, int &value, const Option2 *) {
  char *end = nullptr;
  errno = 0;
  long long number = std::strtoll(text, &end, 0);
  bool inRange = errno != ERANGE;
  value = static_cast<int>(static_cast<uint32_t>(number));
  return end != text && *end == '\0' && inRange;
}

static bool convert(const char *text, unsigned int &value, const Option2 *) {
  char *end = nullptr;
  errno = 0;
  unsigned long long number = std::strtoull(text, &end, 0);
  bool inRange = errno != ERANGE;
  value = static_cast<unsigned int>(number);
  return end != text && *end == '\0' && inRange;
}

static bool convert(const char *text, char &value, const Option2 *) {
  if (text[0] != '\0' && text[1] == '\0') {
    value = text[0];
    return true;
  }
  value = '\0';
  return false;
}

static bool convert(const char *text, double &value, const Option2 *) {
  char *end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

static bool convert(const char *text, std::string &value, const Option2 *) {
  value = text;
  return true;
}

template <class T> bool parser<T>::parse(const char *text, T &value) const {
  return convert(text ? text : "", value, Opt);
}

template <class T> T initialiser<T>::getDefault() const { return T(); }

// Splits a list value at commas. A backslash protects the next character,
// quotes protect everything up to the matching quote; the quotes are
// dropped. The last element is kept even when empty.
static std::vector<std::string> splitListValue(const char *text) {
  std::vector<std::string> elements;
  std::string current;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    char c = text[i];
    if (c == '\\') {
      if (text[i + 1] != '\0')
        current += text[++i];
      else
        current += c;
    } else if (c == '"' || c == '\'') {
      for (++i; text[i] != '\0' && text[i] != c; ++i)
        current += text[i];
      if (text[i] == '\0')
        break;
    } else if (c == ',') {
      elements.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  elements.push_back(current);
  return elements;
}

//===----------------------------------------------------------------------===//
// Option2, opt<T> and list<T>.
//===----------------------------------------------------------------------===//

Option2::~Option2() = default;

CommandLineParser &Option2::owner() const {
  return Owner ? *Owner : getCommandLineParser();
}

void Option2::setShortName(char c) {
  ShortName = c;
  owner().addOption(c, this);
}

void Option2::setLongName(const char *name) {
  LongName = name ? name : "";
  owner().addOption(name, this);
}

void Option2::setAltLongName(const char *name) {
  AltLongNames.push_back(name ? name : "");
  owner().addOption(name, this);
}

void Option2::setPositional() { owner().addOption(this); }

template <class T> opt<T>::~opt() = default;

template <class T> void opt<T>::setup() {
  ValueName = "value";
  Category = "General";
  TakesValue = !std::is_same<T, bool>::value;
  Value = Init.getDefault();
}

template <class T> bool opt<T>::parse(const char *text) {
  Valid = Parser.parse(text, Value);
  return Valid;
}

template <class T> void opt<T>::init() {
  TakesValue = !std::is_same<T, bool>::value;
  Category = "General";
  Value = Init.getDefault();
}

template <class T> list<T>::~list() = default;

template <class T> void list<T>::setup() {
  ValueName = "value";
  Category = "General";
  TakesValue = true;
}

template <class T> bool list<T>::parse(const char *text) {
  bool allConverted = true;
  std::vector<std::string> elements;
  if (WholeValues)
    elements.emplace_back(text ? text : "");
  else
    elements = splitListValue(text ? text : "");
  for (const std::string &element : elements) {
    T value{};
    if (Parser.parse(element.c_str(), value)) {
      Values.push_back(value);
      Positions.push_back(Position);
    } else {
      allConverted = false;
    }
  }
  Valid = allConverted;
  return Valid;
}

template <class T> void list<T>::clear() {
  Values.clear();
  Positions.clear();
}

template <class T> void list<T>::init() {
  TakesValue = true;
  Category = "General";
}

template class parser<bool>;
template class parser<int>;
template class parser<unsigned int>;
template class parser<char>;
template class parser<double>;
template class parser<std::string>;
template class initialiser<bool>;
template class initialiser<int>;
template class initialiser<unsigned int>;
template class initialiser<char>;
template class initialiser<double>;
template class initialiser<std::string>;
template class opt<bool>;
template class opt<int>;
template class opt<unsigned int>;
template class opt<char>;
template class opt<double>;
template class opt<std::string>;
template class list<int>;
template class list<unsigned int>;
template class list<char>;
template class list<double>;
template class list<std::string>;

//===----------------------------------------------------------------------===//
// CommandLineParser.
//===----------------------------------------------------------------------===//

CommandLineParser::CommandLineParser() = default;
CommandLineParser::~CommandLineParser() = default;

// A letter of 0 and an empty name mean "no name": registering them would
// only put an unreachable option into the help.
void CommandLineParser::addOption(char c, Option2 *option) {
  if (c == '\0' || !option)
    return;
  ShortNames[c] = option;
  Options.insert(option);
}

void CommandLineParser::addOption(const char *name, Option2 *option) {
  if (!name || *name == '\0' || !option)
    return;
  LongNames[name] = option;
  Options.insert(option);
}

void CommandLineParser::addOption(Option2 *option) {
  if (Positional && Positional != option) {
    errs() << "multiple positional opts not supported\n";
    errs().flush();
    // Two positional options are a defect of the program's declarations;
    // the check holds in release builds too.
    VORN_UNREACHABLE("invalid options");
  }
  Positional = option;
}

Option2 *CommandLineParser::getOption(const char *name) const {
  if (!name)
    return nullptr;
  auto it = LongNames.find(name);
  return it == LongNames.end() ? nullptr : it->second;
}

Option2 *CommandLineParser::getOption(char c) const {
  if (c == '\0')
    return nullptr;
  auto it = ShortNames.find(c);
  return it == ShortNames.end() ? nullptr : it->second;
}

bool CommandLineParser::fail(std::string reason) {
  Failure = std::move(reason);
  return false;
}

bool CommandLineParser::parseCommandLineOptions(int argc, const char **argv) {
  Failure.clear();
  if (argc < 1 || !argv)
    return true;
  ProgramName = fs::fileNameComponent(argv[0]);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i])
      return fail("a null argument");
    args.emplace_back(argv[i]);
  }

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    Option2 *option = nullptr;
    std::string value;
    bool valueIsNext = false;

    if (arg.compare(0, 2, "--") == 0) {
      std::string rest = arg.substr(2);
      size_t equals = rest.find('=');
      if (equals == std::string::npos) {
        option = getOption(rest.c_str());
        if (!option)
          return fail("unknown option '" + arg + "'");
        valueIsNext = option->TakesValue;
      } else if (equals >= 3) {
        value = rest.substr(equals + 1);
        if (value.empty())
          return fail("no value after '=' in '" + arg + "'");
        option = getOption(rest.substr(0, equals).c_str());
        if (!option)
          return fail("unknown option '" + arg.substr(0, equals + 2) + "'");
      } else {
        return fail("unknown option '" + arg + "'");
      }
    } else if (!arg.empty() && arg[0] == '-') {
      std::string rest = arg.substr(1);
      size_t equals = rest.find('=');
      if (rest.empty() || equals == 0)
        return fail("unknown option '" + arg + "'");
      option = getOption(rest[0]);
      if (!option)
        return fail("unknown option '-" + std::string(1, rest[0]) + "'");
      if (equals == std::string::npos)
        valueIsNext = option->TakesValue;
      else if (equals == 1)
        value = rest.substr(2);
      else
        return fail("unknown option '" + arg + "'");
    } else {
      PositionalArgs.push_back(arg);
      if (!Positional)
        continue;
      Positional->Position = static_cast<uint32_t>(i);
      if (!Positional->parse(arg.c_str()))
        return fail("invalid argument '" + arg + "'");
      continue;
    }

    option->Position = static_cast<uint32_t>(i);
    std::string named = arg.substr(0, arg.find('='));
    if (valueIsNext) {
      if (i + 1 >= args.size())
        return fail("option '" + named + "' needs a value");
      value = args[++i];
    }
    if (!option->parse(value.c_str()))
      return fail("invalid value '" + value + "' for option '" + named + "'");
  }
  return true;
}

void CommandLineParser::printHelp() const { printHelp(errs()); }

void CommandLineParser::printHelp(OutStream &os) const {
  os << "USAGE: " << ProgramName << " [options]";
  if (Positional)
    os << " <" << Positional->ValueName << ">...";
  os << "\n";
  os << "OPTIONS:\n";
  if (Positional)
    os << "\nPositional:\n"
       << "  <" << Positional->ValueName << ">: " << Positional->Description
       << "\n";

  // std::map orders std::string keys bytewise, which is the group order.
  std::map<std::string, std::vector<Option2 *>> groups;
  for (Option2 *option : Options)
    groups[option->Category].push_back(option);

  auto sortKey = [](const Option2 *option) {
    return option->ShortName ? std::string(1, option->ShortName)
                             : option->LongName;
  };
  for (auto &group : groups) {
    std::vector<Option2 *> &members = group.second;
    std::stable_sort(members.begin(), members.end(),
                     [&](const Option2 *a, const Option2 *b) {
                       return sortKey(a) < sortKey(b);
                     });
    os << "\n" << group.first << ":\n\n";
    for (const Option2 *option : members) {
      os << "  ";
      if (option->ShortName) {
        os << "-" << option->ShortName;
        if (!option->LongName.empty())
          os << " | ";
      }
      if (!option->LongName.empty())
        os << "--" << option->LongName;
      if (option->TakesValue)
        os << "=<" << option->ValueName << ">";
      os << ": " << option->Description << "\n";
      if (!option->AltLongNames.empty()) {
        os << "  ";
        for (const std::string &alt : option->AltLongNames)
          os << "--" << alt << "\n";
      }
    }
  }
  os.flush();
}

bool parseCommandLineOptions(int argc, const char **argv) {
  return getCommandLineParser().parseCommandLineOptions(argc, argv);
}

void printHelp() { getCommandLineParser().printHelp(); }

} // namespace cl
} // namespace vorn

int vorn_parseCommandLineOptions(int argc, const char **argv) {
  try {
    return vorn::cl::parseCommandLineOptions(argc, argv) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

void vorn_printCommandLineHelp(void) {
  try {
    vorn::cl::printHelp();
  } catch (...) {
  }
}
