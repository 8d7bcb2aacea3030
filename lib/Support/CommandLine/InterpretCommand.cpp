//===- InterpretCommand.cpp - Commands and their arguments ----------------===//
//
// A command is an expression list: its head names a global command, a
// script-defined command or a command of an object, and every key=value
// after it is evaluated by the kind that the command declares for the key,
// then turned into a vorn_CmdArg. The records point into the values held
// here, so the values stay put until the invocation returns.
//
// Path and string arguments are passed as the text written: a file name
// such as 2024-run.log or 5.bin is never turned into a number.
//
// A command body that throws fails that command with the exception's
// message; the script and the program go on.
//
//===----------------------------------------------------------------------===//

#include "InterpreterInternal.h"
#include "Support/LoggingEngine.h"

#include "vorn/Commands.h"
#include "vorn/DynCallIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace vorn {
namespace cl {

namespace {

/// The first option of the command with that name, in declaration order.
const Option *findOption(const Command &cmd, const std::string &name) {
  for (const Option &option : cmd.getOptions())
    if (option.Name == name)
      return &option;
  return nullptr;
}

/// The dynamic invocation interface of an object, or null.
DynCallIface *dynCallOf(vorn_Object *obj) {
  if (!obj || !vorn_objectHasIface(obj, VORN_DYNCALL_IFACE_NAME))
    return nullptr;
  return static_cast<DynCallIface *>(
      vorn_getInterface(obj, VORN_DYNCALL_IFACE_NAME, 0));
}

/// The option kind a dynamic-invocation parameter type is passed as; false
/// for a type outside the table.
bool kindForDynType(vorn_Type type, vorn_CmdOptionKind &kind) {
  if (isIntegerType(type))
    kind = voCOK_Int;
  else if (isRealType(type))
    kind = voCOK_Double;
  else if (type == voTY_String)
    kind = voCOK_String;
  else
    return false;
  return true;
}

/// A named argument on its way to the command.
struct NamedValue {
  CLIValue Value;
  vorn_CmdOptionKind Kind = voCOK_String;
  /// The parameter type of a dynamic invocation; voTY_Invalid otherwise.
  vorn_Type DynType = voTY_Invalid;
  unsigned Line = 0;
};

} // namespace

int Interpreter::guardedInvoke(const char *what,
                               const std::function<int()> &invoke) {
  // The repeats a command's messages held back are counted at its end; a
  // process that has logged nothing yet has nothing held.
  struct WriteHeldRepeats {
    ~WriteHeldRepeats() {
      try {
        if (Log.isConstructed())
          Log->writeHeldRepeats();
      } catch (...) {
      }
    }
  } writeHeldRepeats;
  try {
    return invoke();
  } catch (const std::exception &e) {
    raiseError("%s: %s", what, e.what());
  } catch (...) {
    raiseError("%s: command failed with an unknown exception", what);
  }
  return -1;
}

//===----------------------------------------------------------------------===//
// Arguments
//===----------------------------------------------------------------------===//

CLIValue Interpreter::extractArg(const char *name, vorn_CmdOptionKind kind,
                                 const ExprNode *node) {
  unsigned line = node ? node->Loc.Line : 0;
  switch (kind) {
  case voCOK_String:
  case voCOK_Path:
    return CLIValue(interpretRValPath(node).c_str(), true);
  case voCOK_Obj: {
    vorn_Object *obj = interpretRValObject(node);
    if (!obj) {
      Diags.error(line, "arg '%s' is not valid object", name);
      ++InvalidArgumentReports;
      return CLIValue();
    }
    return CLIValue::makeObject(obj);
  }
  case voCOK_Prop:
  case voCOK_Reg: {
    // A register is reached as the property of its name: the command gets
    // the object and the name, not the value.
    MemberRef ref = interpretRValProp(node);
    if (!ref.Obj) {
      Diags.error(line, "arg '%s' is not valid %s", name,
                  kind == voCOK_Reg ? "register" : "property");
      ++InvalidArgumentReports;
      return CLIValue();
    }
    return CLIValue(ref.Obj, ref.Name.c_str(), ref.Index);
  }
  case voCOK_Iface: {
    vorn_IfaceRef ref = interpretRValIface(node);
    if (!ref.Obj || !ref.Iface) {
      Diags.error(line, "arg '%s' is not valid interface", name);
      ++InvalidArgumentReports;
      return CLIValue();
    }
    return CLIValue::makeIface(ref, vorn_nameForInterface(ref.Obj, ref.Iface),
                               -1);
  }
  case voCOK_Class: {
    void *cls = interpretRValClass(node);
    if (!cls) {
      Diags.error(line, "arg '%s' is not valid class", name);
      ++InvalidArgumentReports;
      return CLIValue();
    }
    return CLIValue::makeClass(static_cast<vorn_Class *>(cls));
  }
  default: {
    CLIValue value = interpretRVal(node);
    if (value.Kind == CLIValue::PropRef && value.Complete)
      value.derefProp((unsigned long)(long)value.ElemIndex, false);
    return value;
  }
  }
}

CLIValue Interpreter::extractArg(const char *name, vorn_Type type,
                                 const ExprNode *node) {
  switch (type) {
  case voTY_Obj:
    return extractArg(name, voCOK_Obj, node);
  case voTY_IfaceRef:
    return extractArg(name, voCOK_Iface, node);
  case voTY_String:
    return extractArg(name, voCOK_Path, node);
  default:
    return extractArg(name, voCOK_Int, node);
  }
}

/// Builds the record that passes \p value as an argument of \p kind. Sets
/// \p made when the value gives a record; returns null, or the reason the
/// value cannot be passed for that kind.
static const char *argRecord(CLIValue &value, vorn_CmdOptionKind kind,
                             vorn_CmdArg &record, bool &made) {
  std::memset(&record, 0, sizeof(record));
  made = true;
  switch (value.Kind) {
  case CLIValue::Integer:
    if (kind == voCOK_Double) {
      record.Type = voCOK_Double;
      record.Real = double(value.IntValue);
      return nullptr;
    }
    if (kind == voCOK_Int) {
      record.Type = voCOK_Int;
      record.Integer = value.IntValue;
      return nullptr;
    }
    return "given an integer value when not expected.";
  case CLIValue::Real:
    if (kind == voCOK_Double) {
      record.Type = voCOK_Double;
      record.Real = value.RealValue;
      return nullptr;
    }
    if (kind == voCOK_Int) {
      // Truncation toward zero; a real beyond the integers has no value.
      double truncated = std::trunc(value.RealValue);
      if (!(truncated >= -9223372036854775808.0 &&
            truncated < 9223372036854775808.0))
        return "real value out of integer range.";
      record.Type = voCOK_Int;
      record.Integer = int64_t(truncated);
      return nullptr;
    }
    return "given a real value when not expected.";
  case CLIValue::String:
    if (kind == voCOK_String || kind == voCOK_Path) {
      record.Type = kind;
      record.String = value.StrValue.c_str();
      return nullptr;
    }
    return "given a string value when not expected.";
  case CLIValue::Object:
    record.Type = voCOK_Obj;
    record.Obj = value.Obj;
    return nullptr;
  case CLIValue::Class:
    record.Type = voCOK_Class;
    record.Class = value.ClassValue;
    return nullptr;
  case CLIValue::PropRef:
    record.Type = kind == voCOK_Reg ? voCOK_Reg : voCOK_Prop;
    record.Prop.Obj = value.Obj;
    record.Prop.Name = value.getPropRefName();
    return nullptr;
  case CLIValue::IfaceRef:
    record.Type = voCOK_Iface;
    record.Iface = value.derefIface();
    return nullptr;
  default:
    made = false;
    return nullptr;
  }
}

/// The kind a positional value is passed as, which no declaration names;
/// false for the values that give no record.
static bool positionalKind(const CLIValue &value, vorn_CmdOptionKind &kind) {
  switch (value.Kind) {
  case CLIValue::Integer:
    kind = voCOK_Int;
    return true;
  case CLIValue::Real:
    kind = voCOK_Double;
    return true;
  case CLIValue::String:
    kind = voCOK_String;
    return true;
  case CLIValue::Object:
    kind = voCOK_Obj;
    return true;
  case CLIValue::PropRef:
    kind = voCOK_Prop;
    return true;
  case CLIValue::IfaceRef:
    kind = voCOK_Iface;
    return true;
  default:
    return false;
  }
}

//===----------------------------------------------------------------------===//
// Commands
//===----------------------------------------------------------------------===//

int Interpreter::interpretCommand(const ASTNode *node) {
  if (!node)
    return -1;
  EvalDepthGuard depth(*this, node->Loc.Line);
  if (!depth.ok())
    return -1;
  switch (node->Kind) {
  case ASTNode::TryExpr: {
    CLIValue result = interpretRVal(static_cast<const ExprNode *>(node));
    outs() << result.asString() << "\n";
    return 0;
  }
  case ASTNode::IfStatement:
    return interpretIfStatement(node);
  case ASTNode::RaiseStatement:
    return interpretRaiseStatement(node);
  case ASTNode::CmdDef:
    return interpretCmdDef(node);
  case ASTNode::FuncDef:
    return -1;
  case ASTNode::ExprList:
    return interpretExprList(static_cast<const ExprList &>(*node));
  default:
    Diags.error(node->Loc.Line, "not an expression list");
    return -1;
  }
}

int Interpreter::interpretAssignment(const BinOp &assign) {
  CLIValue target = interpretLVal(assign.Lhs.get());
  CLIValue value = interpretRVal(assign.Rhs.get());
  if (value.Kind == CLIValue::Undef) {
    Diags.error(assign.Loc.Line, "rval is invalid");
    return -1;
  }
  // A property on the right stands for its value: `x = cpu0.freq` copies
  // the frequency, not the words "cpu0.freq".
  if (value.Kind == CLIValue::PropRef && value.Complete &&
      !value.derefProp((unsigned long)(long)value.ElemIndex, false)) {
    Diags.error(assign.Loc.Line, "rval is invalid");
    return -1;
  }
  if (target.Kind == CLIValue::PropRef && target.Complete) {
    if (!target.writeProp(value, target.ElemIndex)) {
      Diags.error(assign.Loc.Line, "writing to property failed");
      return -1;
    }
    return 0;
  }
  if (target.Kind == CLIValue::String) {
    addScopedVar(target.StrValue, value.asString().c_str());
    return 0;
  }
  Diags.error(assign.Loc.Line, "assign not handled");
  return -1;
}

int Interpreter::interpretFuncCallCommand(const FuncCallNode &call,
                                          unsigned line) {
  std::vector<CLIValue> args;
  args.reserve(call.Args.size());
  for (const std::unique_ptr<ExprNode> &arg : call.Args)
    args.push_back(interpretRVal(arg.get()));
  std::string name = call.Tok.getRawString();
  auto found = Functions.find(name);
  if (found == Functions.end()) {
    Diags.error(line, "func '%s' not registered", name.c_str());
    return -1;
  }
  const Function &fn = found->second;
  if (!fn.typeCheckArgs(*this, args))
    return -1;
  fn.derefArgs(*this, args);
  if (!fn.argsHaveKinds(args))
    return -1;
  outs() << fn.invoke(*this, args).asString() << "\n";
  return 0;
}

int Interpreter::interpretSingle(const ExprNode &element, unsigned line) {
  unsigned here = element.Loc.Line;
  switch (element.Kind) {
  case ASTNode::Variable: {
    std::string name = static_cast<const cl::Variable &>(element).Tok.getVarName();
    if (CLIVariable *var = getVar(name)) {
      outs() << name << " = " << var->Value.asString() << "\n";
      return 0;
    }
    Diags.error(here, "unknown variable '%s'", name.c_str());
    return -1;
  }
  case ASTNode::Symbol: {
    std::string word = static_cast<const cl::Symbol &>(element).Tok.getRawString();
    if (Command *cmd = CommandRegistry::getGlobalCmdRegistry()->getCommand(
            word.c_str())) {
      return guardedInvoke(word.c_str(),
                           [&] { return cmd->invoke(this, {}, {}); });
    }
    auto script = Commands.find(word);
    if (script != Commands.end())
      return guardedInvoke(word.c_str(),
                           [&] { return script->second.invoke(this, {}); });
    Diags.error(here, "unknown command '%s'", word.c_str());
    return -1;
  }
  case ASTNode::BinOp: {
    const auto &bin = static_cast<const cl::BinOp &>(element);
    if (bin.Tok.Kind == Token::TokenKind('='))
      return interpretAssignment(bin);
    CLIValue result = interpretRVal(&bin);
    switch (result.Kind) {
    case CLIValue::Integer:
    case CLIValue::Real:
      outs() << result.asString() << "\n";
      return 0;
    case CLIValue::PropRef:
      if (result.Complete) {
        if (result.derefProp((unsigned long)(long)result.ElemIndex, false)) {
          outs() << result.asString() << "\n";
          return 0;
        }
        outs() << "undef\n";
        return -1;
      }
      break;
    case CLIValue::CmdRef: {
      std::string what = result.asString();
      return guardedInvoke(what.c_str(),
                           [&] { return result.invokeCommand(this); });
    }
    default:
      break;
    }
    Diags.error(here, "unknown command '%s' res = '%s'",
                CLIValue::ValueKindName[result.Kind],
                result.asString().c_str());
    return 1;
  }
  case ASTNode::FuncCall:
    return interpretFuncCallCommand(static_cast<const FuncCallNode &>(element),
                                    line);
  // The reason is left as the pending error, so that the sequence reports
  // it once at the line instead of only "command N failed".
  case ASTNode::Literal:
  case ASTNode::String:
    raiseError("'%s' is a value, not a command",
               interpretRValPath(&element).c_str());
    return -1;
  case ASTNode::UnOp: {
    const auto &un = static_cast<const cl::UnOp &>(element);
    raiseError("'%s' is not a command: a command cannot begin with the "
               "operator '%s'",
               interpretRValPath(&element).c_str(),
               un.Tok.getRawString().c_str());
    return -1;
  }
  default:
    return -1;
  }
}

int Interpreter::interpretExprList(const ExprList &list) {
  unsigned line = list.Loc.Line;
  if (list.Items.empty()) {
    Diags.error(line, "empty expression list");
    return -1;
  }
  if (list.Items.size() == 1)
    return interpretSingle(*list.Items.front(), line);

  // The head: what is invoked.
  enum { GlobalHead, ScriptHead, ObjectHead } headKind;
  const ExprNode &headNode = *list.Items.front();
  Command *global = nullptr;
  VscriptCmd *script = nullptr;
  CLIValue head;
  DynCallIface *dyn = nullptr;
  const CommandMethod *method = nullptr;
  if (headNode.Kind == ASTNode::BinOp) {
    head = interpretRVal(&headNode);
    if (head.Kind != CLIValue::CmdRef || !head.Obj) {
      Diags.error(headNode.Loc.Line, "expected object command");
      return -1;
    }
    headKind = ObjectHead;
    // A name the class has is its class command; only other names go to
    // the dynamic invocation interface.
    NativeClass *cls = NativeClass::of(head.Obj);
    auto found = cls ? cls->cmd_find(head.MemberName.c_str())
                     : NativeClass::CommandMap::iterator();
    if (cls && found != cls->Cmds.end()) {
      method = &found->second;
      head.Dynamic = false;
    } else {
      dyn = dynCallOf(head.Obj);
      if (!dyn || !dyn->findCommand ||
          !dyn->findCommand(head.Obj, head.MemberName.c_str()))
        dyn = nullptr;
      head.Dynamic = dyn != nullptr;
    }
  } else if (headNode.Kind == ASTNode::Symbol) {
    std::string word = static_cast<const cl::Symbol &>(headNode).Tok.getRawString();
    global = CommandRegistry::getGlobalCmdRegistry()->getCommand(word.c_str());
    if (global) {
      headKind = GlobalHead;
    } else {
      auto found = Commands.find(word);
      if (found == Commands.end()) {
        Diags.error(headNode.Loc.Line, "expected command");
        return -1;
      }
      script = &found->second;
      headKind = ScriptHead;
    }
  } else {
    Diags.error(headNode.Loc.Line, "expected global or object command");
    return -1;
  }

  // The arguments, left to right. An unset variable among them has been
  // reported; running the command with an empty text in its place could
  // write to the wrong file or object, so it does not run.
  unsigned unsetBefore = UnsetVariableReports;
  // A required option given a value that named nothing is not set: the
  // object of its default variable must not stand in for a misspelt one.
  const Option *invalidRequired = nullptr;
  std::map<std::string, NamedValue> named;
  std::vector<CLIValue> positional;
  for (size_t i = 1; i < list.Items.size(); ++i) {
    const ExprNode &item = *list.Items[i];
    if (item.Kind != ASTNode::BinOp ||
        static_cast<const cl::BinOp &>(item).Tok.Kind != Token::TokenKind('=')) {
      positional.push_back(CLIValue(interpretRValPath(&item).c_str(), true));
      continue;
    }
    const auto &pair = static_cast<const cl::BinOp &>(item);
    if (!pair.Lhs || pair.Lhs->Kind != ASTNode::Symbol) {
      Diags.error(item.Loc.Line, "argument key is not valid symbol");
      return -1;
    }
    std::string key = static_cast<const cl::Symbol &>(*pair.Lhs).Tok.getRawString();
    NamedValue arg;
    arg.Line = line;
    switch (headKind) {
    case GlobalHead: {
      const Option *option = findOption(*global, key);
      if (!option) {
        Diags.error(item.Loc.Line, "named argument key is unknown");
        return -1;
      }
      arg.Kind = option->Kind;
      break;
    }
    case ScriptHead: {
      auto param = script->Parameters.find(key);
      if (param == script->Parameters.end()) {
        Diags.error(item.Loc.Line, "named argument key is unknown");
        return -1;
      }
      arg.Kind = param->second;
      break;
    }
    case ObjectHead:
      if (dyn) {
        vorn_Type type = dyn->getArgs
                             ? dyn->getArgs(head.Obj, head.MemberName.c_str(),
                                            key.c_str())
                             : voTY_Invalid;
        if (type == voTY_Invalid) {
          Diags.error(item.Loc.Line, "operation doesn't have parameter '%s'",
                      key.c_str());
          return -1;
        }
        arg.DynType = type;
        arg.Value = extractArg(key.c_str(), type, pair.Rhs.get());
        named[key] = arg;
        continue;
      }
      if (!method) {
        Diags.error(item.Loc.Line, "no such command for object");
        return -1;
      }
      {
        auto param = method->Args.find(key);
        if (param == method->Args.end()) {
          Diags.error(item.Loc.Line, "no such argument for command");
          return -1;
        }
        arg.Kind = param->second.Kind;
      }
      break;
    }
    unsigned invalidBefore = InvalidArgumentReports;
    arg.Value = extractArg(key.c_str(), arg.Kind, pair.Rhs.get());
    if (InvalidArgumentReports != invalidBefore && headKind == GlobalHead) {
      const Option *option = findOption(*global, key);
      if (option->Required && !option->Default.empty())
        invalidRequired = option;
    }
    named[key] = arg;
  }

  if (UnsetVariableReports != unsetBefore)
    return -1;
  if (invalidRequired) {
    errs() << "required option " << invalidRequired->Name << " not set\n";
    return -1;
  }

  // Conversion into records.
  std::map<std::string, vorn_CmdArg> records;
  for (auto &entry : named) {
    NamedValue &arg = entry.second;
    vorn_CmdOptionKind kind = arg.Kind;
    if (arg.DynType != voTY_Invalid) {
      if (!kindForDynType(arg.DynType, kind)) {
        Diags.error(line, "invalid type for dyncall interface");
        return -1;
      }
      head.Dynamic = true;
    }
    vorn_CmdArg record;
    bool made = false;
    if (const char *refused = argRecord(arg.Value, kind, record, made)) {
      Diags.error(line, "%s: %s", entry.first.c_str(), refused);
      return -1;
    }
    record.Name = entry.first.c_str();
    if (made)
      records[entry.first] = record;
  }
  std::vector<vorn_CmdArg> positionalRecords;
  for (CLIValue &value : positional) {
    vorn_CmdArg record;
    vorn_CmdOptionKind kind = voCOK_String;
    bool made = false;
    if (positionalKind(value, kind) && !argRecord(value, kind, record, made) &&
        made)
      positionalRecords.push_back(record);
  }

  switch (headKind) {
  case GlobalHead:
    return guardedInvoke(global->getName().c_str(), [&] {
      return global->invoke(this, records, positionalRecords);
    });
  case ScriptHead:
    return guardedInvoke(script->Name.c_str(),
                         [&] { return script->invoke(this, records); });
  case ObjectHead: {
    std::string what = head.asString();
    return guardedInvoke(what.c_str(), [&] {
      return head.invokeCommand(this, records, positionalRecords);
    });
  }
  }
  return -1;
}

} // namespace cl
} // namespace vorn
