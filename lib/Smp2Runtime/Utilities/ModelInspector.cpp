//===- ModelInspector.cpp - Report of a model's optional interfaces -------===//

#include "Smp2Runtime/Utilities/ModelInspector.h"

#include "Smp/IAggregate.h"
#include "Smp/IComposite.h"
#include "Smp/IDynamicInvocation.h"
#include "Smp/IPersist.h"

#include <iostream>
#include <string>

namespace Smp {
namespace Utilities {

namespace {

// Writes a plain text report on a model to standard output. InspectModel prints a heading and then
// runs the four Test methods, which can also be called alone and so check for null again. Each
// finds an optional interface by dynamic_cast; aggregation and composition then go down through
// references or containers to their components, all printed by ShowObject at growing indents. No
// state is kept between calls, and every line is flushed, so what was printed survives a crash in
// a model's own code.
void line(const std::string &text) { std::cout << text << std::endl; }

// A null model is refused with a line of its own.
bool refuseNullModel(const IModel *model) {
  if (!model)
    line("No model to inspect");
  // True means refused: the caller returns at once.
  return !model;
}

void showComponents(const ComponentCollection *components, Int32 indent) {
  // A missing collection counts as an empty one, and null entries are skipped because ShowObject
  // dereferences its object.
  if (!components)
    return;
  for (IComponent *component : *components)
    if (component)
      ModelInspector::ShowObject(component, const_cast<char *>("Component"),
                                 indent);
}

} // namespace

void ModelInspector::ShowObject(IObject *object, String8 label, Int32 indent) {
  // A negative indent counts as 0. Without the clamp, -1 cast to size_t would ask for an enormous
  // string and throw. The object itself must not be null.
  line(std::string(size_t(indent > 0 ? indent : 0), ' ') + label + " " +
       object->GetName() + " [" + object->GetDescription() + "]");
}

void ModelInspector::InspectModel(IModel *model, String8 typeName) {
  if (refuseNullModel(model))
    return;
  line("");
  // A null type name prints as nothing, since adding a null pointer to a std::string is undefined.
  line(std::string("Inspect Model of type ") + (typeName ? typeName : ""));
  // String8 is not a pointer to const, hence the cast on the literal; ShowObject only reads the
  // label.
  ShowObject(model, const_cast<char *>("Model"), 0);
  TestDIncovation(model);
  TestPersistence(model);
  TestAggregation(model);
  TestComposition(model);
  line("");
}

void ModelInspector::TestDIncovation(IModel *model) {
  if (refuseNullModel(model))
    return;
  line("");
  // The cast goes sideways from IModel to an unrelated interface, so it depends on the object's
  // actual class.
  line(std::string("Test Dynamic Invocation: ") +
       (dynamic_cast<IDynamicInvocation *>(model)
            ? "Model implements IDynamicInvocation"
            : "Model does not implement IDynamicInvocation"));
}

void ModelInspector::TestPersistence(IModel *model) {
  if (refuseNullModel(model))
    return;
  line("");
  line(std::string("Test Persistence: ") +
       (dynamic_cast<IPersist *>(model) ? "Model implements IPersist"
                                        : "Model does not implement IPersist"));
}

void ModelInspector::TestAggregation(IModel *model) {
  if (refuseNullModel(model))
    return;
  line("");
  auto *aggregate = dynamic_cast<IAggregate *>(model);
  if (!aggregate) {
    line("Test Aggregation: Model does not implement IAggregate");
    return;
  }
  line("Test Aggregation: Model implements IAggregate");
  // Without a collection the report ends after the line above.
  if (const ReferenceCollection *references = aggregate->GetReferences())
    for (IReference *reference : *references)
      if (reference) {
        ShowObject(reference, const_cast<char *>("Reference"), 4);
        showComponents(reference->GetComponents(), 8);
      }
}

void ModelInspector::TestComposition(IModel *model) {
  if (refuseNullModel(model))
    return;
  line("");
  auto *composite = dynamic_cast<IComposite *>(model);
  if (!composite) {
    line("Test Composition: Model does not implement IComposite");
    return;
  }
  line("Test Composition: Model implements IComposite");
  if (const ContainerCollection *containers = composite->GetContainers())
    for (IContainer *container : *containers)
      if (container) {
        ShowObject(container, const_cast<char *>("Container"), 4);
        // Components stand four columns deeper than their container, the same step ShowContainer
        // takes from its indent.
        showComponents(container->GetComponents(), 8);
      }
}

void ModelInspector::ShowReference(IReference *reference, Int32 indent) {
  // Returns silently, unlike the Test methods, which print a line for a null model.
  if (!reference)
    return;
  ShowObject(reference, const_cast<char *>("Reference"), indent);
  showComponents(reference->GetComponents(), indent + 4);
}

void ModelInspector::ShowContainer(IContainer *container, Int32 indent) {
  if (!container)
    return;
  ShowObject(container, const_cast<char *>("Container"), indent);
  showComponents(container->GetComponents(), indent + 4);
}

} // namespace Utilities
} // namespace Smp
