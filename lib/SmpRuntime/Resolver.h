//===- Resolver.h - Objects of the simulation tree by path ------*- C++ -*-===//
//
// A path is cut into segments at each "/" that ends a non-empty segment (a
// second slash in a row becomes the first character of the next segment);
// what follows the last cut is split once more at its first ".". Each
// segment then moves from the current object: ".." to its parent, "." to
// itself, any other name to a component's field, a composite's container
// or a container's component, tested in that order. A missing step gives
// null; only a path of the wrong form (relative for absolute, absolute for
// relative) is logged, as an error.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_RESOLVER_H
#define VORN_SMPRUNTIME_RESOLVER_H

#include "ServiceComponent.h"
#include "Smp/Export.h"

#include "Smp/Services/IResolver.h"

#include <string>
#include <vector>

namespace Smp {
class ISimulator;
namespace Services {
class ILogger;
} // namespace Services
} // namespace Smp

namespace vorn {
namespace smp {

class SMP_EXPORT Resolver : public ServiceComponent<Smp::Services::IResolver> {
public:
  Resolver(Smp::ISimulator *simulator, Smp::Services::ILogger *logger);
  ~Resolver() override;

  Smp::IObject *ResolveAbsolute(Smp::String8 absolutePath) override;
  Smp::IObject *ResolveRelative(Smp::String8 relativePath,
                                const Smp::IComponent *sender) override;

  /// The segments of \p path, cut from \p start on.
  static std::vector<std::string> cutPath(const std::string &path,
                                          size_t start);

  Smp::ISimulator *simulator;
  Smp::Services::ILogger *logger;
  Smp::Int32 state = 0;
};

} // namespace smp
} // namespace vorn

#endif
