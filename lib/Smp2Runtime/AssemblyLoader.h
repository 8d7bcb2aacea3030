//===- AssemblyLoader.h - Model tree from an assembly document --*- C++ -*-===//
//
// Builds a model tree from an assembly document in its constructor: the
// root model and every instance below it, created through the simulator's
// factories, named and placed into their parents' containers, published,
// wired by interface links, given their initial field values and field
// links, then configured and connected. The instances' Ids become the
// simulator's table of components by XML id.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_ASSEMBLYLOADER_H
#define VORN_SMP2RUNTIME_ASSEMBLYLOADER_H

#include "Smp/IComponent.h"
#include "Smp/IComposite.h"

#include <pugixml.hpp>

#include <exception>
#include <map>
#include <string>
#include <utility>

namespace vorn {
namespace smp2 {
class Simulator;

class SMP2_API AssemblyLoader {
public:
  class XmlFormatError : public std::exception {
  public:
    explicit XmlFormatError(std::string text) : text(std::move(text)) {}
    const char *what() const noexcept override { return text.c_str(); }

  private:
    std::string text;
  };
  class ModelCreationError : public std::exception {
  public:
    ModelCreationError(const std::string &name,
                       const std::string &implementation)
        : text("Could not create '" + name + "' with '" + implementation +
               "'") {}
    const char *what() const noexcept override { return text.c_str(); }

  private:
    std::string text;
  };

  AssemblyLoader(Simulator *simulator, const char *fileName);

  void createChildrenNodes(const pugi::xml_node &instance,
                           Smp::IComposite *parent);
  void configureInterfaceLinks(const pugi::xml_node &instance);
  void configureFieldValues(const pugi::xml_node &instance);
  void configureFieldLinks(const pugi::xml_node &instance);

private:
  /// The component created by this load under \p reference (an Id, or "#"
  /// and an Id); XmlFormatError naming \p what and the reference otherwise.
  Smp::IComponent *lookUp(const std::string &reference, const char *what) const;
  void recurse(const pugi::xml_node &instance,
               void (AssemblyLoader::*pass)(const pugi::xml_node &));

  std::map<std::string, Smp::IComponent *> componentsById;
  Simulator *simulator;
  pugi::xml_document document;
};

namespace helper {

/// Name, implementation and container of a ModelInstance; false, with a
/// message for an empty name or implementation, when it cannot be created.
SMP2_API bool readModelNode(const pugi::xml_node &node, std::string &name,
                            std::string &implementation,
                            std::string &container);
/// Field path and value text of a FieldValue.
SMP2_API std::pair<std::string, std::string>
readFieldNameAndValue(const pugi::xml_node &node);
/// False, after a message, when the input, source or output is empty.
SMP2_API bool readFieldLink(const pugi::xml_node &node, std::string &name,
                            std::string &input, std::string &source,
                            std::string &output);

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
