//===- SnapshotChecks.cpp - What models check before a restore ------------===//
//
// Models that keep more than properties in a snapshot (side files, tables
// of their own) set a check that a restore runs over the whole file before
// it changes anything, so that a file a model cannot take is refused while
// the running system is still whole. Side files are named relative to the
// snapshot's directory and must stay inside it: a snapshot never makes the
// simulator read an arbitrary host file.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Snapshot.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

using namespace vorn;
using namespace vorn::snapshot;

namespace {

std::map<std::string, vorn_SnapshotCheckFunc> &checks() {
  static std::map<std::string, vorn_SnapshotCheckFunc> table;
  return table;
}

} // namespace

vorn_SnapshotCheckFunc vorn::snapshot::checkOfClass(const std::string &Name) {
  auto It = checks().find(Name);
  return It == checks().end() ? nullptr : It->second;
}

std::string vorn::snapshot::sideFilePath(const std::string &Path,
                                         const std::string &Name) {
  namespace fs = std::filesystem;
  fs::path File(Name);
  if (Name.empty())
    throw SnapshotError("the side file has no name");
  if (File.is_absolute() || File.has_root_name() || File.has_root_directory())
    throw SnapshotError("the side file '" + Name +
                        "' is absolute: side files lie beside the snapshot");
  fs::path Normal = File.lexically_normal();
  if (Normal.empty() || *Normal.begin() == ".." || Normal == ".")
    throw SnapshotError("the side file '" + Name +
                        "' lies outside the snapshot's directory");
  fs::path Dir = fs::path(Path).parent_path();
  return (Dir / Normal).string();
}

VORN_EXTERN_C_BEGIN

VORN_API void vorn_setSnapshotCheck(vorn_Class *Cls,
                                    vorn_SnapshotCheckFunc Check) {
  if (!Cls || !Cls->Super.Name)
    return;
  if (Check)
    checks()[Cls->Super.Name] = Check;
  else
    checks().erase(Cls->Super.Name);
}

VORN_API void vorn_snapshotRefuse(const char *Message) {
  reportFailure(Message ? Message : "the snapshot was refused");
}

VORN_API char *vorn_snapshotSideFile(const char *Path, const char *Name) {
  if (!Path || !Name) {
    reportFailure("snapshot deserialize: no side file named");
    return nullptr;
  }
  try {
    return strdup(sideFilePath(Path, Name).c_str());
  } catch (const std::exception &E) {
    reportFailure(std::string("snapshot deserialize: ") + E.what());
  } catch (...) {
    reportFailure("snapshot deserialize: bad side file name");
  }
  return nullptr;
}

VORN_EXTERN_C_END
