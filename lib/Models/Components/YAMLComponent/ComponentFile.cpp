//===- ComponentFile.cpp - Finding and reading component files ------------===//
//
// A document is usable when its root is a map with a scalar "name". A base
// that cannot be found gives the derived file alone (with a warning); a base
// that is found but unusable, a YAML error anywhere on the chain, or a cycle
// of "extends" makes the whole file unusable rather than silently dropping
// what the base describes.
//
//===----------------------------------------------------------------------===//

#include "ComponentFile.h"

#include "ComponentInheritance.h"

#include "vorn/Logging.h"
#include "vorn/Support/Paths.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace vorn {
namespace component {

namespace {

bool isRegularFile(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string directoryOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string canonical(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

YAML::Node load(const std::string &name, const std::string &including,
                std::vector<std::string> &chain, std::string &problem) {
  std::string path = findComponentFile(name, including);
  if (path.empty()) {
    problem = "no component file '" + name + "'";
    return YAML::Node();
  }
  std::string identity = canonical(path);
  for (const std::string &seen : chain)
    if (seen == identity) {
      problem = "'" + path + "' extends itself";
      return YAML::Node();
    }
  chain.push_back(identity);
  try {
    YAML::Node document = YAML::LoadFile(path);
    if (!document.IsMap() || !document["name"]) {
      problem = "'" + path + "' has no \"name\": not a component file";
      return YAML::Node();
    }
    document["name"].as<std::string>();
    const YAML::Node extends = document["extends"];
    if (!extends)
      return document;
    std::string baseName = extends.as<std::string>();
    YAML::Node base;
    if (findComponentFile(baseName, path).empty()) {
      vorn_logWarning(nullptr,
                      "component file '%s' extends '%s', which is not found: "
                      "only its own entries are used",
                      path.c_str(), baseName.c_str());
    } else {
      base = load(baseName, path, chain, problem);
      if (!base.IsMap())
        return YAML::Node();
    }
    return applyFixesFromComp(base, document);
  } catch (const YAML::Exception &e) {
    problem = "'" + path + "': " + e.what();
    return YAML::Node();
  }
}

} // namespace

std::string findComponentFile(const std::string &name,
                              const std::string &including) {
  std::vector<std::string> candidates = {name};
  std::string includingDir = directoryOf(including);
  if (!includingDir.empty())
    candidates.push_back(includingDir + "/" + lastComponent(name));
  if (name.find('/') == std::string::npos) {
    std::string resources = os::path::findResourceDir("components");
    candidates.push_back(resources.empty() ? name : resources + "/" + name);
  }
  for (const std::string &candidate : candidates)
    if (isRegularFile(candidate))
      return candidate;
  return std::string();
}

YAML::Node loadYamlFile(const std::string &name, const std::string &including,
                        std::string &problem) {
  std::vector<std::string> chain;
  return load(name, including, chain, problem);
}

} // namespace component
} // namespace vorn
