//===- Scripting.h - Python scripts inside the simulator --------*- C++ -*-===//
//
// Python files of the command line, the `script-run` command and Python
// functions registered as commands (module "vornbuiltin", addCommand) run in
// the Python 3 runtime, opened on first use. Without the runtime everything
// else works and running Python reports that it was never loaded.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_SCRIPTING_H
#define VORN_SUPPORT_SCRIPTING_H

#include "vorn/Compiler.h"

#include <string>

namespace vorn {
namespace scripting {

/// The script languages. Any code may be passed: run refuses the others.
enum ScriptLang : int { Python = 0 };

/// Start-up and shut-down hooks; the runtime starts on first use and stops
/// at exit, so they do nothing.
VORN_API void init();
VORN_API void clean();

/// Runs `text`: 1 for a language other than Python or without the runtime
/// (which is logged), else 0, or -1 when the script raised.
VORN_API int run(ScriptLang language, const std::string &text);
/// The same for the text of the file `fileName`: a traceback names the
/// file and the line.
VORN_API int run(ScriptLang language, const std::string &text,
                 const std::string &fileName);

} // namespace scripting
} // namespace vorn

VORN_EXTERN_C_BEGIN

VORN_API void vorn_initPythonScriptingSupportModule(void);
/* addCommand(name, function, options) of the module "vornbuiltin". */
VORN_API void *vorn_addPythonCommand(void *self, void *arguments);
/* Retires the command registered for a callable; nothing when there is
 * none. The name stays taken and running it reports the removal. */
VORN_API void vorn_removePythonCommand(void *callable);

VORN_EXTERN_C_END

#endif
