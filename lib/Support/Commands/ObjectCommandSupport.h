//===- ObjectCommandSupport.h - Option access for the object commands -----===//
//
// The object, class and property commands read their options from the
// named-argument map; an absent option is a null record.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_OBJECTCOMMANDSUPPORT_H
#define VORN_LIB_SUPPORT_OBJECTCOMMANDSUPPORT_H

#include "vorn/CmdArg.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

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

/// An option of a built-in command, by name, kind and whether it is needed.
inline cl::Option opt(const char *name, vorn_CmdOptionKind kind, bool required,
                      const char *help = "") {
  return cl::Option(name, kind, required, help, "", false);
}

inline vorn_Class *classOption(const Named &named, const char *name) {
  const vorn_CmdArg *arg = findArg(named, name, voCOK_Class);
  return arg ? arg->Class : nullptr;
}

} // namespace objcmd
} // namespace vorn

#endif
