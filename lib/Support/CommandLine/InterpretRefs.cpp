//===- InterpretRefs.cpp - References, paths and assignment targets -------===//
//
// These read an expression as something other than its value: the text it
// spells (so that dir/file.vs needs no quotes although it parses as a
// division by a member access), an object, a class or an interface, a
// dotted member of an object, or the target of an assignment.
//
// Index expressions are evaluated where they stand and the tree is never
// changed, so a stored command body resolves them afresh on every run.
//
//===----------------------------------------------------------------------===//

#include "InterpreterInternal.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <climits>

namespace vorn {
namespace cl {

//===----------------------------------------------------------------------===//
// Paths
//===----------------------------------------------------------------------===//

void Interpreter::reportUnsetVariable(unsigned line, const std::string &name) {
  ++UnsetVariableReports;
  Diags.error(line, "accessing unset variable '%s'", name.c_str());
}

namespace {

/// The text a variable spells where a word is wanted: the text it was made
/// from, or, for a number that was computed or passed as an argument and
/// so has none, its decimal form.
std::string valueText(const CLIValue &value) {
  if (value.StrValue.empty() &&
      (value.Kind == CLIValue::Integer || value.Kind == CLIValue::Real))
    return value.asString();
  return value.StrValue;
}

} // namespace

std::string Interpreter::interpretRValPath(const ExprNode *node) {
  if (!node)
    return "";
  EvalDepthGuard depth(*this, node->Loc.Line);
  if (!depth.ok())
    return "";
  switch (node->Kind) {
  case ASTNode::Variable: {
    std::string name = static_cast<const cl::Variable &>(*node).Tok.getVarName();
    if (CLIVariable *var = getVar(name))
      return valueText(var->Value);
    reportUnsetVariable(node->Loc.Line, name);
    return "";
  }
  case ASTNode::Symbol:
    return static_cast<const cl::Symbol &>(*node).Tok.getRawString();
  case ASTNode::Literal:
    return static_cast<const cl::Literal &>(*node).Tok.getRawString();
  case ASTNode::String:
    return stringTokenText(static_cast<const cl::String &>(*node).Tok);
  case ASTNode::BinOp: {
    const auto &bin = static_cast<const cl::BinOp &>(*node);
    return interpretRValPath(bin.Lhs.get()) + bin.Tok.getRawString() +
           interpretRValPath(bin.Rhs.get());
  }
  case ASTNode::UnOp: {
    const auto &un = static_cast<const cl::UnOp &>(*node);
    return un.Tok.getRawString() + interpretRValPath(un.Operand.get());
  }
  default:
    return "";
  }
}

//===----------------------------------------------------------------------===//
// Objects, classes and interfaces
//===----------------------------------------------------------------------===//

namespace {

/// What a string, symbol or variable node names, for the look-ups of objects
/// and classes: the variable's value when it holds one of \p kind, else the
/// name in \p name. False for other nodes and for an unset variable, which
/// is reported.
bool nameOrValue(Interpreter &interp, const ExprNode *node,
                 CLIValue::ValueKind kind, std::string &name,
                 const CLIValue *&value) {
  value = nullptr;
  if (!node)
    return false;
  switch (node->Kind) {
  case ASTNode::String:
    name = stringTokenText(static_cast<const cl::String &>(*node).Tok);
    return true;
  case ASTNode::Symbol:
    name = static_cast<const cl::Symbol &>(*node).Tok.getRawString();
    return true;
  case ASTNode::Variable: {
    std::string var = static_cast<const cl::Variable &>(*node).Tok.getVarName();
    CLIVariable *variable = interp.getVar(var);
    if (!variable) {
      interp.reportUnsetVariable(node->Loc.Line, var);
      return false;
    }
    if (variable->Value.Kind == kind)
      value = &variable->Value;
    else
      name = variable->Value.StrValue;
    return true;
  }
  default:
    return false;
  }
}

} // namespace

vorn_Object *Interpreter::interpretRValObject(const ExprNode *node) {
  while (node && node->Kind == ASTNode::BinOp)
    node = static_cast<const cl::BinOp &>(*node).Lhs.get();
  std::string name;
  const CLIValue *value;
  if (!nameOrValue(*this, node, CLIValue::Object, name, value))
    return nullptr;
  return value ? value->Obj : vorn_objectForName(name.c_str());
}

void *Interpreter::interpretRValClass(const ExprNode *node) {
  std::string name;
  const CLIValue *value;
  if (!nameOrValue(*this, node, CLIValue::Class, name, value))
    return nullptr;
  return value ? value->ClassValue : vorn_classForName(name.c_str());
}

/// Evaluates an index expression to a 32-bit index; reports \p notInteger
/// and gives false when it is not one. A property whose value is an integer
/// counts as that integer.
static bool evalIndex(Interpreter &interp, const ExprNode *expr,
                      const char *notInteger, int32_t &index) {
  CLIValue value = interp.interpretRVal(expr);
  if (value.Kind == CLIValue::PropRef && value.Complete)
    value.derefProp((unsigned long)(long)value.ElemIndex, false);
  if (value.Kind != CLIValue::Integer || value.IntValue < INT32_MIN ||
      value.IntValue > INT32_MAX) {
    interp.Diags.error(expr ? expr->Loc.Line : 0, "%s", notInteger);
    return false;
  }
  index = int32_t(value.IntValue);
  return true;
}

vorn_IfaceRef Interpreter::interpretRValIface(const ExprNode *node) {
  vorn_IfaceRef none = {nullptr, nullptr};
  if (!node || node->Kind != ASTNode::BinOp ||
      static_cast<const cl::BinOp &>(*node).Tok.Kind != Token::TokenKind(':')) {
    Diags.error(node ? node->Loc.Line : 0, "could not evaluate interface");
    return none;
  }
  const auto &bin = static_cast<const cl::BinOp &>(*node);
  const ExprNode *rhs = bin.Rhs.get();
  if (rhs && rhs->Kind == ASTNode::Index) {
    const auto &indexed = static_cast<const IndexNode &>(*rhs);
    if (indexed.Indexes.empty()) {
      Diags.error(rhs->Loc.Line, "invalid index");
      return none;
    }
    std::string name = indexed.Tok.getRawString();
    if (name.empty()) {
      Diags.error(rhs->Loc.Line, "invalid interface name (not a symbol)");
      return none;
    }
    vorn_Object *obj = interpretRValObject(bin.Lhs.get());
    if (!obj)
      Diags.error(node->Loc.Line, "object not found");
    int32_t index = 0;
    if (!evalIndex(*this, indexed.Indexes.front().get(), "invalid index",
                   index))
      return none;
    return vorn_getInterfaceRef(obj, name.c_str(), index);
  }
  if (rhs && rhs->Kind == ASTNode::Symbol) {
    vorn_Object *obj = interpretRValObject(bin.Lhs.get());
    if (!obj)
      Diags.error(node->Loc.Line, "object not found");
    std::string name = static_cast<const cl::Symbol &>(*rhs).Tok.getRawString();
    return vorn_getInterfaceRef(obj, name.c_str(), 0);
  }
  Diags.error(node->Loc.Line, "could not evaluate interface");
  return none;
}

//===----------------------------------------------------------------------===//
// Dotted references
//===----------------------------------------------------------------------===//

namespace {

/// Joins the member names of the two sides of a dot.
std::string joinNames(const std::string &left, const std::string &right) {
  return left.empty() ? right : left + "." + right;
}

} // namespace

// The object part (no owner) and the member part (an owner) of a reference
// differ in how a plain word is read, so the walk carries which one it is
// in: an unresolved object part must not turn its member names into
// object names.
static Interpreter::MemberRef resolveReference(Interpreter &interp,
                                               const ExprNode *node,
                                               vorn_Object *owner,
                                               bool isMember) {
  Interpreter::MemberRef ref;
  if (!node)
    return ref;
  switch (node->Kind) {
  case ASTNode::Symbol: {
    std::string word = static_cast<const cl::Symbol &>(*node).Tok.getRawString();
    if (isMember) {
      ref.Obj = owner;
      ref.Name = word;
    } else {
      ref.Obj = vorn_objectForName(word.c_str());
    }
    return ref;
  }
  case ASTNode::Variable:
  case ASTNode::String:
    if (isMember)
      break;
    if (node->Kind == ASTNode::String) {
      ref.Obj = vorn_objectForName(
          stringTokenText(static_cast<const cl::String &>(*node).Tok).c_str());
    } else {
      std::string name =
          static_cast<const cl::Variable &>(*node).Tok.getVarName();
      if (CLIVariable *var = interp.getVar(name))
        ref.Obj = vorn_objectForName(var->Value.StrValue.c_str());
      else
        interp.reportUnsetVariable(node->Loc.Line, name);
    }
    return ref;
  case ASTNode::Index: {
    const auto &indexed = static_cast<const IndexNode &>(*node);
    std::string word = indexed.Tok.getRawString();
    if (indexed.Indexes.empty()) {
      interp.Diags.error(node->Loc.Line, "index expr is empty");
      return ref;
    }
    int32_t index = -1;
    if (!evalIndex(interp, indexed.Indexes.front().get(),
                   "index expr is not an integer", index))
      return ref;
    if (isMember) {
      ref.Obj = owner;
      ref.Name = word;
    } else {
      ref.Obj = vorn_objectForName(word.c_str());
    }
    ref.Index = index;
    return ref;
  }
  case ASTNode::BinOp: {
    const auto &bin = static_cast<const cl::BinOp &>(*node);
    if (bin.Tok.Kind == Token::TokenKind('.')) {
      Interpreter::MemberRef left =
          resolveReference(interp, bin.Lhs.get(), owner, isMember);
      vorn_Object *inner = isMember ? owner : left.Obj;
      Interpreter::MemberRef right =
          resolveReference(interp, bin.Rhs.get(), inner, true);
      ref.Obj = inner;
      ref.Name = joinNames(left.Name, right.Name);
      ref.Index = right.Index;
      return ref;
    }
    if (isMember && bin.Tok.Kind == Token::TokenKind('[')) {
      Interpreter::MemberRef left =
          resolveReference(interp, bin.Lhs.get(), owner, true);
      int32_t index = -1;
      if (!evalIndex(interp, bin.Rhs.get(), "index expr is not an integer",
                     index))
        return Interpreter::MemberRef();
      left.Index = index;
      return left;
    }
    return ref;
  }
  default:
    break;
  }
  interp.Diags.error(node->Loc.Line, "prop ref must have one . op");
  return ref;
}

Interpreter::MemberRef
Interpreter::interpretRValPropOrCmd(const ExprNode *node, vorn_Object *owner) {
  EvalDepthGuard depth(*this, node ? node->Loc.Line : 0);
  if (!depth.ok())
    return MemberRef();
  return resolveReference(*this, node, owner, owner != nullptr);
}

Interpreter::MemberRef Interpreter::interpretRValProp(const ExprNode *node) {
  MemberRef ref = interpretRValPropOrCmd(node, nullptr);
  if (ref.Obj && vorn_objectHasProp(ref.Obj, ref.Name.c_str()))
    return ref;
  // A component's delegate names the property of one of its objects.
  if (ref.Obj && vorn_isComponent(ref.Obj)) {
    vorn_PropName inner = vorn_getPropName(ref.Obj, ref.Name.c_str());
    if ((inner.Obj != ref.Obj || inner.Name != ref.Name.c_str()) &&
        vorn_objectHasProp(inner.Obj, inner.Name)) {
      ref.Obj = inner.Obj;
      ref.Name = inner.Name;
      return ref;
    }
  }
  const char *objName = ref.Obj ? vorn_nameForObject(ref.Obj) : nullptr;
  Diags.error(node ? node->Loc.Line : 0, "object %s has no property %s",
              objName ? objName : "(none)", ref.Name.c_str());
  return MemberRef();
}

//===----------------------------------------------------------------------===//
// Assignment targets
//===----------------------------------------------------------------------===//

CLIValue Interpreter::interpretLVal(const ExprNode *node) {
  if (!node)
    return CLIValue();
  EvalDepthGuard depth(*this, node->Loc.Line);
  if (!depth.ok())
    return CLIValue();
  switch (node->Kind) {
  case ASTNode::Variable: {
    std::string name = static_cast<const cl::Variable &>(*node).Tok.getVarName();
    if (CLIVariable *var = getVar(name))
      return var->Value;
    return CLIValue();
  }
  case ASTNode::Symbol:
    return CLIValue(
        static_cast<const cl::Symbol &>(*node).Tok.getRawString().c_str(), true);
  case ASTNode::Index: {
    const auto &indexed = static_cast<const IndexNode &>(*node);
    if (indexed.Indexes.empty())
      return CLIValue();
    CLIValue index = interpretRVal(indexed.Indexes.front().get());
    if (index.Kind != CLIValue::Integer || index.IntValue < INT32_MIN ||
        index.IntValue > INT32_MAX)
      return CLIValue();
    CLIValue target(indexed.Tok.getRawString().c_str(), true);
    target.ElemIndex = int32_t(index.IntValue);
    return target;
  }
  case ASTNode::BinOp: {
    const auto &bin = static_cast<const cl::BinOp &>(*node);
    if (bin.Tok.Kind != Token::TokenKind('.'))
      return CLIValue();
    CLIValue left = interpretLVal(bin.Lhs.get());
    CLIValue right = interpretLVal(bin.Rhs.get());
    if (right.Kind != CLIValue::String ||
        !left.promoteToPropRef(right.StrValue.c_str()))
      return CLIValue();
    left.ElemIndex = right.ElemIndex;
    return left;
  }
  default:
    return CLIValue();
  }
}

} // namespace cl
} // namespace vorn
