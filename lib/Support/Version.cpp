//===- Version.cpp - Version text and the vorn-version command ------------===//
//
// The revision is the commit the build tree was configured from, so a bug
// report that quotes the version text names the exact sources. A tree
// without git history gets forty zeros, which keeps the text's form.
//
//===----------------------------------------------------------------------===//

#include "vorn/Version.h"

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#ifndef VORN_REVISION
#define VORN_REVISION "0000000000000000000000000000000000000000"
#endif

#define VORN_MAJOR 4
#define VORN_MINOR 6
#define VORN_PATCH 8

#define VORN_STRINGIFY_(x) #x
#define VORN_STRINGIFY(x) VORN_STRINGIFY_(x)

namespace {

constexpr const char VersionStr[] =
    "VORN " VORN_STRINGIFY(VORN_MAJOR) "." VORN_STRINGIFY(
        VORN_MINOR) "." VORN_STRINGIFY(VORN_PATCH) " (" VORN_REVISION ")";

static_assert(sizeof(VORN_REVISION) == 41,
              "the revision must be a full 40-digit commit identifier");

vorn::cl::Command VersionCommand(
    "vorn-version", {},
    [](vorn::cl::Interpreter *, const std::map<std::string, vorn_CmdArg> &,
       const std::vector<vorn_CmdArg> &) {
      vorn::outs() << VersionStr << "\n";
      return 0;
    },
    "Show vorn version", {"version"}, {});

} // namespace

const char *vorn_getVersionString(void) { return VersionStr; }

int vorn_getMajorVersion(void) { return VORN_MAJOR; }

int vorn_getMinorVersion(void) { return VORN_MINOR; }

int vorn_getPatchVersion(void) { return VORN_PATCH; }
