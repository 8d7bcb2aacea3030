//===- SupportOptions.h - Program options of the support library ----------===//
//
// The options that configure the support library's own services. They are
// static objects of the library, registered before any program's main runs;
// each service reads the parsed value when it is first created (the colour
// gate of the output streams reads NoColor on every colour change).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_SUPPORTOPTIONS_H
#define VORN_SUPPORT_COMMANDLINE_SUPPORTOPTIONS_H

#include "vorn/Compiler.h"
#include "vorn/Support/CommandLine/Options.h"

#include <string>

namespace vorn {

/// --no-color (also --no-colour): no ANSI sequences on the console streams.
extern VORN_API cl::opt<bool> NoColor;
/// --lib-path: directories added to the plug-in search path.
extern VORN_API cl::list<std::string> PluginPathsOpt;
/// --config-file: the configuration file read instead of the default one.
extern VORN_API cl::opt<std::string> ConfigPath;
/// --log-stderr: the logging engine starts with the standard-error client.
extern VORN_API cl::opt<bool> LogToStderr;
/// --log-with-cycles: stream log lines carry the cycle count as time.
extern VORN_API cl::opt<bool> LogWithCycles;
/// --script-path: directories searched for script files.
extern VORN_API cl::list<std::string> ScriptPathsOpt;
/// --define-var, -D: name=value definitions for the interpreter.
extern VORN_API cl::list<std::string> InterpreterVars;
/// --python-path: directories added to PYTHONPATH.
extern VORN_API cl::list<std::string> PyPaths;

} // namespace vorn

#endif
