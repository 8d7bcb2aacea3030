//===- SupportOptions.cpp - Program options of the support library --------===//
//
// Constructed when the library is loaded, before any program parses its
// arguments. The order of definition is the order of registration.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/SupportOptions.h"

namespace vorn {

cl::opt<bool> NoColor(cl::category("General"), cl::long_name("no-color"),
                      cl::alt_long_name("no-colour"),
                      cl::desc("Disable colored output"));

cl::list<std::string>
    PluginPathsOpt(cl::category("General"), cl::long_name("lib-path"),
                   cl::desc("Paths to add to plugin loading dirs"),
                   cl::name("path"));

cl::opt<std::string>
    ConfigPath(cl::category("Configuration"), cl::long_name("config-file"),
               cl::desc("Override default configuration path"),
               cl::name("path"));

cl::opt<bool> LogToStderr(cl::category("Logging"), cl::long_name("log-stderr"),
                          cl::desc("Change default log output to stderr"));

cl::opt<bool> LogWithCycles(cl::category("Logging"),
                            cl::long_name("log-with-cycles"),
                            cl::desc("Change logging timestamps to cycles"));

cl::list<std::string>
    ScriptPathsOpt(cl::category("Scripting"), cl::long_name("script-path"),
                   cl::desc("Paths resolved using exec command."),
                   cl::name("path"));

cl::list<std::string>
    InterpreterVars(cl::category("Scripting"), cl::long_name("define-var"),
                    cl::short_name('D'),
                    cl::desc("Define variable for interpreter."),
                    cl::name("variable"));

cl::list<std::string>
    PyPaths(cl::category("Scripting"), cl::long_name("python-path"),
            cl::desc("Paths to add to PYTHONPATH variable"), cl::name("path"));

} // namespace vorn
