//===- BuiltinFunctions.cpp - Built-in functions of the script language ---===//
//
// The number formats return their text between single quotes: the quotes
// are part of the value, so that the text is never read back as a number
// and a printed hex(255) shows as '0xff'.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Function.h"
#include "vorn/Assert.h"
#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Properties.h"
#include "vorn/Support/FileSystem.h"

#include <map>

namespace vorn {
namespace cl {

//===----------------------------------------------------------------------===//
// Checking and calling
//===----------------------------------------------------------------------===//

/// The value kind a property of \p type reads as.
static CLIValue::ValueKind kindOfPropType(vorn_Type type) {
  // Only numeric properties can stand in for an argument. Any other type gives Undef, which no
  // function in the table below asks for.
  if (isIntegerType(type))
    return CLIValue::Integer;
  if (isRealType(type))
    return CLIValue::Real;
  return CLIValue::Undef;
}

bool Function::typeCheckArgs(Interpreter &interp,
                             const std::vector<CLIValue> &args) const {
  // The count is compared first, so that ArgKinds[i] is in range for every argument in the loop.
  if (args.size() != ArgKinds.size()) {
    vorn_raiseCmdError(&interp, "function '%s' expected %d args, got %d args",
                       Name.c_str(), int(ArgKinds.size()), int(args.size()));
    return false;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const CLIValue &arg = args[i];
    if (arg.Kind == ArgKinds[i])
      continue;
    // A property reference is accepted if the property would read as the wanted kind. The
    // arguments are const here, so the reference stays in place until derefArgs() replaces it.
    if (arg.Kind == CLIValue::PropRef &&
        kindOfPropType(vorn_getPropType(arg.Obj, arg.MemberName.c_str())) ==
            ArgKinds[i])
      continue;
    // Positions are reported from zero: the first argument is "arg 0". The check ends at the first
    // mismatch, so one call raises at most one error.
    vorn_raiseCmdError(&interp,
                       "function '%s' arg %d (%s) is of wrong type (expected %s)",
                       Name.c_str(), int(i), CLIValue::ValueKindName[arg.Kind],
                       CLIValue::ValueKindName[ArgKinds[i]]);
    return false;
  }
  return true;
}

// Has to run before invoke() when a reference may be present, because the bodies read IntValue or
// StrValue directly. It changes the caller's vector in place and leaves other kinds alone.
void Function::derefArgs(Interpreter &, std::vector<CLIValue> &args) const {
  for (CLIValue &arg : args)
    if (arg.Kind == CLIValue::PropRef)
      arg.derefProp((unsigned long)(long)arg.ElemIndex, false);
}

// The silent and stricter counterpart of typeCheckArgs(): it raises no error and does not look
// through a property reference, so a numeric property passes only once it has been dereferenced.
bool Function::argsHaveKinds(const std::vector<CLIValue> &args) const {
  if (args.size() != ArgKinds.size())
    return false;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i].Kind != ArgKinds[i])
      return false;
  return true;
}

// Does not check the arguments; the caller must have done so, as the bodies index args without a
// test. Only the kind of the result is compared with the declared one.
CLIValue Function::invoke(Interpreter &interp,
                          const std::vector<CLIValue> &args) const {
  CLIValue res = Fn(interp, args);
  VORN_ASSERT(res.isKind(ResultType), "");
  return res;
}

//===----------------------------------------------------------------------===//
// The bodies
//===----------------------------------------------------------------------===//

namespace {

CLIValue quoted(const std::string &text) {
  return CLIValue(("'" + text + "'").c_str(), false);
}

std::string groupedBinaryDigits(uint64_t value, bool grouped) {
  // Finds the highest nonzero group of four bits among the sixteen of a 64-bit value. Stopping at
  // 0 keeps the shift count from going negative.
  int top = 15;
  while (top > 0 && ((value >> (4 * top)) & 0xf) == 0)
    --top;
  // Zero has no digits at all, so bin(0) gives '0b'.
  if (value == 0)
    return "";
  std::string text;
  // Each group is written with all four bits, leading zeros included: 5 gives "0101" and 0x1f
  // gives "0001_1111" when grouped. The test on group keeps a separator from following the last
  // one.
  for (int group = top; group >= 0; --group) {
    unsigned nibble = unsigned(value >> (4 * group)) & 0xf;
    for (int bit = 3; bit >= 0; --bit)
      text += (nibble >> bit) & 1 ? '1' : '0';
    if (grouped && group)
      text += '_';
  }
  return text;
}

std::string inBase(uint64_t value, unsigned base) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // Digits come out lowest first, hence the insertion at the front: 10 in base 8 gives "2", then
  // "12". Testing after the body makes zero print as "0". The base must lie between 2 and 16, the
  // size of the digit table.
  do {
    text.insert(text.begin(), digits[value % base]);
    value /= base;
  } while (value);
  return text;
}

// A negative number turns into its 64-bit two's complement pattern, so hex(-1) shows sixteen f
// digits.
uint64_t argBits(const std::vector<CLIValue> &args) {
  return uint64_t(args[0].IntValue);
}

CLIValue bifBin(Interpreter &, const std::vector<CLIValue> &args) {
  return quoted("0b" + groupedBinaryDigits(argBits(args), true));
}
CLIValue bifCbin(Interpreter &, const std::vector<CLIValue> &args) {
  return quoted("0b" + groupedBinaryDigits(argBits(args), false));
}
CLIValue bifOct(Interpreter &, const std::vector<CLIValue> &args) {
  return quoted("0o" + inBase(argBits(args), 8));
}
// Reads the signed value instead of argBits(), so dec(-1) gives '-1'.
CLIValue bifDec(Interpreter &, const std::vector<CLIValue> &args) {
  return quoted(std::to_string(args[0].IntValue));
}
CLIValue bifHex(Interpreter &, const std::vector<CLIValue> &args) {
  return quoted("0x" + inBase(argBits(args), 16));
}
CLIValue bifDefined(Interpreter &interp, const std::vector<CLIValue> &args) {
  return CLIValue::makeInteger(interp.getVar(args[0].StrValue) ? 1 : 0);
}
CLIValue bifDefinedInScope(Interpreter &interp,
                           const std::vector<CLIValue> &args) {
  return CLIValue::makeInteger(interp.getScopedVar(args[0].StrValue) ? 1 : 0);
}
CLIValue bifExist(Interpreter &, const std::vector<CLIValue> &args) {
  return CLIValue::makeInteger(fs::exists(args[0].StrValue) ? 1 : 0);
}

// The kinds are listed in the order of the arguments, and their number is also the number of
// arguments that typeCheckArgs() demands.
Function makeFunction(const char *name, Function::Body body,
                      std::vector<CLIValue::ValueKind> argKinds,
                      CLIValue::ValueKind result) {
  Function fn;
  fn.Name = name;
  fn.Fn = std::move(body);
  fn.ArgKinds = std::move(argKinds);
  fn.ResultType = result;
  return fn;
}

Function versionFunction(const char *name, int64_t value) {
  // The lambda holds its own copy of the value, as it is called long after this function has
  // returned. With no argument kinds listed, any argument fails the check.
  return makeFunction(
      name,
      [value](Interpreter &, const std::vector<CLIValue> &) {
        return CLIValue::makeInteger(value);
      },
      {}, CLIValue::Integer);
}

const std::map<std::string, Function> &builtinTable() {
  // Built once, on the first call, and shared by all interpreters from then on.
  static const std::map<std::string, Function> table = [] {
    const CLIValue::ValueKind I = CLIValue::Integer, S = CLIValue::String;
    std::map<std::string, Function> t;
    auto add = [&t](Function fn) {
      // The name is copied out first, so the key does not depend on a function that is being moved
      // from. If a name were added twice, the first entry would stay.
      std::string name = fn.Name;
      t.emplace(name, std::move(fn));
    };
    add(makeFunction("defined", bifDefined, {S}, I));
    add(makeFunction("defined-in-scope", bifDefinedInScope, {S}, I));
    add(makeFunction("file-exists", bifExist, {S}, I));
    // The grouped and plain binary forms have separate bodies; for the other bases both names
    // share one body and give the same text.
    add(makeFunction("bin", bifBin, {I}, S));
    add(makeFunction("cbin", bifCbin, {I}, S));
    add(makeFunction("oct", bifOct, {I}, S));
    add(makeFunction("coct", bifOct, {I}, S));
    add(makeFunction("dec", bifDec, {I}, S));
    add(makeFunction("cdec", bifDec, {I}, S));
    add(makeFunction("hex", bifHex, {I}, S));
    add(makeFunction("chex", bifHex, {I}, S));
    add(versionFunction("major-version", 4));
    add(versionFunction("minor-version", 6));
    add(versionFunction("patch-version", 8));
    return t;
  }();
  return table;
}

} // namespace

// The shared table is const, so the interpreter receives copies of its entries.
void registerBuiltins(Interpreter &interp) {
  for (const auto &entry : builtinTable())
    interp.Functions.emplace(entry.first, entry.second);
}

} // namespace cl
} // namespace vorn
