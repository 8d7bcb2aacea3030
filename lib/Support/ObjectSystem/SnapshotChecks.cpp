//===- SnapshotChecks.cpp - What models check before a restore ------------===//
//
// Models that keep more than properties in a snapshot (side files, tables
// of their own) set a check that a restore runs over the whole file before
// it changes anything, so that a file a model cannot take is refused while
// the running system is still whole. Side files are named relative to the
// snapshot's directory and must stay inside it, also where a link leads: a
// snapshot never makes the simulator read an arbitrary host file. Nor does
// it choose a file the simulator writes: the output paths of models keep
// their live values.
//
//===----------------------------------------------------------------------===//

#include "SnapshotInternal.h"

#include "vorn/Snapshot.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace vorn;
using namespace vorn::snapshot;

namespace {

std::map<std::string, vorn_SnapshotCheckFunc> &checks() {
  static std::map<std::string, vorn_SnapshotCheckFunc> table;
  return table;
}

/// Class name -> the properties that restores leave as they are.
std::map<std::string, std::set<std::string>> &keptLive() {
  static std::map<std::string, std::set<std::string>> table;
  return table;
}

} // namespace

bool vorn::snapshot::isKeptLive(const vorn_Object *Obj,
                                const std::string &PropName) {
  if (!Obj || !Obj->Class || !Obj->Class->Super.Name)
    return false;
  auto It = keptLive().find(Obj->Class->Super.Name);
  return It != keptLive().end() && It->second.count(PropName) != 0;
}

vorn_SnapshotCheckFunc vorn::snapshot::checkOfClass(const std::string &Name) {
  auto It = checks().find(Name);
  return It == checks().end() ? nullptr : It->second;
}

std::string vorn::snapshot::sideFilePath(const std::string &Path,
                                         const std::string &Name) {
  namespace fs = std::filesystem;
  fs::path Given(Name);
  if (Name.empty())
    throw SnapshotError("the side file has no name");
  if (Given.is_absolute() || Given.has_root_name() ||
      Given.has_root_directory())
    throw SnapshotError("the side file '" + Name +
                        "' is absolute: side files lie beside the snapshot");
  fs::path Normal = Given.lexically_normal();
  if (Normal.empty() || *Normal.begin() == ".." || Normal == ".")
    throw SnapshotError("the side file '" + Name +
                        "' lies outside the snapshot's directory");
  fs::path Dir = fs::path(Path).parent_path();
  fs::path File = Dir / Normal;
  // A link on the way may lead anywhere: what is opened is the file it
  // resolves to, which must lie in the directory too.
  std::error_code NoFile, NoDir;
  if (!fs::exists(fs::symlink_status(File, NoFile)))
    return File.string();
  fs::path Real = fs::canonical(File, NoFile);
  fs::path RealDir = fs::canonical(Dir.empty() ? fs::path(".") : Dir, NoDir);
  if (NoFile || NoDir)
    return File.string();
  auto In = std::mismatch(RealDir.begin(), RealDir.end(), Real.begin(),
                          Real.end());
  if (In.first != RealDir.end() || In.second == Real.end())
    throw SnapshotError("the side file '" + Name +
                        "' is a link that leads outside the snapshot's "
                        "directory");
  return Real.string();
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

VORN_API void vorn_snapshotKeepLive(vorn_Class *Cls, const char *PropName) {
  if (Cls && Cls->Super.Name && PropName)
    keptLive()[Cls->Super.Name].insert(PropName);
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
