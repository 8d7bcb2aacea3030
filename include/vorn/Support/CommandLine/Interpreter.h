//===- Interpreter.h - The command-language interpreter ---------*- C++ -*-===//
//
// An interpreter reads commands from one line reader (the interactive
// prompt, a script file or a command text), parses them and runs them
// against the command registry, its own script-defined commands and the
// commands of objects. It holds a stack of variable scopes whose first
// element is the global scope, a table of built-in functions, and the
// pending error: the message that a failing command left for whoever
// reports the failure.
//
// Every command, statement and entry point returns an int: 0 for success,
// -1 for failures the interpreter finds itself, or the command's own
// non-zero status. The first failing command ends its command sequence and
// is reported once, at the line of the sequence.
//
// The members are split over several sources by concern: Interpreter.cpp
// (state, variables, search path, the read-eval entry points),
// InterpretCommand.cpp (commands and arguments), InterpretExpr.cpp
// (expressions and statements) and InterpretRefs.cpp (references, paths and
// assignment targets).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_INTERPRETER_H
#define VORN_SUPPORT_COMMANDLINE_INTERPRETER_H

#include "vorn/Support/CommandLine/AST.h"
#include "vorn/Support/CommandLine/CLIValue.h"
#include "vorn/Support/CommandLine/CLIVariable.h"
#include "vorn/Support/DiagnosticsEngine.h"
#include "vorn/Support/CommandLine/Function.h"
#include "vorn/Support/CommandLine/LineReader.h"
#include "vorn/Support/CommandLine/VscriptCmd.h"
#include "vorn/Compiler.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace cl {

class Command;

class VORN_API Interpreter {
public:
  using VarScope = std::map<std::string, CLIVariable>;

  /// The result of resolving a dotted reference: the object, the member
  /// name (dotted parts joined) and the index, -1 when none was given.
  struct MemberRef {
    vorn_Object *Obj = nullptr;
    std::string Name;
    int32_t Index = -1;
  };

  /// The longest pending message; longer ones are cut.
  static constexpr size_t MaxErrorLength = 2055;
  /// How deeply commands and expressions may nest while they run (nested
  /// statements, script-defined commands calling each other, operands).
  static constexpr unsigned MaxEvalDepth = 2000;

  /// The directories searched for script files, shared by all
  /// interpreters.
  static std::vector<std::string> s_SearchPaths;

  // State, in this order.
  std::vector<VarScope> Scopes;
  std::map<std::string, VscriptCmd> Commands;
  std::unique_ptr<LineReader> Reader;
  std::string FileName;
  DiagnosticsEngine Diags;
  std::map<std::string, Function> Functions;

  /// The interactive interpreter: reads from the prompt "vorn".
  Interpreter();
  /// Reads the script file \p fileName; diagnostics carry its name.
  explicit Interpreter(const std::string &fileName);
  /// Reads exactly \p length characters of \p text.
  Interpreter(size_t length, const char *text);
  Interpreter(const Interpreter &) = delete;
  Interpreter &operator=(const Interpreter &) = delete;
  ~Interpreter();

  //===--------------------------------------------------------------------===//
  // Entry points
  //===--------------------------------------------------------------------===//

  /// Finds the file on the search path, parses it whole and runs it in the
  /// current scope. A file with a syntax error runs nothing and fails.
  int readEvalFile(const std::string &name);
  /// Reads and runs lines until the input ends, reporting failures and
  /// going on; returns 0.
  int readEvalLoop();
  /// Reads lines until one holds commands, runs them and returns the
  /// status; -1 when the input has ended.
  int readEvalCommand();
  /// Runs every line of the input in turn and stops at the first syntax
  /// error or failing command, whose raised message is reported; the
  /// status of the last line run, -1 when the input held no command.
  int readEvalCommands();

  bool good() const { return Reader && Reader->good(); }
  bool bad() const { return !Reader || Reader->bad(); }

  //===--------------------------------------------------------------------===//
  // The pending error
  //===--------------------------------------------------------------------===//

  /// Formats the message (cut to MaxErrorLength) and makes it the pending
  /// one, replacing any.
  void raiseErrorVargs(const char *format, va_list args) VORN_PRINTF(2, 0);
  void raiseError(const char *format, ...) VORN_PRINTF(2, 3);
  bool isErrorPending() const { return ErrorPending; }
  const std::string &getErrorMessage() const { return ErrorMessage; }
  /// Drops the pending error, if any.
  void resetError();
  void clearError() { resetError(); }

  //===--------------------------------------------------------------------===//
  // Scopes and variables
  //===--------------------------------------------------------------------===//

  void pushScope();
  /// Removes the innermost scope; the global scope stays.
  void popScope();

  // Set a variable of the innermost scope, replacing one of that name.
  void addScopedVar(const std::string &name, const char *text);
  void addScopedVar(const std::string &name, const vorn_CmdArg &arg);
  void addScopedVar(const std::string &name, long value);
  void addScopedVar(const std::string &name, unsigned long value);
  void addScopedVar(const std::string &name, double value);
  void addScopedVar(const std::string &name, const CLIValue &value);

  // The same in the global scope.
  void addGlobalVar(const std::string &name, const char *text);
  void addGlobalVar(const std::string &name, long value);
  void addGlobalVar(const std::string &name, unsigned long value);
  void addGlobalVar(const std::string &name, double value);

  /// Innermost scope first.
  CLIVariable *getVar(const std::string &name);
  /// The innermost scope only.
  CLIVariable *getScopedVar(const std::string &name);
  /// The global scope only.
  CLIVariable *getGlobal(const std::string &name);
  const CLIVariable *getGlobal(const std::string &name) const;

  void removeGlobalVar(const std::string &name);
  void removeLocalVar(const std::string &name);

  /// Defines the variables given with --define-var (name=value).
  void initVariables();

  //===--------------------------------------------------------------------===//
  // Script search path
  //===--------------------------------------------------------------------===//

  /// Adds \p dir at the end, unless it is listed already.
  static void appendPath(const std::string &dir);
  /// Adds \p dir at the front, unless it is listed already.
  static void prependPath(const std::string &dir);
  static std::vector<std::string> &getPaths() { return s_SearchPaths; }
  /// \p name itself when it is a regular file, else the first regular file
  /// dir/name over the search path and then the --script-path directories;
  /// null when none. The text stays valid until the next call on the same
  /// thread.
  static const char *getPath(const std::string &name);

  //===--------------------------------------------------------------------===//
  // Commands (InterpretCommand.cpp)
  //===--------------------------------------------------------------------===//

  /// Runs one command node: a statement or an expression list.
  int interpretCommand(const ASTNode *node);
  /// Evaluates an argument as the option kind its command declares.
  CLIValue extractArg(const char *name, vorn_CmdOptionKind kind,
                      const ExprNode *node);
  /// The same for a parameter type of the dynamic invocation interface.
  CLIValue extractArg(const char *name, vorn_Type type, const ExprNode *node);

  //===--------------------------------------------------------------------===//
  // Expressions and statements (InterpretExpr.cpp)
  //===--------------------------------------------------------------------===//

  /// Never fails as a call: problems give Undef, most with a message.
  CLIValue interpretRVal(const ExprNode *node);
  int interpretCommandSeq(const ASTNode *node);
  int interpretIfStatement(const ASTNode *node);
  int interpretRaiseStatement(const ASTNode *node);
  int interpretCmdDef(const ASTNode *node);
  /// Functions are not carried out: always -1.
  int interpretFuncDef(const ASTNode *node);

  //===--------------------------------------------------------------------===//
  // References, paths and assignment targets (InterpretRefs.cpp)
  //===--------------------------------------------------------------------===//

  MemberRef interpretRValPropOrCmd(const ExprNode *node, vorn_Object *owner);
  /// A dotted reference that must name an existing property.
  MemberRef interpretRValProp(const ExprNode *node);
  vorn_Object *interpretRValObject(const ExprNode *node);
  /// The class record (vorn_Class *) or null.
  void *interpretRValClass(const ExprNode *node);
  vorn_IfaceRef interpretRValIface(const ExprNode *node);
  /// The text an expression spells (paths, unquoted words).
  std::string interpretRValPath(const ExprNode *node);
  /// Reports "accessing unset variable" at the line and counts it, so that a
  /// command whose arguments named an unset variable does not run.
  void reportUnsetVariable(unsigned line, const std::string &name);
  CLIValue interpretLVal(const ExprNode *node);

private:
  std::string ErrorMessage;
  bool ErrorPending = false;
  /// Nesting of the evaluation in progress.
  unsigned EvalDepth = 0;
  /// Set when the nesting limit was passed, until the evaluation unwound.
  bool Unwinding = false;
  /// Unset variables reported so far.
  unsigned UnsetVariableReports = 0;
  /// Named arguments that named no object, property, interface or class,
  /// reported so far.
  unsigned InvalidArgumentReports = 0;

  friend class EvalDepthGuard;

  void init();
  CLIVariable *findIn(VarScope &scope, const std::string &name);
  void setIn(VarScope &scope, const std::string &name, const CLIValue &value);
  /// Runs the commands of a parsed line or text, stopping at the first
  /// failure, whose pending message is reported when \p report is set.
  int runLine(const CmdSequence &sequence, unsigned line, bool report);

  // Helpers of interpretCommand.
  int interpretExprList(const ExprList &list);
  int interpretSingle(const ExprNode &element, unsigned line);
  int interpretAssignment(const BinOp &assign);
  int interpretFuncCallCommand(const FuncCallNode &call, unsigned line);
  CLIValue evalFuncCall(const FuncCallNode &call);
  CLIValue evalMemberAccess(const BinOp &node);
  /// A command body that throws fails that command with its message.
  int guardedInvoke(const char *what, const std::function<int()> &invoke);
};

} // namespace cl
} // namespace vorn

#endif
