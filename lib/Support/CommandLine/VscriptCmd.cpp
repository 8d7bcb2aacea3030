//===- VscriptCmd.cpp - Commands defined in the script language -----------===//
//
// The arguments become variables of a scope of their own, so parameters
// hide outer variables of the same name and whatever the body assigns is
// gone when it returns; the scope is popped on every way out.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/VscriptCmd.h"
#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Interpreter.h"

namespace vorn {
namespace cl {

static const std::map<std::string, vorn_CmdOptionKind> &typeTags() {
  static const std::map<std::string, vorn_CmdOptionKind> tags = {
      {"string", voCOK_String}, {"path", voCOK_Path},  {"obj", voCOK_Obj},
      {"int", voCOK_Int},       {"real", voCOK_Double}, {"prop", voCOK_Prop},
      {"iface", voCOK_Iface},   {"reg", voCOK_Reg},    {"field", voCOK_Field},
      {"class", voCOK_Class}};
  return tags;
}

bool VscriptCmd::kindForTypeName(const std::string &typeName,
                                 vorn_CmdOptionKind &kind) {
  auto found = typeTags().find(typeName);
  if (found == typeTags().end())
    return false;
  kind = found->second;
  return true;
}

VscriptCmd::VscriptCmd(std::unique_ptr<CmdDefNode> definition)
    : Definition(std::move(definition)) {
  if (!Definition)
    return;
  Definition->cloneStrings(TextPool);
  Name = Definition->getCmdName();
  for (const CmdDefNode::ParamPair &param : Definition->Params)
    Parameters.emplace(param.first.getRawString(),
                       typeTags().at(param.second.getRawString()));
}

VscriptCmd::~VscriptCmd() = default;

namespace {

class ScopeGuard {
public:
  explicit ScopeGuard(Interpreter &interp) : Interp(interp) {
    Interp.pushScope();
  }
  ~ScopeGuard() { Interp.popScope(); }
  ScopeGuard(const ScopeGuard &) = delete;
  ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
  Interpreter &Interp;
};

} // namespace

int VscriptCmd::invoke(Interpreter *interp,
                       const std::map<std::string, vorn_CmdArg> &named,
                       const std::vector<vorn_CmdArg> &) {
  if (!interp || !Definition || !Definition->Body)
    return -1;
  for (const auto &param : Parameters)
    if (!named.count(param.first))
      return vorn_raiseCmdError(interp,
                                "Command invocation missing argument '%s'.",
                                param.first.c_str());
  for (const auto &arg : named)
    if (!Parameters.count(arg.first))
      return vorn_raiseCmdError(
          interp, "Command invocationg with unexpected argument '%s'.",
          arg.first.c_str());

  ScopeGuard scope(*interp);
  for (const auto &arg : named)
    interp->addScopedVar(arg.first, arg.second);
  return interp->interpretCommandSeq(Definition->Body.get());
}

} // namespace cl
} // namespace vorn
