//===- CLIValue.h - Values of the script language ---------------*- C++ -*-===//
//
// Every expression of the command language evaluates to a CLIValue: a
// number, a text, an object or class, or a reference to a member of an
// object that has not been read yet (a property element, a class command,
// an interface). References are resolved late: a property is read only when
// its value is needed (derefProp), written through on assignment
// (writeProp), and a command reference is invoked (invokeCommand).
//
// The operators never fail: a combination without a meaning, a division by
// integer zero and every operand that is neither integer nor real give
// Undef, which the interpreter refuses where it needs a value.
//
// A value made from text keeps that text in StrValue whatever it reads as,
// so paths and words keep their spelling while `x = 0x10` still computes
// with 16.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_CLIVALUE_H
#define VORN_SUPPORT_COMMANDLINE_CLIVALUE_H

#include "vorn/Object.h"
#include "vorn/Propval.h"
#include "vorn/CmdArg.h"
#include "vorn/Compiler.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

class Interpreter;

class VORN_API CLIValue {
public:
  enum ValueKind : uint32_t {
    Undef = 0,
    Integer = 1,
    Real = 2,
    String = 3,
    Object = 4,
    Class = 5,
    PropRef = 6,
    CmdRef = 7,
    IfaceRef = 8
  };

  /// The kind names used in messages, indexed by kind.
  static const char *const ValueKindName[9];

  ValueKind Kind = Undef;
  /// The text of a String, and the spelling of any value made from text.
  std::string StrValue;
  double RealValue = 0.0;
  int64_t IntValue = 0;
  /// Object, PropRef, CmdRef and IfaceRef.
  vorn_Object *Obj = nullptr;
  /// The property (possibly dotted), command or interface name.
  std::string MemberName;
  /// A CmdRef reached through the object's "DynamicInvocationIface".
  bool Dynamic = false;
  /// The element of a reference; -1 for none.
  int32_t ElemIndex = -1;
  /// PropRef: MemberName is a property of Obj. IfaceRef: Iface is resolved.
  bool Complete = false;
  vorn_Class *ClassValue = nullptr;
  vorn_IfaceRef Iface = {nullptr, nullptr};

  /// Undef.
  CLIValue() = default;
  /// A String holding \p text; unless \p isString, a text that spells one
  /// number (an optional leading "-", then an integer or real literal,
  /// blanks around it) becomes an Integer or a Real. StrValue keeps the
  /// whole text in every case.
  CLIValue(const char *text, bool isString);
  /// A PropRef; Complete tells whether \p obj has a property \p prop.
  CLIValue(vorn_Object *obj, const char *prop, int index);
  /// A CmdRef, not dynamic.
  CLIValue(vorn_Object *obj, const char *cmd);
  CLIValue(vorn_Object *obj, const char *cmd, bool dynamic);
  /// By the argument's kind; registers, fields and unknown kinds give Undef.
  explicit CLIValue(const vorn_CmdArg &arg);

  /// Copies every field but Dynamic, which the copy leaves false.
  CLIValue(const CLIValue &other);
  /// Copies the kind, the text, Complete and ElemIndex and the fields of the
  /// new kind; Dynamic stays as it was.
  CLIValue &operator=(const CLIValue &other);

  static CLIValue makeInteger(int64_t value);
  static CLIValue makeReal(double value);
  static CLIValue makeObject(vorn_Object *obj);
  static CLIValue makeClass(vorn_Class *cls);
  /// A resolved IfaceRef (Complete) named \p name at \p index.
  static CLIValue makeIface(vorn_IfaceRef ref, const char *name, int index);

  bool isKind(ValueKind kind) const { return Kind == kind; }
  int64_t getIntegerValue() const;
  double getRealValue() const;

  /// The value as text (numbers in decimal, references as obj.member).
  std::string asString() const;
  /// The object a String names, else Obj.
  vorn_Object *getObject() const;
  /// For a PropRef the property name with "[index]" when it has one (kept
  /// in StrValue); null for other kinds.
  const char *getPropRefName();

  /// Turns the value followed by ".name" into a property reference; false
  /// when a text names no object.
  bool promoteToPropRef(const char *name);
  /// Replaces a PropRef by element \p index of the property; false (and
  /// Undef unless \p keepOnFailure) when it cannot be read as a value.
  bool derefProp(unsigned long index, bool keepOnFailure);
  /// Writes \p value into the property this PropRef names.
  bool writeProp(CLIValue &value, int index) const;
  /// The interface named by an IfaceRef; a null reference otherwise.
  vorn_IfaceRef derefIface() const;

  /// Runs a CmdRef; -1 for any other value.
  int invokeCommand(Interpreter *interp) const;
  /// The named arguments are passed in key order; \p positional is not
  /// passed on (class commands take named arguments only).
  int invokeCommand(Interpreter *interp,
                    std::map<std::string, vorn_CmdArg> named,
                    std::vector<vorn_CmdArg> positional) const;
};

// Operators of the language. Both operands are values; the result is a new
// value, Undef where the operation has no meaning.
VORN_API CLIValue operator+(const CLIValue &v);
VORN_API CLIValue operator-(const CLIValue &v);
VORN_API CLIValue operator!(const CLIValue &v);
VORN_API CLIValue operator~(const CLIValue &v);
VORN_API CLIValue operator+(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator-(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator*(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator/(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator%(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator^(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator&(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator|(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator&&(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator||(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator<<(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator>>(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator<(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator>(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator<=(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator>=(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator==(const CLIValue &a, const CLIValue &b);
VORN_API CLIValue operator!=(const CLIValue &a, const CLIValue &b);

} // namespace cl
} // namespace vorn

#endif
