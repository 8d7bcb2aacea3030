//===- Resolver.h - Components of the model tree by path --------*- C++ -*-===//
//
// Separators are '/', the backslash and '!'; a path is absolute when it
// starts with one. A separator ends a pending segment that is not empty,
// and otherwise becomes the first character of the next segment; the text
// after the last cut is always the last segment. ".." is the parent; any
// other segment names a component in one of the current composite's
// containers (the last container holding one wins). Container names are
// not part of paths. The first segment of an absolute path names the root
// and is not compared.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SERVICES_RESOLVER_H
#define VORN_SMP2RUNTIME_SERVICES_RESOLVER_H

#include "Smp2Runtime/Services/Service.h"

#include "Smp/IDynamicSimulator.h"
#include "Smp/Services/IResolver.h"

#include <string>
#include <vector>

namespace vorn {
namespace smp2 {

class SMP2_API Resolver : public virtual Smp::Services::IResolver,
                          public ServiceIdentity {
public:
  Resolver(Smp::IComposite *parent, std::string_view name,
           std::string_view description);
  Smp::IComponent *ResolveAbsolute(Smp::String8 absolutePath) override;
  Smp::IComponent *ResolveRelative(Smp::String8 relativePath,
                                   Smp::IComponent *sender) override;

  /// The segments of \p path from character \p start on.
  static std::vector<std::string> splitPath(const std::string &path,
                                            size_t start);

private:
  void logError(const char *message);

  Smp::IDynamicSimulator *simulator;
};

} // namespace smp2
} // namespace vorn

#endif
