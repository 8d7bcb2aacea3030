//===- B1553BrmSnapshotTest.cpp - The B1553BRM's bus in a snapshot -------===//
//
// The core's reference to its bus is set only as the bus connects it, so
// a snapshot must keep it: a core restored as a terminal still moves on
// the bus with its address, as it did before the save.
//
//===----------------------------------------------------------------------===//

#include "B1553BrmTestSupport.h"

#include "../../../Support/TempDir.h"

#include "vorn/Snapshot.h"

#include <nlohmann/json.hpp>

namespace vorn {
namespace brmtest {
namespace {

using BrmSnapshot = BrmTest;

/// The name of the object the bus holds as terminal \p Rt, or "".
std::string terminal(vorn_Object *Bus, int Rt) {
  vorn_Propval v = vorn_getValue(Bus, "devices", Rt);
  return v.IfaceRef.Obj ? vorn_nameForObject(v.IfaceRef.Obj) : "";
}

TEST_F(BrmSnapshot, ARestoredTerminalMovesOnTheBusWithItsAddress) {
  test::TempDir dir;
  const std::string saved = dir / "brm.json";
  asTerminal(Brm, 5);
  ASSERT_EQ(0, vorn_serialiseJSON(saved.c_str()));
  for (bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "full");
    // In place, the live core has left the bus since the save.
    busIface(Bus)->disconnect(Bus, 5);
    ASSERT_EQ(0, inPlace ? vorn_inlineDeserialiseJSON(saved.c_str())
                         : vorn_deserialiseJSON(saved.c_str()));
    Bus = vorn_objectForName("milbus");
    Brm = vorn_objectForName("brm0");
    ASSERT_EQ("brm0", terminal(Bus, 5));
    write(Brm, 0x04, (9u << 11) | 0x0100);
    EXPECT_EQ("", terminal(Bus, 5));
    EXPECT_EQ("brm0", terminal(Bus, 9));
    // Back where the save has it, for the next restore.
    write(Brm, 0x04, (5u << 11) | 0x0100);
  }
}

// An attachment that is not a reference and an address is refused before
// anything changes.
TEST_F(BrmSnapshot, ADamagedAttachmentIsRefused) {
  test::TempDir dir;
  asTerminal(Brm, 5);
  const std::string saved = dir / "brm.json";
  ASSERT_EQ(0, vorn_serialiseJSON(saved.c_str()));
  nlohmann::json doc = nlohmann::json::parse(test::readWhole(saved));
  doc["objects"]["brm0"]["extra"]["attachedAs"]["data"] = {40};
  const std::string damaged = dir.write("damaged.json", doc.dump(2));
  busIface(Bus)->disconnect(Bus, 5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, vorn_inlineDeserialiseJSON(damaged.c_str()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("not a reference and a terminal"))
      << err;
  EXPECT_EQ("", terminal(Bus, 5));
}

} // namespace
} // namespace brmtest
} // namespace vorn
