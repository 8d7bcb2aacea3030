//===- CLIValue.cpp - Values of the script language -----------------------===//
//
// Integer arithmetic is done on the unsigned 64-bit patterns, so overflow
// wraps instead of being undefined; the two operations that trap on the
// host (the most negative integer divided by -1 and its remainder) are
// answered before the hardware sees them.
//
// A text is read as a number only when the number is all it holds: a file
// name such as 2024-run.log or a quoted "12abc" stays a text and is never
// shortened to the number it starts with.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/CLIValue.h"
#include "vorn/Assert.h"
#include "vorn/Commands.h"
#include "vorn/DynCallIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Lexer.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/OutStream.h"

#include <cctype>
#include <cstring>
#include <sstream>

namespace vorn {
namespace cl {

const char *const CLIValue::ValueKindName[9] = {
    "undef", "integer", "real",    "string",  "object",
    "class", "propref", "cmdref",  "ifaceref"};

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

/// True when nothing but blanks follows \p p up to \p end.
static bool onlyBlanksFrom(const char *p, const char *end) {
  for (; p < end; ++p)
    if (!std::isspace((unsigned char)*p))
      return false;
  return true;
}

CLIValue::CLIValue(const char *text, bool isString) : Kind(String) {
  if (!text)
    return;
  StrValue = text;
  if (isString || StrValue.empty())
    return;

  const char *begin = StrValue.data();
  const char *end = begin + StrValue.size();
  Lexer lexer(begin, end);
  Token tok = lexer.lex();
  bool negate = false;
  if (tok.Kind == Token::TokenKind('-')) {
    negate = true;
    tok = lexer.lex();
  }
  if ((tok.Kind != Token::Integer && tok.Kind != Token::Real) ||
      !onlyBlanksFrom(tok.End + 1, end))
    return;
  // Digits beyond 64 bits name no number: the text stays a text.
  if (tok.Kind == Token::Integer && !tok.integerFits())
    return;
  if (tok.Kind == Token::Integer) {
    uint64_t magnitude = tok.getIntegerValue();
    Kind = Integer;
    IntValue = int64_t(negate ? 0 - magnitude : magnitude);
  } else {
    double value = tok.getRealValue();
    Kind = Real;
    RealValue = negate ? -value : value;
  }
}

CLIValue::CLIValue(vorn_Object *obj, const char *prop, int index)
    : Kind(PropRef), Obj(obj), MemberName(prop ? prop : ""),
      ElemIndex(index) {
  Complete = obj && prop && vorn_objectHasProp(obj, prop);
}

CLIValue::CLIValue(vorn_Object *obj, const char *cmd)
    : CLIValue(obj, cmd, false) {}

CLIValue::CLIValue(vorn_Object *obj, const char *cmd, bool dynamic)
    : Kind(CmdRef), Obj(obj), MemberName(cmd ? cmd : ""), Dynamic(dynamic) {}

CLIValue::CLIValue(const vorn_CmdArg &arg) {
  switch (arg.Type) {
  case voCOK_String:
  case voCOK_Path:
    Kind = String;
    StrValue = arg.String ? arg.String : "";
    break;
  case voCOK_Obj:
    Kind = Object;
    Obj = arg.Obj;
    break;
  case voCOK_Int:
    Kind = Integer;
    IntValue = arg.Integer;
    break;
  case voCOK_Double:
    Kind = Real;
    RealValue = arg.Real;
    break;
  case voCOK_Prop:
    Kind = PropRef;
    Obj = arg.Prop.Obj;
    MemberName = arg.Prop.Name ? arg.Prop.Name : "";
    Complete = true;
    break;
  case voCOK_Iface: {
    Kind = IfaceRef;
    Iface = arg.Iface;
    Obj = arg.Iface.Obj;
    const char *name = vorn_nameForInterface(arg.Iface.Obj, arg.Iface.Iface);
    MemberName = name ? name : "";
    Complete = true;
    break;
  }
  case voCOK_Class:
    Kind = Class;
    ClassValue = arg.Class;
    break;
  default:
    Kind = Undef;
    break;
  }
}

CLIValue::CLIValue(const CLIValue &other)
    : Kind(other.Kind), StrValue(other.StrValue), RealValue(other.RealValue),
      IntValue(other.IntValue), Obj(other.Obj), MemberName(other.MemberName),
      Dynamic(false), ElemIndex(other.ElemIndex), Complete(other.Complete),
      ClassValue(other.ClassValue), Iface(other.Iface) {}

CLIValue &CLIValue::operator=(const CLIValue &other) {
  if (this == &other)
    return *this;
  Kind = other.Kind;
  StrValue = other.StrValue;
  Complete = other.Complete;
  ElemIndex = other.ElemIndex;
  switch (Kind) {
  case Integer:
    IntValue = other.IntValue;
    break;
  case Real:
    RealValue = other.RealValue;
    break;
  case Object:
    Obj = other.Obj;
    break;
  case Class:
    ClassValue = other.ClassValue;
    break;
  case PropRef:
  case CmdRef:
  case IfaceRef:
    Obj = other.Obj;
    MemberName = other.MemberName;
    Iface = other.Iface;
    break;
  default:
    break;
  }
  return *this;
}

CLIValue CLIValue::makeInteger(int64_t value) {
  CLIValue v;
  v.Kind = Integer;
  v.IntValue = value;
  return v;
}

CLIValue CLIValue::makeReal(double value) {
  CLIValue v;
  v.Kind = Real;
  v.RealValue = value;
  return v;
}

CLIValue CLIValue::makeObject(vorn_Object *obj) {
  CLIValue v;
  v.Kind = Object;
  v.Obj = obj;
  return v;
}

CLIValue CLIValue::makeClass(vorn_Class *cls) {
  CLIValue v;
  v.Kind = Class;
  v.ClassValue = cls;
  return v;
}

CLIValue CLIValue::makeIface(vorn_IfaceRef ref, const char *name, int index) {
  CLIValue v;
  v.Kind = IfaceRef;
  v.Obj = ref.Obj;
  v.Iface = ref;
  v.MemberName = name ? name : "";
  v.ElemIndex = index;
  v.Complete = true;
  return v;
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

int64_t CLIValue::getIntegerValue() const {
  VORN_ASSERT(Kind == Integer, "");
  return IntValue;
}

double CLIValue::getRealValue() const {
  VORN_ASSERT(Kind == Real, "");
  return RealValue;
}

std::string CLIValue::asString() const {
  switch (Kind) {
  case Integer:
    return std::to_string(IntValue);
  case Real: {
    std::ostringstream text;
    text << RealValue;
    return text.str();
  }
  case String:
    return StrValue;
  case Object:
    return objectNameOrEmpty(Obj);
  case PropRef:
    return std::string(objectNameOrEmpty(Obj)) + "." + MemberName;
  case CmdRef:
  case IfaceRef: {
    std::string text = std::string(objectNameOrEmpty(Obj)) +
                       (Kind == CmdRef ? "." : ":") + MemberName;
    if (ElemIndex >= 0)
      text += "[" + std::to_string(ElemIndex) + "]";
    return text;
  }
  default:
    return "";
  }
}

vorn_Object *CLIValue::getObject() const {
  if (Kind == String)
    return vorn_objectForName(StrValue.c_str());
  return Obj;
}

const char *CLIValue::getPropRefName() {
  if (Kind != PropRef)
    return nullptr;
  StrValue = MemberName;
  if (ElemIndex >= 0)
    StrValue += "[" + std::to_string(ElemIndex) + "]";
  return StrValue.c_str();
}

//===----------------------------------------------------------------------===//
// References
//===----------------------------------------------------------------------===//

bool CLIValue::promoteToPropRef(const char *name) {
  std::string member = name ? name : "";
  switch (Kind) {
  case PropRef:
    if (Complete)
      return true;
    MemberName += "." + member;
    Complete = Obj && vorn_objectHasProp(Obj, MemberName.c_str());
    return true;
  case Object:
  case CmdRef:
  case IfaceRef:
    break;
  default: {
    vorn_Object *named = vorn_objectForName(StrValue.c_str());
    if (!named)
      return false;
    Obj = named;
    break;
  }
  }
  Kind = PropRef;
  MemberName = member;
  Complete = Obj && vorn_objectHasProp(Obj, MemberName.c_str());
  return true;
}

bool CLIValue::derefProp(unsigned long index, bool keepOnFailure) {
  if (Kind != PropRef)
    return false;
  // "No element" reads the first one, as for writes.
  int element = index == (unsigned long)-1 ? 0 : int(index);
  vorn_Propval read = vorn_readValue(Obj, MemberName.c_str(), element);
  if (vorn_isReal(read)) {
    Kind = Real;
    RealValue = vorn_asDouble(read);
  } else if (vorn_isUnsigned(read)) {
    Kind = Integer;
    IntValue = int64_t(vorn_asUnsigned(read));
  } else if (vorn_isSigned(read)) {
    Kind = Integer;
    IntValue = vorn_asInteger(read);
  } else if (read.Typ == voTY_String) {
    Kind = String;
    StrValue = read.String ? read.String : "";
  } else if (read.Typ == voTY_Obj) {
    Kind = Object;
    Obj = read.Obj;
  } else {
    if (!keepOnFailure)
      Kind = Undef;
    return false;
  }
  Complete = false;
  ElemIndex = -1;
  return true;
}

bool CLIValue::writeProp(CLIValue &value, int index) const {
  if (Kind != PropRef) {
    vorn::errs() << "not propref\n";
    return false;
  }
  if (!Complete) {
    vorn::errs() << "property is not complete\n";
    return false;
  }
  vorn_Type type = vorn_getPropType(Obj, MemberName.c_str());
  if (type < voTY_Intptr || type > voTY_Obj)
    return false;

  vorn_Propval propval;
  std::memset(&propval, 0, sizeof(propval));
  if (type == voTY_Obj) {
    // A text that names no object is refused rather than written as null.
    vorn_Object *target = value.getObject();
    if (!target || (value.Kind != Object && value.Kind != String))
      return false;
    propval.Typ = voTY_Obj;
    propval.Obj = target;
  } else if (isRealType(type)) {
    if (value.Kind != Real)
      return false;
    propval = vorn_floatingPointPropval(type, value.RealValue);
  } else {
    if (value.Kind != Integer) {
      // The property's own checks never see such a value: say why here.
      if (value.Kind == Real || value.Kind == String)
        vorn::errs() << asString() << " takes an integer, not "
                     << (value.Kind == Real ? value.asString()
                                            : "'" + value.StrValue + "'")
                     << "\n";
      return false;
    }
    propval = isUnsignedType(type)
                  ? vorn_unsignedPropval(type, uint64_t(value.IntValue))
                  : vorn_signedPropval(type, value.IntValue);
  }
  vorn_writeValue(Obj, MemberName.c_str(), propval, index < 0 ? 0 : index);
  return true;
}

vorn_IfaceRef CLIValue::derefIface() const {
  if (Kind != IfaceRef)
    return vorn_IfaceRef{nullptr, nullptr};
  if (Complete)
    return Iface;
  return vorn_getInterfaceRef(Obj, MemberName.c_str(),
                              ElemIndex < 0 ? 0 : ElemIndex);
}

int CLIValue::invokeCommand(Interpreter *interp) const {
  return invokeCommand(interp, {}, {});
}

int CLIValue::invokeCommand(Interpreter *interp,
                            std::map<std::string, vorn_CmdArg> named,
                            std::vector<vorn_CmdArg>) const {
  if (Kind != CmdRef)
    return -1;
  std::vector<vorn_CmdArg> args;
  args.reserve(named.size());
  for (const auto &entry : named)
    args.push_back(entry.second);
  if (Dynamic) {
    auto *dyn = static_cast<DynCallIface *>(
        vorn_getInterface(Obj, VORN_DYNCALL_IFACE_NAME, 0));
    if (!dyn || !dyn->invokeCommand)
      return -1;
    dyn->invokeCommand(Obj, MemberName.c_str(), int(args.size()),
                       args.empty() ? nullptr : args.data());
    return 0;
  }
  return vorn_objectInvokeCmd(Obj, interp, MemberName.c_str(),
                              int(args.size()),
                              args.empty() ? nullptr : args.data());
}

//===----------------------------------------------------------------------===//
// Operators
//===----------------------------------------------------------------------===//

namespace {

bool isNumber(const CLIValue &v) {
  return v.Kind == CLIValue::Integer || v.Kind == CLIValue::Real;
}

bool bothIntegers(const CLIValue &a, const CLIValue &b) {
  return a.Kind == CLIValue::Integer && b.Kind == CLIValue::Integer;
}

double toDouble(const CLIValue &v) {
  return v.Kind == CLIValue::Integer ? double(v.IntValue) : v.RealValue;
}

uint64_t bits(const CLIValue &v) { return uint64_t(v.IntValue); }

CLIValue fromBits(uint64_t value) { return CLIValue::makeInteger(int64_t(value)); }

CLIValue truth(bool value) { return CLIValue::makeInteger(value ? 1 : 0); }

/// An arithmetic operator: on the bit patterns for two integers, in double
/// for any other pair of numbers.
template <typename IntOp, typename RealOp>
CLIValue arithmetic(const CLIValue &a, const CLIValue &b, IntOp intOp,
                    RealOp realOp) {
  if (bothIntegers(a, b))
    return fromBits(intOp(bits(a), bits(b)));
  if (isNumber(a) && isNumber(b))
    return CLIValue::makeReal(realOp(toDouble(a), toDouble(b)));
  return CLIValue();
}

template <typename IntCmp, typename RealCmp>
CLIValue compare(const CLIValue &a, const CLIValue &b, IntCmp intCmp,
                 RealCmp realCmp) {
  if (bothIntegers(a, b))
    return truth(intCmp(a.IntValue, b.IntValue));
  if (isNumber(a) && isNumber(b))
    return truth(realCmp(toDouble(a), toDouble(b)));
  return CLIValue();
}

template <typename Op>
CLIValue bitwise(const CLIValue &a, const CLIValue &b, Op op) {
  if (!bothIntegers(a, b))
    return CLIValue();
  return fromBits(op(bits(a), bits(b)));
}

} // namespace

CLIValue operator+(const CLIValue &v) { return isNumber(v) ? v : CLIValue(); }

CLIValue operator-(const CLIValue &v) {
  if (v.Kind == CLIValue::Integer)
    return fromBits(0 - bits(v));
  if (v.Kind == CLIValue::Real)
    return CLIValue::makeReal(-v.RealValue);
  return CLIValue();
}

CLIValue operator!(const CLIValue &v) {
  if (v.Kind == CLIValue::Integer)
    return truth(v.IntValue == 0);
  if (v.Kind == CLIValue::Real)
    return truth(v.RealValue == 0.0);
  return CLIValue();
}

CLIValue operator~(const CLIValue &v) {
  if (v.Kind == CLIValue::Integer)
    return fromBits(~bits(v));
  return CLIValue();
}

CLIValue operator+(const CLIValue &a, const CLIValue &b) {
  return arithmetic(
      a, b, [](uint64_t x, uint64_t y) { return x + y; },
      [](double x, double y) { return x + y; });
}

CLIValue operator-(const CLIValue &a, const CLIValue &b) {
  return arithmetic(
      a, b, [](uint64_t x, uint64_t y) { return x - y; },
      [](double x, double y) { return x - y; });
}

CLIValue operator*(const CLIValue &a, const CLIValue &b) {
  return arithmetic(
      a, b, [](uint64_t x, uint64_t y) { return x * y; },
      [](double x, double y) { return x * y; });
}

CLIValue operator/(const CLIValue &a, const CLIValue &b) {
  if (!isNumber(a) || !isNumber(b))
    return CLIValue();
  if (b.Kind == CLIValue::Integer) {
    if (b.IntValue == 0)
      return CLIValue();
    if (a.Kind == CLIValue::Real)
      return CLIValue::makeReal(a.RealValue / double(b.IntValue));
    // INT64_MIN / -1 overflows: negation on the bit pattern wraps back to
    // INT64_MIN, as the other operators wrap.
    if (b.IntValue == -1)
      return fromBits(0 - bits(a));
    return CLIValue::makeInteger(a.IntValue / b.IntValue);
  }
  return CLIValue::makeReal(toDouble(a) / b.RealValue);
}

CLIValue operator%(const CLIValue &a, const CLIValue &b) {
  if (!bothIntegers(a, b) || b.IntValue == 0)
    return CLIValue();
  if (b.IntValue == -1)
    return CLIValue::makeInteger(0);
  return CLIValue::makeInteger(a.IntValue % b.IntValue);
}

CLIValue operator^(const CLIValue &a, const CLIValue &b) {
  return bitwise(a, b, [](uint64_t x, uint64_t y) { return x ^ y; });
}

CLIValue operator&(const CLIValue &a, const CLIValue &b) {
  return bitwise(a, b, [](uint64_t x, uint64_t y) { return x & y; });
}

CLIValue operator|(const CLIValue &a, const CLIValue &b) {
  return bitwise(a, b, [](uint64_t x, uint64_t y) { return x | y; });
}

CLIValue operator&&(const CLIValue &a, const CLIValue &b) {
  if (!bothIntegers(a, b))
    return CLIValue();
  return truth(a.IntValue != 0 && b.IntValue != 0);
}

CLIValue operator||(const CLIValue &a, const CLIValue &b) {
  if (!bothIntegers(a, b))
    return CLIValue();
  return truth(a.IntValue != 0 || b.IntValue != 0);
}

CLIValue operator<<(const CLIValue &a, const CLIValue &b) {
  return bitwise(a, b, [](uint64_t x, uint64_t y) { return x << (y & 63); });
}

CLIValue operator>>(const CLIValue &a, const CLIValue &b) {
  if (!bothIntegers(a, b))
    return CLIValue();
  // Arithmetic shift written out, so the result does not depend on how the
  // compiler shifts negative numbers.
  unsigned count = unsigned(bits(b) & 63);
  uint64_t value = bits(a) >> count;
  if (a.IntValue < 0 && count)
    value |= ~uint64_t(0) << (64 - count);
  return fromBits(value);
}

CLIValue operator<(const CLIValue &a, const CLIValue &b) {
  return compare(
      a, b, [](int64_t x, int64_t y) { return x < y; },
      [](double x, double y) { return x < y; });
}

CLIValue operator>(const CLIValue &a, const CLIValue &b) {
  return compare(
      a, b, [](int64_t x, int64_t y) { return x > y; },
      [](double x, double y) { return x > y; });
}

CLIValue operator<=(const CLIValue &a, const CLIValue &b) {
  return compare(
      a, b, [](int64_t x, int64_t y) { return x <= y; },
      [](double x, double y) { return x <= y; });
}

CLIValue operator>=(const CLIValue &a, const CLIValue &b) {
  return compare(
      a, b, [](int64_t x, int64_t y) { return x >= y; },
      [](double x, double y) { return x >= y; });
}

CLIValue operator==(const CLIValue &a, const CLIValue &b) {
  return compare(
      a, b, [](int64_t x, int64_t y) { return x == y; },
      [](double x, double y) { return x == y; });
}

CLIValue operator!=(const CLIValue &a, const CLIValue &b) {
  return compare(
      a, b, [](int64_t x, int64_t y) { return x != y; },
      [](double x, double y) { return x != y; });
}

} // namespace cl
} // namespace vorn
