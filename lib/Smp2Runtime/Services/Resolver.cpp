//===- Resolver.cpp - Components of the model tree by path ----------------===//

#include "Smp2Runtime/Services/Resolver.h"

#include "Smp/Services/ILogger.h"

namespace vorn {
namespace smp2 {

// Finds a component by cutting a path into segments and walking the object tree one segment at a
// time. ResolveAbsolute starts at the simulator and ResolveRelative at the sender; both pass the
// pieces from splitPath to step and give null once a step fails. A path of the wrong form is also
// logged as an error, while a name that is not found just gives null.
static bool isSeparator(char c) { return c == '/' || c == '\\' || c == '!'; }

Resolver::Resolver(Smp::IComposite *parent, std::string_view name,
                   std::string_view description)
    : ServiceIdentity(parent, name, description),
      simulator(dynamic_cast<Smp::IDynamicSimulator *>(parent)) {}

std::vector<std::string> Resolver::splitPath(const std::string &path,
                                             size_t start) {
  std::vector<std::string> segments;
  std::string pending;
  for (size_t i = start; i < path.size(); ++i) {
    char c = path[i];
    // From start 1, "/root/a//b" gives "root", "a" and "/b": the second of the two separators
    // finds nothing pending and so joins the next segment.
    if (isSeparator(c) && !pending.empty()) {
      segments.push_back(pending);
      pending.clear();
    } else {
      pending += c;
    }
  }
  // Pushed even when empty, so "a/" gives "a" and "", and an empty path gives one empty segment.
  segments.push_back(pending);
  return segments;
}

// One step from \p current; null when the resolution fails.
static Smp::IObject *step(Smp::IObject *current, const std::string &segment) {
  if (segment == "..") {
    auto *component = dynamic_cast<Smp::IComponent *>(current);
    return component ? component->GetParent() : nullptr;
  }
  if (auto *composite = dynamic_cast<Smp::IComposite *>(current)) {
    Smp::IComponent *found = nullptr;
    if (const Smp::ContainerCollection *containers =
            composite->GetContainers())
      for (Smp::IContainer *container : *containers)
        if (Smp::IComponent *component =
                container->GetComponent(const_cast<char *>(segment.c_str())))
          found = component;
    return found;
  }
  if (auto *container = dynamic_cast<Smp::IContainer *>(current))
    return container->GetComponent(const_cast<char *>(segment.c_str()));
  return nullptr;
}

void Resolver::logError(const char *message) {
  if (simulator && simulator->GetLogger())
    simulator->GetLogger()->Log(this, const_cast<char *>(message),
                                Smp::Services::ILogger::LMK_Error);
}

Smp::IComponent *Resolver::ResolveAbsolute(Smp::String8 absolutePath) {
  std::string path = absolutePath ? absolutePath : "";
  if (path.empty() || !isSeparator(path[0])) {
    logError("relative path passed to ResolveAbsolute");
    return nullptr;
  }
  std::vector<std::string> segments = splitPath(path, 1);
  Smp::IObject *current = simulator;
  // Starts at 1 because segment 0 names the root: "/Sim/A/B" looks up A in the simulator, then B
  // in A.
  for (size_t i = 1; i < segments.size() && current; ++i)
    current = step(current, segments[i]);
  return dynamic_cast<Smp::IComponent *>(current);
}

Smp::IComponent *Resolver::ResolveRelative(Smp::String8 relativePath,
                                           Smp::IComponent *sender) {
  std::string path = relativePath ? relativePath : "";
  if (!path.empty() && isSeparator(path[0])) {
    logError("absolute path passed to ResolveRelative");
    return nullptr;
  }
  if (!sender)
    return nullptr;
  Smp::IObject *current = sender;
  // An empty path still takes one step, with an empty name; it does not stand for the sender.
  for (const std::string &segment : splitPath(path, 0)) {
    current = step(current, segment);
    if (!current)
      return nullptr;
  }
  return dynamic_cast<Smp::IComponent *>(current);
}

} // namespace smp2
} // namespace vorn
