//===- CoverageCommand.cpp - The cov-write command ------------------------===//
//
// Writes the branch-arc counters as a coverage profile for outside tools.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/Debugging/BranchCounters.h"

#include <map>
#include <vector>

namespace vorn {

using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

// Passes the path to kvorn_writeBranchCounters and turns its failure into a command error. The
// writer logs the cause itself, such as a file that cannot be opened, so the error raised here
// names only the path.
cl::Command covWriteCmd(
    "cov-write",
    {cl::Option("file", voCOK_Path, true, "Path to file to write", "", false)},
    [](cl::Interpreter *interp, const NamedArgs &named, const PositionalArgs &) {
      auto it = named.find("file");
      // A missing or null argument becomes an empty string, because the writer compares the path
      // with strcmp and cannot take null.
      const char *path =
          it != named.end() && it->second.String ? it->second.String : "";
      if (kvorn_writeBranchCounters(path) != 0)
        return vorn_raiseCmdError(interp, "Cannot write branch counters to '%s'",
                                  path);
      return 0;
    },
    "Write branch counters to file", {}, {});

} // namespace vorn
