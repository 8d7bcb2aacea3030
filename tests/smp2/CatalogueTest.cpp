//===- CatalogueTest.cpp - The example's catalogue against its users ------===//
//
// board.cat.xml lists the implementations that board.asm.xml names; the
// sample models' library registers a factory for each.
//
//===----------------------------------------------------------------------===//

#include "Smp2SimFixture.h"

#include "Smp2Runtime/Uuid.h"

#include <pugixml.hpp>

#include <set>

namespace {

// Checks that three views of the example agree: the uuids its catalogue lists, the implementations
// its assembly names and the factories registered in the simulator. The first two are gathered as
// sets of text and compared, then each uuid is parsed and looked up. The directory comes from the
// build as a macro.
const std::string ExampleDir = VORN_SMP2_EXAMPLE_DIR;

// A file that does not load only records a failure here and yields an empty set, as a fatal
// assertion needs a function returning void. The caller's size check then ends the test.
std::set<std::string> catalogued() {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_file((ExampleDir + "/board.cat.xml").c_str()));
  std::set<std::string> uuids;
  for (pugi::xml_node type : document.child("Catalogue:Catalogue")
                                 .child("Namespace")
                                 .children("Type"))
    uuids.insert(type.attribute("Uuid").value());
  return uuids;
}

// Takes the node's own implementation first, so a call on the assembly element covers the root
// model, then descends into nested instances. Repeated uuids fall together in the set.
void collectImplementations(const pugi::xml_node &node,
                            std::set<std::string> &uuids) {
  if (pugi::xml_node implementation = node.child("Implementation"))
    uuids.insert(implementation.child_value());
  for (pugi::xml_node instance : node.children("ModelInstance"))
    collectImplementations(instance, uuids);
}

class Smp2CatalogueTest : public smp2test::Smp2SimFixture {};

TEST_F(Smp2CatalogueTest, TheAssemblyAndTheFactoriesFollowTheCatalogue) {
  std::set<std::string> uuids = catalogued();
  ASSERT_EQ(3u, uuids.size());
  pugi::xml_document assembly;
  ASSERT_TRUE(assembly.load_file((ExampleDir + "/board.asm.xml").c_str()));
  std::set<std::string> used;
  collectImplementations(assembly.child("Assembly:Assembly"), used);
  // Equality works in both directions: an unused catalogue entry fails as well as an uncatalogued
  // implementation. The texts are compared as written, so even a difference in letter case counts.
  EXPECT_EQ(uuids, used);
  for (const std::string &text : uuids) {
    std::optional<Smp::Uuid> uuid = vorn::smp2::parseUuid(text);
    ASSERT_TRUE(uuid) << text;
    EXPECT_NE(nullptr, sim()->GetFactory(*uuid)) << text;
  }
}

} // namespace
