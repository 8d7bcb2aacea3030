//===- XmlDocument.h - Reading the runtime's XML documents ------*- C++ -*-===//
//
// Assemblies and schedules are read the same way; a file that cannot be
// read, or is not well-formed XML, fails the load with a message that
// names the file and what is wrong with it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SUPPORT_XMLDOCUMENT_H
#define VORN_SMP2RUNTIME_SUPPORT_XMLDOCUMENT_H

#include <pugixml.hpp>

#include <stdexcept>

namespace vorn {
namespace smp2 {
namespace helper {

/// A document that could not be read or parsed.
class DocumentError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Loads \p fileName into \p document; throws DocumentError otherwise.
void loadXmlDocument(pugi::xml_document &document, const char *fileName);

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
