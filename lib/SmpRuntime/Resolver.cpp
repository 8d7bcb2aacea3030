//===- Resolver.cpp - Objects of the simulation tree by path --------------===//

#include "Resolver.h"

#include "Smp/ISimulator.h"
#include "Smp/Services/ILogger.h"

namespace vorn {
namespace smp {

namespace {

const Smp::Uuid ResolverUuid("ab91878b-f092-4233-8167-220c6bf2740c");

Smp::IObject *applySegment(Smp::IObject *current, const std::string &segment) {
  if (!current)
    return nullptr;
  if (segment == "..")
    return current->GetParent();
  if (segment == ".")
    return current;
  if (auto *component = dynamic_cast<Smp::IComponent *>(current))
    return component->GetField(segment.c_str());
  if (auto *composite = dynamic_cast<Smp::IComposite *>(current))
    return composite->GetContainer(segment.c_str());
  if (auto *container = dynamic_cast<Smp::IContainer *>(current))
    return container->GetComponent(segment.c_str());
  return nullptr;
}

Smp::IObject *applySegments(Smp::IObject *current,
                            const std::vector<std::string> &segments,
                            size_t from) {
  for (size_t i = from; i < segments.size() && current; ++i)
    current = applySegment(current, segments[i]);
  return current;
}

} // namespace

Resolver::Resolver(Smp::ISimulator *simulator, Smp::Services::ILogger *logger)
    : ServiceComponent("Resolver", "Resolver service", ResolverUuid),
      simulator(simulator), logger(logger) {}

Resolver::~Resolver() = default;

std::vector<std::string> Resolver::cutPath(const std::string &path,
                                           size_t start) {
  std::vector<std::string> segments;
  size_t segmentStart = start;
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] != '/' || i == segmentStart)
      continue;
    segments.push_back(path.substr(segmentStart, i - segmentStart));
    segmentStart = i + 1;
  }
  std::string rest =
      segmentStart < path.size() ? path.substr(segmentStart) : "";
  size_t dot = rest.find('.');
  if (dot == std::string::npos) {
    segments.push_back(rest);
  } else {
    segments.push_back(rest.substr(0, dot));
    segments.push_back(rest.substr(dot + 1));
  }
  return segments;
}

Smp::IObject *Resolver::ResolveAbsolute(Smp::String8 absolutePath) {
  if (!absolutePath)
    return nullptr;
  if (absolutePath[0] != '/') {
    logger->Log(this, "relative path passed to ResolveAbsolute", 3);
    return nullptr;
  }
  std::vector<std::string> segments = cutPath(absolutePath, 1);
  Smp::IObject *current = simulator->GetContainer(segments[0].c_str());
  return applySegments(current, segments, 1);
}

Smp::IObject *Resolver::ResolveRelative(Smp::String8 relativePath,
                                        const Smp::IComponent *sender) {
  if (!relativePath)
    return nullptr;
  if (relativePath[0] == '/') {
    logger->Log(this, "absolute path passed to ResolveRelative", 3);
    return nullptr;
  }
  std::vector<std::string> segments = cutPath(relativePath, 0);
  auto *start = const_cast<Smp::IComponent *>(sender);
  return applySegments(start, segments, 0);
}

} // namespace smp
} // namespace vorn
