//===- ComponentFile.h - Finding and reading component files ---*- C++ -*-===//
//
// A component file is named as given (relative to the working directory),
// next to the file that extends it, or, for a bare name, in the installed
// resource directory share/vorn/components. Reading resolves "extends"
// depth first and refuses a chain that comes back to a file already on it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_COMPONENTS_COMPONENTFILE_H
#define VORN_MODELS_COMPONENTS_COMPONENTFILE_H

#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

namespace vorn {
namespace component {

/// The path of the first candidate for \p name that is a regular file, or
/// an empty text. \p including is the file that names it, or empty.
std::string findComponentFile(const std::string &name,
                              const std::string &including);

/// The document of \p name merged with its bases, or a null node when the
/// file or one of its bases cannot be used; \p problem then says why.
YAML::Node loadYamlFile(const std::string &name, const std::string &including,
                        std::string &problem);

} // namespace component
} // namespace vorn

#endif
