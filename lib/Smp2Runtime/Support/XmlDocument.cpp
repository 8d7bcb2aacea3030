//===- XmlDocument.cpp - Reading the runtime's XML documents --------------===//
//
// A parse error is told by pugixml's description and the line and column
// of the byte where parsing stopped.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Support/XmlDocument.h"

#include <fstream>
#include <iterator>
#include <string>

namespace vorn {
namespace smp2 {
namespace helper {

void loadXmlDocument(pugi::xml_document &document, const char *fileName) {
  std::string name = fileName ? fileName : "";
  std::ifstream in(name, std::ios::binary);
  if (!in)
    throw DocumentError("could not open '" + name + "'");
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size());
  if (result)
    return;
  size_t end = static_cast<size_t>(result.offset);
  if (end > text.size())
    end = text.size();
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw DocumentError(name + ":" + std::to_string(line) + ":" +
                      std::to_string(column) + ": " + result.description());
}

} // namespace helper
} // namespace smp2
} // namespace vorn
