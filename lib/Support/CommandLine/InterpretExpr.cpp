//===- InterpretExpr.cpp - Expressions and statements of the interpreter --===//
//
// Evaluation never aborts: every problem yields Undef, which makes every
// enclosing operator Undef without a further message and makes the command
// that needed a value fail. A failing command ends the sequence it stands
// in; the sequence reports it once, with the pending message the command
// left or else with the position of the command.
//
//===----------------------------------------------------------------------===//

#include "InterpreterInternal.h"

#include "vorn/Assert.h"
#include "vorn/DynCallIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <set>

namespace vorn {
namespace cl {

std::string stringTokenText(const Token &tok) {
  std::string text = tok.getRawString();
  if (text.empty())
    return text;
  char quote = text.front();
  if (quote != '"' && quote != '\'')
    return text;
  text.erase(0, 1);
  if (!text.empty() && text.back() == quote)
    text.pop_back();
  return text;
}

/// A property reference whose property exists stands for its value.
static void derefIfProperty(CLIValue &value) {
  if (value.Kind == CLIValue::PropRef && value.Complete)
    value.derefProp((unsigned long)(long)value.ElemIndex, false);
}

//===----------------------------------------------------------------------===//
// Expressions
//===----------------------------------------------------------------------===//

CLIValue Interpreter::evalMemberAccess(const BinOp &node) {
  MemberRef ref = interpretRValPropOrCmd(&node, nullptr);
  if (!ref.Obj)
    return CLIValue();
  if (vorn_objectHasProp(ref.Obj, ref.Name.c_str()))
    return CLIValue(ref.Obj, ref.Name.c_str(), ref.Index);
  if (vorn_objectHasCmd(ref.Obj, ref.Name.c_str()))
    return CLIValue(ref.Obj, ref.Name.c_str());
  if (vorn_objectHasIface(ref.Obj, VORN_DYNCALL_IFACE_NAME)) {
    auto *dyn = static_cast<DynCallIface *>(
        vorn_getInterface(ref.Obj, VORN_DYNCALL_IFACE_NAME, 0));
    if (dyn && dyn->findCommand && dyn->findCommand(ref.Obj, ref.Name.c_str()))
      return CLIValue(ref.Obj, ref.Name.c_str(), true);
    return CLIValue();
  }
  errs() << "dot operator not correct\n";
  return CLIValue();
}

CLIValue Interpreter::evalFuncCall(const FuncCallNode &call) {
  std::vector<CLIValue> args;
  args.reserve(call.Args.size());
  for (const std::unique_ptr<ExprNode> &arg : call.Args)
    args.push_back(interpretRVal(arg.get()));
  std::string name = call.Tok.getRawString();
  auto found = Functions.find(name);
  if (found == Functions.end()) {
    Diags.error(call.Loc.Line, "func '%s' not registered", name.c_str());
    return CLIValue();
  }
  const Function &fn = found->second;
  if (!fn.typeCheckArgs(*this, args))
    return CLIValue();
  fn.derefArgs(*this, args);
  if (!fn.argsHaveKinds(args))
    return CLIValue();
  return fn.invoke(*this, args);
}

CLIValue Interpreter::interpretRVal(const ExprNode *node) {
  if (!node)
    return CLIValue();
  EvalDepthGuard depth(*this, node->Loc.Line);
  if (!depth.ok())
    return CLIValue();

  switch (node->Kind) {
  case ASTNode::Variable: {
    const auto &var = static_cast<const cl::Variable &>(*node);
    std::string name = var.Tok.getVarName();
    if (CLIVariable *found = getVar(name))
      return found->Value;
    reportUnsetVariable(node->Loc.Line, name);
    return CLIValue();
  }
  case ASTNode::Symbol: {
    const auto &sym = static_cast<const cl::Symbol &>(*node);
    return CLIValue(sym.Tok.getRawString().c_str(), false);
  }
  case ASTNode::Literal: {
    const auto &lit = static_cast<const cl::Literal &>(*node);
    if (lit.Tok.Kind == Token::Real)
      return CLIValue::makeReal(lit.Tok.getRealValue());
    return CLIValue::makeInteger(int64_t(lit.Tok.getIntegerValue()));
  }
  case ASTNode::String: {
    const auto &str = static_cast<const cl::String &>(*node);
    return CLIValue(stringTokenText(str.Tok).c_str(), false);
  }
  case ASTNode::TryExpr: {
    const auto &attempt = static_cast<const cl::TryExpr &>(*node);
    if (interpretCommand(attempt.Command.get()) == 0)
      return CLIValue::makeInteger(1);
    resetError();
    return CLIValue::makeInteger(0);
  }
  case ASTNode::BinOp: {
    const auto &bin = static_cast<const cl::BinOp &>(*node);
    if (bin.Tok.Kind == Token::TokenKind('.'))
      return evalMemberAccess(bin);
    CLIValue lhs = interpretRVal(bin.Lhs.get());
    if (lhs.Kind == CLIValue::Undef)
      return CLIValue();
    CLIValue rhs = interpretRVal(bin.Rhs.get());
    if (rhs.Kind == CLIValue::Undef)
      return CLIValue();
    derefIfProperty(lhs);
    derefIfProperty(rhs);
    switch (uint32_t(bin.Tok.Kind)) {
    case '%':
      return lhs % rhs;
    case '&':
      return lhs & rhs;
    case '*':
      return lhs * rhs;
    case '+':
      return lhs + rhs;
    case '-':
      return lhs - rhs;
    case '/':
      return lhs / rhs;
    case '<':
      return lhs < rhs;
    case '>':
      return lhs > rhs;
    case '^':
      return lhs ^ rhs;
    case '|':
      return lhs | rhs;
    case Token::Shl:
      return lhs << rhs;
    case Token::Shr:
      return lhs >> rhs;
    case Token::LessEq:
      return lhs <= rhs;
    case Token::GreaterEq:
      return lhs >= rhs;
    case Token::EqEq:
      return lhs == rhs;
    case Token::NotEq:
      return lhs != rhs;
    default:
      Diags.error(bin.Loc.Line, "unknown operator %d", int(bin.Tok.Kind));
      return CLIValue();
    }
  }
  case ASTNode::UnOp: {
    const auto &un = static_cast<const cl::UnOp &>(*node);
    CLIValue operand = interpretRVal(un.Operand.get());
    derefIfProperty(operand);
    switch (uint32_t(un.Tok.Kind)) {
    case '!':
      return !operand;
    case '-':
      return -operand;
    case '~':
      return ~operand;
    case '+':
      return operand;
    default:
      errs() << "unary operator not known\n";
      return CLIValue();
    }
  }
  case ASTNode::FuncCall:
    return evalFuncCall(static_cast<const FuncCallNode &>(*node));
  default:
    return CLIValue();
  }
}

//===----------------------------------------------------------------------===//
// Statements
//===----------------------------------------------------------------------===//

int Interpreter::interpretCommandSeq(const ASTNode *node) {
  if (!node || node->Kind != ASTNode::CmdSequence)
    return -1;
  const auto &sequence = static_cast<const CmdSequence &>(*node);
  for (size_t i = 0; i < sequence.Items.size(); ++i) {
    const ASTNode *item = sequence.Items[i].get();
    int status = interpretCommand(item);
    if (status == 0)
      continue;
    // The report names the line of the command that failed, not the line
    // where its sequence began.
    unsigned line = item ? item->Loc.Line : sequence.Loc.Line;
    if (EvalDepthGuard::abandoning(*this)) {
      // The nesting limit has been reported; say nothing more on the way out.
      resetError();
    } else if (ErrorPending) {
      Diags.error(line, "%s", ErrorMessage.c_str());
      resetError();
    } else {
      Diags.error(line, "command %d failed", int(i));
    }
    return status;
  }
  return 0;
}

/// The truth of an if or elif condition; false, with the error reported,
/// when it is not an integer.
static bool conditionValue(Interpreter &interp, const ExprNode *cond,
                           bool &truth) {
  CLIValue value = interp.interpretRVal(cond);
  if (value.Kind != CLIValue::Integer) {
    interp.Diags.error(cond ? cond->Loc.Line : 0,
                       "Condition cannot be interpreted as true or false.");
    return false;
  }
  truth = value.IntValue != 0;
  return true;
}

int Interpreter::interpretIfStatement(const ASTNode *node) {
  if (!node || node->Kind != ASTNode::IfStatement)
    return -1;
  const auto &statement = static_cast<const IfStatement &>(*node);
  bool truth = false;
  if (!conditionValue(*this, statement.Cond.get(), truth))
    return -1;
  if (truth)
    return interpretCommandSeq(statement.Then.get());
  for (const IfStatement::ElifPair &elif : statement.Elifs) {
    if (!conditionValue(*this, elif.first.get(), truth))
      return -1;
    if (truth)
      return interpretCommandSeq(elif.second.get());
  }
  if (statement.Else)
    return interpretCommandSeq(statement.Else.get());
  return -1;
}

int Interpreter::interpretRaiseStatement(const ASTNode *node) {
  if (!node || node->Kind != ASTNode::RaiseStatement)
    return -1;
  const auto &statement = static_cast<const RaiseStatement &>(*node);
  raiseError("%s", statement.Tok.getRawString().c_str());
  return -1;
}

static const std::set<std::string> &validTypeNames() {
  static const std::set<std::string> names = {
      "string", "path", "int", "real", "prop",
      "iface",  "obj",  "reg", "field", "class"};
  return names;
}

int Interpreter::interpretCmdDef(const ASTNode *node) {
  VORN_ASSERT(node && node->Kind == ASTNode::CmdDef, "");
  const auto &definition = static_cast<const CmdDefNode &>(*node);
  for (const CmdDefNode::ParamPair &param : definition.Params)
    if (!validTypeNames().count(param.second.getRawString())) {
      Diags.error(param.second.Loc.Line, "Invalid Type");
      return -1;
    }

  std::unique_ptr<ASTNode> copy = definition.cloneImpl();
  std::unique_ptr<CmdDefNode> typed(static_cast<CmdDefNode *>(copy.release()));
  std::string name = definition.getCmdName();
  VORN_ASSERT(name == typed->getCmdName(), "");
  // The table only grows: a second definition of a name is dropped.
  if (!Commands.count(name)) {
    VscriptCmd command(std::move(typed));
    Commands.emplace(name, std::move(command));
  }
  return 0;
}

int Interpreter::interpretFuncDef(const ASTNode *) { return -1; }

} // namespace cl
} // namespace vorn
