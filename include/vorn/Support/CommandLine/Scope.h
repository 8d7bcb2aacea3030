//===- Scope.h - Nested name scopes of simulator-bound variables -*- C++ -*-===//
//
// A chain of scopes whose variables stand for simulator state instead of
// holding values: an object, a property element, an interface reference, a
// device register or a register field. Reading or writing such a variable
// reads or writes what it names. A scope owns its variables; its owner
// creates the scopes and links each one to the enclosing scope.
//
// The interpreter's own script variables live in its scope stack
// (Interpreter.h), not here.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_SCOPE_H
#define VORN_SUPPORT_COMMANDLINE_SCOPE_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vorn {
namespace cl {
namespace scope {

class VORN_API Variable {
public:
  virtual ~Variable();
};

class VORN_API ObjectVar : public Variable {
public:
  vorn_Object *Obj;

  explicit ObjectVar(vorn_Object *obj) : Obj(obj) {}
  /// The object's name as a new string (empty for a null object).
  std::string getObjectName() const;
};

class VORN_API PropVar : public Variable {
public:
  vorn_Object *Obj;
  std::string PropName;
  int32_t PropIndex;

  PropVar(vorn_Object *obj, const std::string &prop, int32_t index)
      : Obj(obj), PropName(prop), PropIndex(index) {}
  /// Get and set semantics: the property's getter and setter or the
  /// storage, without the model's read and write side effects.
  vorn_Propval getPropval() const;
  void setPropval(vorn_Propval value);
};

class VORN_API IfaceVar : public Variable {
public:
  vorn_IfaceRef Ref;

  explicit IfaceVar(vorn_IfaceRef ref) : Ref(ref) {}
  vorn_IfaceRef getIfaceRef() const { return Ref; }
  void setIfaceRef(vorn_IfaceRef ref) { Ref = ref; }
};

class VORN_API RegVar : public Variable {
public:
  vorn_Object *Obj;
  std::string RegName;

  RegVar(vorn_Object *obj, const std::string &reg) : Obj(obj), RegName(reg) {}
  vorn_Object *getObject() const { return Obj; }
  const char *getRegName() const { return RegName.c_str(); }
  void setReg(vorn_Object *obj, const char *name);
};

class VORN_API FieldVar : public Variable {
public:
  vorn_Object *Obj;
  std::string RegName;
  std::string FieldName;

  FieldVar(vorn_Object *obj, const std::string &reg, const std::string &field)
      : Obj(obj), RegName(reg), FieldName(field) {}
  vorn_Object *getObject() const { return Obj; }
  const char *getRegName() const { return RegName.c_str(); }
  const char *getFieldName() const { return FieldName.c_str(); }
  void setField(vorn_Object *obj, const char *reg, const char *field);
};

class VORN_API Scope {
public:
  /// The enclosing scope; null for the outermost one.
  Scope *Parent;
  std::map<std::string, std::unique_ptr<Variable>> Vars;

  explicit Scope(Scope *parent = nullptr) : Parent(parent) {}
  Scope(const Scope &) = delete;
  Scope &operator=(const Scope &) = delete;

  /// This scope's variable of that name, else (with \p searchOuter) the
  /// innermost enclosing one; null when none.
  Variable *findVar(const char *name, bool searchOuter);
  /// The outermost scope's variable of that name.
  Variable *findGlobalVar(const char *name, bool searchOuter);
  /// False, destroying \p var, when the name is taken in this scope.
  bool addVar(const char *name, std::unique_ptr<Variable> var);
  bool addGlobalVar(const char *name, std::unique_ptr<Variable> var);
  /// Destroys this scope's variable of that name, else (with \p
  /// searchOuter) the innermost enclosing one; false when none.
  bool removeVar(const char *name, bool searchOuter);
  bool removeGlobalVar(const char *name);

private:
  Scope *outermost();
};

} // namespace scope
} // namespace cl
} // namespace vorn

#endif
