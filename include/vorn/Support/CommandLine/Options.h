//===- Options.h - Program options of the support library and programs ----===//
//
// Typed program options (`opt<T>` for one value, `list<T>` for many) are
// declared as static objects wherever they are needed; each registers itself
// with the process-wide `CommandLineParser` while it is constructed. The
// parser lives in a ManagedStatic, so registration works from any static
// initialiser regardless of the order in which translation units start.
//
// Options may also be registered in a parser object of their own by passing
// that parser as the first constructor argument; the option library's tests
// use this to work on a parser whose state they control.
//
// The member functions of the option classes are compiled once, in the
// support library, for the value types listed below; only the modifier
// handling is inline.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_OPTIONS_H
#define VORN_SUPPORT_COMMANDLINE_OPTIONS_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
class OutStream;

namespace cl {

class CommandLineParser;

//===----------------------------------------------------------------------===//
// Modifiers: the constructor arguments of options.
//===----------------------------------------------------------------------===//

/// The help group of the option.
struct category {
  std::string Value;
  explicit category(const char *v) : Value(v ? v : "") {}
  explicit category(std::string v) : Value(std::move(v)) {}
};

/// The option is given as "--" and this name.
struct long_name {
  std::string Value;
  explicit long_name(const char *v) : Value(v ? v : "") {}
  explicit long_name(std::string v) : Value(std::move(v)) {}
};

/// A further name accepted as "--" and the name.
struct alt_long_name {
  std::string Value;
  explicit alt_long_name(const char *v) : Value(v ? v : "") {}
  explicit alt_long_name(std::string v) : Value(std::move(v)) {}
};

/// The option is given as "-" and this letter.
struct short_name {
  char Value;
  explicit short_name(char v) : Value(v) {}
};

/// The help text.
struct desc {
  std::string Value;
  explicit desc(const char *v) : Value(v ? v : "") {}
  explicit desc(std::string v) : Value(std::move(v)) {}
};

/// The name of the value in help texts.
struct name {
  std::string Value;
  explicit name(const char *v) : Value(v ? v : "") {}
  explicit name(std::string v) : Value(std::move(v)) {}
};

/// The option takes the positional arguments.
struct pos {};

/// A list option takes each value whole instead of splitting it at commas:
/// a command text such as "f(a, b)" is one value.
struct whole_values {};

//===----------------------------------------------------------------------===//
// Option2: the base of every program option.
//===----------------------------------------------------------------------===//

class VORN_API Option2 {
public:
  /// Index of the argument that gave the last value (0 is the first
  /// argument after the program name).
  uint32_t Position = 0;
  std::string ValueName;
  std::string LongName;
  std::vector<std::string> AltLongNames;
  char ShortName = 0;
  std::string Description;
  std::string Category;
  bool TakesValue = true;
  /// Result of the last value parse; false before any.
  bool Valid = false;
  /// A list option keeps each value whole (see whole_values).
  bool WholeValues = false;

  Option2(const Option2 &) = delete;
  Option2 &operator=(const Option2 &) = delete;

  virtual ~Option2();
  /// Converts one value; true on success.
  virtual bool parse(const char *text) = 0;

  void setShortName(char c);
  void setLongName(const char *name);
  void setAltLongName(const char *name);
  void setPositional();

protected:
  /// Options register with \p owner, or with the process's parser when it
  /// is null.
  explicit Option2(CommandLineParser *owner) : Owner(owner) {}

  void apply(const category &m) { Category = m.Value; }
  void apply(const long_name &m) { setLongName(m.Value.c_str()); }
  void apply(const alt_long_name &m) { setAltLongName(m.Value.c_str()); }
  void apply(const short_name &m) { setShortName(m.Value); }
  void apply(const desc &m) { Description = m.Value; }
  void apply(const name &m) { ValueName = m.Value; }
  void apply(const pos &) { setPositional(); }
  void apply(const whole_values &) { WholeValues = true; }

private:
  CommandLineParser &owner() const;

  CommandLineParser *Owner;
};

//===----------------------------------------------------------------------===//
// Value conversion and defaults.
//===----------------------------------------------------------------------===//

/// Converts text to a T for the option it belongs to (a boolean accepts the
/// empty text only when its option takes no value).
template <class T> class VORN_API parser {
public:
  Option2 *Opt;

  explicit parser(Option2 *opt) : Opt(opt) {}
  /// Stores the converted text in \p value; true when the whole text was a
  /// value of the type. See the option documentation for what is stored on
  /// failure.
  bool parse(const char *text, T &value) const;
};

/// The default value of an option of type T.
template <class T> class VORN_API initialiser {
public:
  T getDefault() const;
};

//===----------------------------------------------------------------------===//
// opt<T>: one value.
//===----------------------------------------------------------------------===//

template <class T> class VORN_API opt : public Option2 {
public:
  T Value;
  parser<T> Parser;
  initialiser<T> Init;

  template <class... Mods>
  explicit opt(const Mods &...mods) : Option2(nullptr), Parser(this) {
    setup();
    (apply(mods), ...);
  }
  template <class... Mods>
  explicit opt(CommandLineParser &owner, const Mods &...mods)
      : Option2(&owner), Parser(this) {
    setup();
    (apply(mods), ...);
  }
  ~opt() override;

  operator T &() { return Value; }
  operator const T &() const { return Value; }

  bool parse(const char *text) override;
  /// Restores TakesValue, the category "General" and the default value.
  void init();
  void done() {}

private:
  void setup();
};

//===----------------------------------------------------------------------===//
// list<T>: any number of values, in command-line order.
//===----------------------------------------------------------------------===//

template <class T> class VORN_API list : public Option2 {
public:
  std::vector<T> Values;
  /// The argument index of each value, in the order of Values.
  std::vector<uint64_t> Positions;
  parser<T> Parser;

  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  template <class... Mods>
  explicit list(const Mods &...mods) : Option2(nullptr), Parser(this) {
    setup();
    (apply(mods), ...);
  }
  template <class... Mods>
  explicit list(CommandLineParser &owner, const Mods &...mods)
      : Option2(&owner), Parser(this) {
    setup();
    (apply(mods), ...);
  }
  ~list() override;

  T &operator[](size_t i) { return Values[i]; }
  const T &operator[](size_t i) const { return Values[i]; }
  size_t size() const { return Values.size(); }
  iterator begin() { return Values.begin(); }
  iterator end() { return Values.end(); }
  const_iterator begin() const { return Values.begin(); }
  const_iterator end() const { return Values.end(); }
  const_iterator cbegin() const { return Values.cbegin(); }
  const_iterator cend() const { return Values.cend(); }
  /// The index of the argument that gave value \p i.
  uint64_t position(size_t i) const { return Positions[i]; }
  void clear();

  /// Splits the text at commas (quotes and backslashes protect them) and
  /// appends every element that converts; false when any did not.
  bool parse(const char *text) override;
  /// Restores TakesValue and the category "General".
  void init();
  void done() {}

private:
  void setup();
};

//===----------------------------------------------------------------------===//
// The parser.
//===----------------------------------------------------------------------===//

class VORN_API CommandLineParser {
public:
  /// The option that receives positional arguments; null when none.
  Option2 *Positional = nullptr;
  /// Every positional argument seen, in order.
  std::vector<std::string> PositionalArgs;
  std::map<std::string, Option2 *> LongNames;
  std::map<char, Option2 *> ShortNames;
  /// Every option registered under at least one name.
  std::set<Option2 *> Options;
  /// The last path component of argv[0] of the last parse.
  std::string ProgramName;
  /// Why the last parse failed, naming the argument; empty after success.
  std::string Failure;

  CommandLineParser();
  ~CommandLineParser();
  CommandLineParser(const CommandLineParser &) = delete;
  CommandLineParser &operator=(const CommandLineParser &) = delete;

  /// Maps the letter to the option, replacing an earlier one.
  void addOption(char c, Option2 *option);
  /// Maps the long name to the option, replacing an earlier one.
  void addOption(const char *name, Option2 *option);
  /// Makes the option the positional one; a second one stops the process.
  void addOption(Option2 *option);

  Option2 *getOption(const char *name) const;
  Option2 *getOption(char c) const;

  /// True when every argument was accepted. Prints nothing.
  bool parseCommandLineOptions(int argc, const char **argv);
  /// Writes the help text to the error stream.
  void printHelp() const;
  /// Writes the help text to \p os.
  void printHelp(OutStream &os) const;

private:
  bool fail(std::string reason);
};

/// The process-wide parser, created on first use.
VORN_API CommandLineParser &getCommandLineParser();

/// Parses with the process's parser; true when every argument was accepted.
VORN_API bool parseCommandLineOptions(int argc, const char **argv);
/// Prints the help text of the process's parser.
VORN_API void printHelp();

extern template class parser<bool>;
extern template class parser<int>;
extern template class parser<unsigned int>;
extern template class parser<char>;
extern template class parser<double>;
extern template class parser<std::string>;
extern template class initialiser<bool>;
extern template class initialiser<int>;
extern template class initialiser<unsigned int>;
extern template class initialiser<char>;
extern template class initialiser<double>;
extern template class initialiser<std::string>;
extern template class opt<bool>;
extern template class opt<int>;
extern template class opt<unsigned int>;
extern template class opt<char>;
extern template class opt<double>;
extern template class opt<std::string>;
extern template class list<int>;
extern template class list<unsigned int>;
extern template class list<char>;
extern template class list<double>;
extern template class list<std::string>;

} // namespace cl
} // namespace vorn

VORN_EXTERN_C_BEGIN
/// 0 when every argument was accepted, 1 otherwise.
VORN_API int vorn_parseCommandLineOptions(int argc, const char **argv);
VORN_API void vorn_printCommandLineHelp(void);
VORN_EXTERN_C_END

#endif
