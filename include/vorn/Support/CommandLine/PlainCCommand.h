//===- PlainCCommand.h - Global commands backed by a C function -*- C++ -*-===//
//
// vorn_createCmd makes one of these: a global command whose body is a plain
// function of a plug-in. The body sees its arguments only through an opaque
// context (PlainCCommand::Context) that lives on the stack of one call and
// is read with the vorn_cmdGet* accessors of vorn/Commands.h.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_PLAINCCOMMAND_H
#define VORN_SUPPORT_COMMANDLINE_PLAINCCOMMAND_H

#include "vorn/Commands.h"
#include "vorn/Compiler.h"
#include "vorn/Support/CommandLine/Command.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

class VORN_API PlainCCommand : public Command {
public:
  /// What the body's context pointer points at, for the length of one call.
  struct Context {
    PlainCCommand *Cmd;
    Interpreter *Interp;
    const std::map<std::string, vorn_CmdArg> *Named;
    const std::vector<vorn_CmdArg> *Positional;
  };

  /// A command without options, aliases or positional kinds, registered
  /// under \p name with \p help as its description.
  PlainCCommand(const char *name, vorn_CommandFunc func, const char *help,
                void *data);

  /// Calls the function with a context over the arguments.
  int run(Interpreter *interp, const std::map<std::string, vorn_CmdArg> &named,
          const std::vector<vorn_CmdArg> &positional) override;

  vorn_CommandFunc getFunc() const { return Func; }
  void *getData() const { return Data; }

private:
  vorn_CommandFunc Func;
  void *Data;
};

} // namespace cl
} // namespace vorn

#endif
