//===- ComponentInheritance.h - Merging a component file with its base ----===//
//
// A component file that "extends" a base and lists object keys under
// "without" is merged with the base (already merged with its own bases)
// into a new document that the loader treats like a plain file.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_COMPONENTS_COMPONENTINHERITANCE_H
#define VORN_MODELS_COMPONENTS_COMPONENTINHERITANCE_H

#include <yaml-cpp/yaml.h>

#include <string>

namespace vorn {
namespace component {

/// The object key of a reference "key.property" or "key:interface": the
/// text before the first separator, or all of it when there is none.
std::string keyOf(const std::string &reference, char separator);

/// The merged document: the derived "name"; the plug-ins of both (base
/// first, each once); then "objects", "configuration", "connect" and "maps"
/// with the base's entries that "without" does not name, followed by the
/// derived file's own. Wrong shapes throw YAML::Exception.
YAML::Node applyFixesFromComp(const YAML::Node &base,
                              const YAML::Node &derived);

} // namespace component
} // namespace vorn

#endif
