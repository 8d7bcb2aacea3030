//===- SmpTestSupport.h - Entry points and a small model tree ---*- C++ -*-===//
//
// Entry points that count their runs (and may do more), and a tree of one
// container holding components with named fields, for the simulator,
// scheduler and resolver tests.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SMP_SMPTESTSUPPORT_H
#define VORN_TESTS_SMP_SMPTESTSUPPORT_H

#include "Collection.h"

#include "Smp/IComposite.h"
#include "Smp/IContainer.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IModel.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace smptest {

/// Counts its runs and calls \p action on each.
class CountingEntryPoint : public Smp::IEntryPoint {
public:
  // The name is copied, so the caller's text need not outlive the object. Without an action the
  // entry point only counts.
  explicit CountingEntryPoint(const char *name = "ep",
                              std::function<void()> action = {})
      : name(name), action(std::move(action)) {}
  // The pointer refers to the member string and is valid only while the object lives and its name
  // is unchanged.
  Smp::String8 GetName() const override { return name.c_str(); }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return nullptr; }
  void Execute() const override {
    // Counted before the action runs, so an action that reads the counter sees the current run
    // included, and a run whose action throws still counts.
    ++runs;
    // Calling an empty std::function would throw, so the default action has to be skipped.
    if (action)
      action();
  }

  std::string name;
  std::function<void()> action;
  // Mutable because the interface declares Execute const.
  mutable int runs = 0;
};

// A named field that holds no value. It always reports itself as visible to all and as state, but
// neither input nor output.
class Field : public Smp::IField {
public:
  Field(std::string name, Smp::IObject *parent)
      : name(std::move(name)), parent(parent) {}
  Smp::String8 GetName() const override { return name.c_str(); }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return parent; }
  Smp::ViewKind GetView() const override { return Smp::ViewKind::VK_All; }
  Smp::Bool IsState() const override { return true; }
  Smp::Bool IsInput() const override { return false; }
  Smp::Bool IsOutput() const override { return false; }

  std::string name;
  // Link upwards only; the parent is not owned.
  Smp::IObject *parent;
};

class Container;

/// A model with fields; when \p composite it also holds containers, which
/// a path can never reach since a component's next segment names a field.
class Model : public Smp::IModel, public Smp::IComposite {
public:
  // Stores the parent link but does not add the model to that parent. The caller has to do that
  // with AddComponent.
  Model(std::string name, Smp::IObject *parent)
      : name(std::move(name)), parent(parent) {}
  Smp::String8 GetName() const override { return name.c_str(); }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return parent; }
  // Fixed, since Publish, Configure, Connect and Disconnect do nothing and so never move the model
  // to another state.
  Smp::ComponentStateKind GetState() const override {
    return Smp::ComponentStateKind::CSK_Created;
  }
  void Publish(Smp::IPublication *) override {}
  void Configure(Smp::Services::ILogger *,
                 Smp::Services::ILinkRegistry *) override {}
  void Connect(Smp::ISimulator *) override {}
  void Disconnect() override {}
  Smp::IField *GetField(Smp::String8 fieldName) const override {
    // Compares text, not pointers, in the order the fields were added, so the first of two equal
    // names is found. The model keeps ownership of the result.
    for (const auto &f : fields)
      if (f->name == fieldName)
        return f.get();
    return nullptr;
  }
  // There is no collection to list; fields are reached by name through GetField or directly
  // through the member.
  const Smp::FieldCollection *GetFields() const override { return nullptr; }
  const Smp::Uuid &GetUuid() const override { return uuid; }
  const Smp::ContainerCollection *GetContainers() const override {
    return &containers;
  }
  Smp::IContainer *GetContainer(Smp::String8 containerName) const override {
    return containers.at(containerName);
  }

  Field *addField(const std::string &fieldName) {
    // The vector holds pointers, so the returned Field keeps its address when later additions make
    // the vector grow. Duplicate names are not refused.
    fields.push_back(std::make_unique<Field>(fieldName, this));
    return fields.back().get();
  }

  std::string name;
  Smp::IObject *parent;
  Smp::Uuid uuid;
  std::vector<std::unique_ptr<Field>> fields;
  // Filled directly by the tests, as the model has no method for adding a container.
  smp::Collection<Smp::IContainer> containers;
};

class Container : public Smp::IContainer {
public:
  Container(std::string name, Smp::IObject *parent)
      : name(std::move(name)), parent(parent) {}
  Smp::String8 GetName() const override { return name.c_str(); }
  Smp::String8 GetDescription() const override { return ""; }
  Smp::IObject *GetParent() const override { return parent; }
  const Smp::ComponentCollection *GetComponents() const override {
    return &components;
  }
  Smp::IComponent *GetComponent(Smp::String8 componentName) const override {
    return components.at(componentName);
  }
  // Appends the pointer and leaves the component's own parent link untouched, so the caller must
  // construct the component with a matching parent.
  void AddComponent(Smp::IComponent *component) override {
    components.push_back(component);
  }
  // Does nothing, so a component stays in the container and in its count once added.
  void DeleteComponent(Smp::IComponent *) override {}
  Smp::Int64 GetCount() const override { return Smp::Int64(components.size()); }
  // The bounds are only reported; AddComponent does not check them.
  Smp::Int64 GetUpper() const override { return -1; }
  Smp::Int64 GetLower() const override { return 0; }

  std::string name;
  Smp::IObject *parent;
  smp::Collection<Smp::IComponent> components;
};

} // namespace smptest
} // namespace vorn

#endif
