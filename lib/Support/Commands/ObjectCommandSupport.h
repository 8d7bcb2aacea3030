//===- ObjectCommandSupport.h - Option access for the object commands -----===//
//
// The object, class and property commands read their options from the
// named-argument map; an absent option is a null record.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_OBJECTCOMMANDSUPPORT_H
#define VORN_LIB_SUPPORT_OBJECTCOMMANDSUPPORT_H

#include "vorn/CmdArg.h"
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

inline vorn_Class *classOption(const Named &named, const char *name) {
  const vorn_CmdArg *arg = findArg(named, name, voCOK_Class);
  return arg ? arg->Class : nullptr;
}

} // namespace objcmd
} // namespace vorn

#endif
