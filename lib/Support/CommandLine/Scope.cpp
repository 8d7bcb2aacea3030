//===- Scope.cpp - Nested name scopes of simulator-bound variables --------===//
//
// The chains are short (one scope per nesting level), so the outermost
// scope is found by walking Parent each time rather than cached.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Scope.h"
#include "vorn/Properties.h"

namespace vorn {
namespace cl {
namespace scope {

Variable::~Variable() = default;

std::string ObjectVar::getObjectName() const {
  const char *name = vorn_nameForObject(Obj);
  return name ? name : "";
}

vorn_Propval PropVar::getPropval() const {
  return vorn_getValue(Obj, PropName.c_str(), PropIndex);
}

void PropVar::setPropval(vorn_Propval value) {
  vorn_setValue(Obj, PropName.c_str(), value, PropIndex);
}

void RegVar::setReg(vorn_Object *obj, const char *name) {
  Obj = obj;
  RegName = name ? name : "";
}

void FieldVar::setField(vorn_Object *obj, const char *reg, const char *field) {
  Obj = obj;
  RegName = reg ? reg : "";
  FieldName = field ? field : "";
}

Scope *Scope::outermost() {
  Scope *scope = this;
  while (scope->Parent)
    scope = scope->Parent;
  return scope;
}

Variable *Scope::findVar(const char *name, bool searchOuter) {
  if (!name)
    return nullptr;
  for (Scope *scope = this; scope; scope = searchOuter ? scope->Parent : nullptr) {
    auto found = scope->Vars.find(name);
    if (found != scope->Vars.end())
      return found->second.get();
  }
  return nullptr;
}

Variable *Scope::findGlobalVar(const char *name, bool) {
  return outermost()->findVar(name, false);
}

bool Scope::addVar(const char *name, std::unique_ptr<Variable> var) {
  if (!name)
    return false;
  return Vars.emplace(name, std::move(var)).second;
}

bool Scope::addGlobalVar(const char *name, std::unique_ptr<Variable> var) {
  return outermost()->addVar(name, std::move(var));
}

bool Scope::removeVar(const char *name, bool searchOuter) {
  if (!name)
    return false;
  for (Scope *scope = this; scope; scope = searchOuter ? scope->Parent : nullptr)
    if (scope->Vars.erase(name))
      return true;
  return false;
}

bool Scope::removeGlobalVar(const char *name) {
  return outermost()->removeVar(name, false);
}

} // namespace scope
} // namespace cl
} // namespace vorn
