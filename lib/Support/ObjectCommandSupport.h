//===- ObjectCommandSupport.h - Option access for the object commands -----===//
//
// The object, class and property commands read their options from the
// named-argument map; an absent option is a null record. Bodies run inside
// guardedBody, so that no exception reaches the interpreter, which does not
// catch them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_OBJECTCOMMANDSUPPORT_H
#define VORN_LIB_SUPPORT_OBJECTCOMMANDSUPPORT_H

#include "vorn/Support/CommandLine/CmdArg.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/OutStream.h"

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objcmd {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

using cl::findArg;
using cl::objectArg;
using cl::textArg;

inline vorn_Class *classOption(const Named &named, const char *name) {
  const vorn_CmdArg *arg = findArg(named, name, voCOK_Class);
  return arg ? arg->Class : nullptr;
}

/// Runs \p body; an exception becomes a message and the status \p failed.
template <class Body>
int guardedBody(const char *command, int failed, Body &&body) {
  try {
    return body();
  } catch (const std::exception &e) {
    errs() << command << ": " << e.what() << "\n";
  } catch (...) {
    errs() << command << ": unexpected failure\n";
  }
  return failed;
}

} // namespace objcmd
} // namespace vorn

#endif
