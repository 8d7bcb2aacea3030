//===- Repl.h - The interactive prompt and its completion -------*- C++ -*-===//
//
// The main program hands the terminal to Repl when it has nothing to run or
// is asked to stay interactive. Repl runs the user's start-up scripts and
// then the global interpreter's read-eval loop over the interactive line
// reader, whose Tab key asks hook_completion for the words that may follow.
//
// Every completer returns remainders: the text to add after what the user
// has typed of the word, sometimes followed by a separator ("=" after an
// option name, "}" after a braced variable name, "/" after a directory,
// "." or ":" after an object name). They keep no state and never fail:
// anything they cannot resolve gives no candidates.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_REPL_H
#define VORN_SUPPORT_COMMANDLINE_REPL_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <string>
#include <vector>

namespace vorn {
namespace cl {

/// Runs "init.vorn" of the configuration directory and, when the setting
/// "prompt/working-dir-init" is true, "./vorn-init.vorn", each to its end,
/// then the interactive prompt until the input ends. When
/// the prompt edited lines on a terminal, its history is saved to the
/// history file as it ends. The argument is not used.
VORN_API void Repl(const char *programPath);

/// The completion callback of the interactive line reader: \p line is the
/// text before the cursor, \p contextLength the length of the word being
/// completed. Each result replaces that word.
VORN_API std::vector<std::string> hook_completion(const std::string &line,
                                                  int &contextLength);

VORN_API std::vector<std::string> completeCommand(const char *prefix);
VORN_API std::vector<std::string> completeCommandMethod(vorn_Object *obj,
                                                        const char *prefix);
VORN_API std::vector<std::string> completeKey(const char *command,
                                              const char *prefix);
VORN_API std::vector<std::string>
completeKeyForMethod(vorn_Object *obj, const char *method, const char *prefix);
VORN_API std::vector<std::string>
completeValue(const char *command, const char *key, const char *prefix);
VORN_API std::vector<std::string> completeMethodValue(vorn_Object *obj,
                                                      const char *method,
                                                      const char *key,
                                                      const char *prefix);
VORN_API std::vector<std::string>
completeCustomCommandValue(const char *command, const char *key,
                           const char *prefix);
VORN_API std::vector<std::string> completeVariable(const char *prefix,
                                                   bool braced);
VORN_API std::vector<std::string> completePath(const char *text);
VORN_API std::vector<std::string> completeObject(const char *prefix);
VORN_API std::vector<std::string> completeClass(const char *prefix);
VORN_API std::vector<std::string> completeProp(const char *text);
VORN_API std::vector<std::string> completeReg(const char *text);
VORN_API std::vector<std::string> completeIface(const char *text);

} // namespace cl
} // namespace vorn

#endif
