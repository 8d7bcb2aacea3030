//===- AssemblyLoader.cpp - Model tree from an assembly document ----------===//

#include "Smp2Runtime/AssemblyLoader.h"

#include "Smp2Runtime/FieldPath.h"
#include "Smp2Runtime/Simulator.h"
#include "Smp2Runtime/Support/XmlDocument.h"
#include "Smp2Runtime/Utilities/ModelIntegration.h"

#include "Smp/Management/IManagedModel.h"
#include "Smp2Runtime/Uuid.h"
#include "vorn/Support/OutStream.h"

#include <optional>

namespace vorn {
namespace smp2 {

namespace helper {

// Builds a model tree in a simulator from an assembly document. The AssemblyLoader constructor
// drives it: it creates the root, lets createChildrenNodes create the instances below, publishes,
// walks the tree three times for interface links, field values and field links, and last
// configures and connects. The helpers read single nodes into strings. componentsById, filled
// during creation, is how the later walks find their models, so they cannot run earlier. A missing
// root element or an unknown reference throws, while an incomplete instance or field link is left
// out.
bool readModelNode(const pugi::xml_node &node, std::string &name,
                   std::string &implementation, std::string &container) {
  name = node.attribute("Name").value();
  pugi::xml_node implementationNode = node.child("Implementation");
  if (!implementationNode)
    return false;
  implementation = implementationNode.child_value();
  if (name.empty() || implementation.empty()) {
    vorn::outs() << "error: can't create model " << name << " with uuid "
                 << implementation << "\n";
    return false;
  }
  pugi::xml_node containerNode = node.child("Container");
  container =
      containerNode ? containerNode.attribute("xlink:title").value() : "";
  return true;
}

// The text sits two levels down, in a Value inside the Value element. If the inner one is missing,
// the path is still returned, with an empty value.
std::pair<std::string, std::string>
readFieldNameAndValue(const pugi::xml_node &node) {
  pugi::xml_node field = node.child("Field");
  pugi::xml_node value = node.child("Value");
  if (!field || !value) {
    vorn::outs() << "Field or Value node is empty! \n";
    return {"", ""};
  }
  std::string path = field.attribute("xlink:title").value();
  pugi::xml_node inner = value.child("Value");
  if (!inner) {
    vorn::outs() << "ValueNode is empty! \n";
    return {path, ""};
  }
  return {path, inner.child_value()};
}

// pugixml answers a missing child or attribute with an empty handle whose value is an empty
// string, so the chained lookups need no checks and absent elements end up in the same test as
// empty ones. The name itself may stay empty.
bool readFieldLink(const pugi::xml_node &node, std::string &name,
                   std::string &input, std::string &source,
                   std::string &output) {
  name = node.attribute("Name").value();
  input = node.child("Input").attribute("xlink:title").value();
  source = node.child("Source").attribute("xlink:href").value();
  output = node.child("Output").attribute("xlink:title").value();
  if (input.empty() || source.empty() || output.empty()) {
    vorn::outs() << "One of the key nodes is not set \n";
    return false;
  }
  return true;
}

} // namespace helper

namespace {

// Returns a model or throws: ModelCreationError covers text that does not parse as a uuid as well
// as an instance that is null or no IManagedModel, since dynamic_cast yields null for both.
Smp::Management::IManagedModel *createModel(Simulator *simulator,
                                            const std::string &name,
                                            const std::string &implementation) {
  std::optional<Smp::Uuid> uuid = parseUuid(implementation);
  if (!uuid)
    throw AssemblyLoader::ModelCreationError(name, implementation);
  auto *model = dynamic_cast<Smp::Management::IManagedModel *>(
      simulator->CreateInstance(*uuid));
  if (!model)
    throw AssemblyLoader::ModelCreationError(name, implementation);
  return model;
}

// Runs one phase on a model just loaded and on every model inside it, with
// the lines the simulator's own walks print.
void runOnLoaded(Simulator *simulator, Smp::IModel *root, ModelPhase phase) {
  // Null for a model that cannot contain others; the phase then ends with the root itself.
  auto *composite = dynamic_cast<Smp::IComposite *>(root);
  switch (phase) {
  case ModelPhase::Publish:
    vorn::outs() << "Publishing model: " << root->GetName() << "\n";
    root->Publish(simulator->getModelPublisher(root));
    if (composite)
      publish(simulator, composite);
    break;
  case ModelPhase::Configure:
    vorn::outs() << "Configuring model: " << root->GetName() << "\n";
    root->Configure(simulator->GetLogger());
    if (composite)
      configure(simulator, composite);
    break;
  case ModelPhase::Connect:
    vorn::outs() << "Connecting model: " << root->GetName() << "\n";
    root->Connect(simulator);
    if (composite)
      connect(simulator, composite);
    break;
  }
}

} // namespace

// The root's title and implementation are checked before anything is created in the simulator, so
// a document without them throws and adds no model.
AssemblyLoader::AssemblyLoader(Simulator *simulator, const char *fileName)
    : simulator(simulator) {
  helper::loadXmlDocument(document, fileName);
  pugi::xml_node root = document.child("Assembly:Assembly");
  pugi::xml_node modelNode = root.child("Model");
  if (!modelNode)
    throw XmlFormatError("Assembly:Assembly/Model does not exist");
  pugi::xml_node implementationNode = root.child("Implementation");
  if (!implementationNode)
    throw XmlFormatError("Assembly:Assembly/Implementation does not exist");
  std::string name = modelNode.attribute("xlink:title").value();
  std::string implementation = implementationNode.child_value();
  if (name.empty() || implementation.empty())
    throw ModelCreationError(name, implementation);

  // The root does not go into componentsById, so links can name the instances below it but not the
  // root itself.
  Smp::Management::IManagedModel *model =
      createModel(simulator, name, implementation);
  // AddModel goes by the name, so it has to be set first.
  model->SetName(const_cast<char *>(name.c_str()));
  model->SetParent(simulator);
  try {
    simulator->AddModel(model);
  } catch (...) {
    // Not added, so not owned: a root whose name is taken goes again.
    delete model;
    throw;
  }
  vorn::outs() << "Created model: " << model->GetName() << "\n";

  // The first level of instances are children of the assembly element; deeper ones are nested in
  // their parent instance. A root that is no composite gets none of them.
  if (auto *composite = dynamic_cast<Smp::IComposite *>(model))
    for (pugi::xml_node instance : root.children("ModelInstance"))
      createChildrenNodes(instance, composite);

  // Once connected, the simulator refuses to walk its tree again; the models
  // of a later assembly, all still created, then run the phases on their own
  // so that their fields are there for the values and links below.
  const bool building = simulator->GetState() == Smp::SSK_Building;
  vorn::outs() << "Publishing Models\n";
  if (building)
    simulator->Publish();
  else
    runOnLoaded(simulator, model, ModelPhase::Publish);
  // Each pass covers the whole tree before the next one starts. A link may point to an instance
  // further down the document, since creation is finished by now.
  for (pugi::xml_node instance : root.children("ModelInstance"))
    configureInterfaceLinks(instance);
  for (pugi::xml_node instance : root.children("ModelInstance"))
    configureFieldValues(instance);
  for (pugi::xml_node instance : root.children("ModelInstance"))
    configureFieldLinks(instance);

  // Configure comes after the three passes, so models find their references and field values
  // already in place.
  vorn::outs() << "Configuring Models\n";
  if (building) {
    simulator->Configure();
    simulator->Connect();
  } else {
    // Configure finishes for the whole subtree before Connect starts on any of it.
    runOnLoaded(simulator, model, ModelPhase::Configure);
    runOnLoaded(simulator, model, ModelPhase::Connect);
  }
  // Handed over last, so a load that throws earlier passes on no ids.
  simulator->setComponentsByXmlId(componentsById);
}

// Works parent first: an instance is put into its container before its own children are made. One
// that is left out takes its whole subtree with it, as the recursion at the end is not reached.
void AssemblyLoader::createChildrenNodes(const pugi::xml_node &instance,
                                         Smp::IComposite *parent) {
  std::string name, implementation, container;
  if (!helper::readModelNode(instance, name, implementation, container))
    return;
  if (container.empty()) {
    vorn::errs() << "Empty container name for child node is not allowed\n";
    return;
  }
  Smp::Management::IManagedModel *model =
      createModel(simulator, name, implementation);
  // Handed to the simulator straight after creation, ahead of the steps below, since this method
  // has no cleanup of its own as the constructor has for the root.
  simulator->adopt(model);
  model->SetParent(parent);
  model->SetName(const_cast<char *>(name.c_str()));
  Smp::Utilities::ModelIntegration::AddToContainer(
      model, dynamic_cast<Smp::IComponent *>(parent),
      const_cast<char *>(container.c_str()), nullptr, simulator->GetLogger());
  simulator->setPublisher(model);
  std::string id = instance.attribute("Id").value();
  // Instances are looked up by the bare Id, while an xlink:href may write the same Id with a
  // leading '#'. Storing both, m1 and #m1, lets lookUp take either as it stands.
  componentsById[id] = model;
  componentsById["#" + id] = model;
  vorn::outs() << "Created model: " << model->GetName() << "\n";
  if (auto *composite = dynamic_cast<Smp::IComposite *>(model))
    for (pugi::xml_node child : instance.children("ModelInstance"))
      createChildrenNodes(child, composite);
}

// Turns a dangling reference into an XmlFormatError, so callers need not test the result for null;
// the second argument says in the message which kind of reference failed.
Smp::IComponent *AssemblyLoader::lookUp(const std::string &reference,
                                        const char *what) const {
  auto it = componentsById.find(reference);
  if (it == componentsById.end() || !it->second)
    throw XmlFormatError(std::string(what) + " '" + reference +
                         "' names no model instance of this assembly");
  return it->second;
}

// Applies the pass to the direct children; as the passes end by calling recurse, the two together
// go down the tree, parent before child. An instance whose model is no IComposite stops the
// descent, matching createChildrenNodes, which made no children for it.
void AssemblyLoader::recurse(
    const pugi::xml_node &instance,
    void (AssemblyLoader::*pass)(const pugi::xml_node &)) {
  auto it = componentsById.find(instance.attribute("Id").value());
  if (it == componentsById.end() ||
      !dynamic_cast<Smp::IComposite *>(it->second))
    return;
  for (pugi::xml_node child : instance.children("ModelInstance"))
    (this->*pass)(child);
}

// An instance that was left out when the tree was built (no
// implementation, no container) is left out of every pass as well.
static bool created(const std::map<std::string, Smp::IComponent *> &ids,
                    const pugi::xml_node &instance) {
  return ids.count(instance.attribute("Id").value()) != 0;
}

// The instance that holds the Link is the consumer; Provider names the model that is put into its
// reference.
void AssemblyLoader::configureInterfaceLinks(const pugi::xml_node &instance) {
  if (!created(componentsById, instance))
    return;
  Smp::IComponent *consumer =
      lookUp(instance.attribute("Id").value(), "Instance Id");
  for (pugi::xml_node link : instance.children("Link")) {
    // Field links are Link elements too; they wait for configureFieldLinks, after the values are
    // set.
    if (std::string(link.attribute("xsi:type").value()) !=
        "Assembly:InterfaceLink")
      continue;
    std::string reference =
        link.child("Reference").attribute("xlink:title").value();
    Smp::IComponent *provider = lookUp(
        link.child("Provider").attribute("xlink:href").value(), "Provider");
    Smp::Utilities::ModelIntegration::AddToReference(
        provider, consumer, const_cast<char *>(reference.c_str()), nullptr,
        simulator->GetLogger());
  }
  recurse(instance, &AssemblyLoader::configureInterfaceLinks);
}

void AssemblyLoader::configureFieldValues(const pugi::xml_node &instance) {
  if (!created(componentsById, instance))
    return;
  auto *model = dynamic_cast<Smp::IModel *>(
      lookUp(instance.attribute("Id").value(), "Instance Id"));
  // A value that cannot be set is reported and the loop goes on, so one bad path does not stop the
  // rest of the assembly.
  for (pugi::xml_node fieldValue : instance.children("FieldValue")) {
    std::pair<std::string, std::string> entry =
        helper::readFieldNameAndValue(fieldValue);
    PublishedModel *publisher = simulator->getModelPublisher(model);
    helper::FieldPathTree path = helper::parseFieldPath(entry.first);
    if (!path)
      continue;
    // A misspelt field is otherwise left at its default without a word.
    if (!helper::setFieldValue(publisher, model, path.get(), entry.second,
                               entry.first))
      vorn::outs() << "FieldValue " << entry.first << " of "
                   << instance.attribute("Id").value() << " not set\n";
  }
  recurse(instance, &AssemblyLoader::configureFieldValues);
}

// A link is written at its receiving end: this instance's model has the Input field, and Source
// names the model with the Output field.
void AssemblyLoader::configureFieldLinks(const pugi::xml_node &instance) {
  if (!created(componentsById, instance))
    return;
  auto *model = dynamic_cast<Smp::IModel *>(
      lookUp(instance.attribute("Id").value(), "Instance Id"));
  for (pugi::xml_node link : instance.children("Link")) {
    if (std::string(link.attribute("xsi:type").value()) != "Assembly:FieldLink")
      continue;
    std::string name, input, source, output;
    // An incomplete link is reported by readFieldLink and skipped, while a complete one with an
    // unknown Source throws in lookUp and ends the load.
    if (!helper::readFieldLink(link, name, input, source, output))
      continue;
    auto *sourceModel = dynamic_cast<Smp::IModel *>(lookUp(source, "Source"));
    if (!sourceModel)
      throw XmlFormatError("Source '" + source + "' is no model");
    simulator->addFieldLink(name, link.attribute("Id").value(), model, input,
                            sourceModel, output);
  }
  recurse(instance, &AssemblyLoader::configureFieldLinks);
}

} // namespace smp2
} // namespace vorn
