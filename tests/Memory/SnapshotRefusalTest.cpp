//===- SnapshotRefusalTest.cpp - Edited snapshots leave the system whole --===//
//
// A running system of several objects (a memory space mapping a RAM and a
// ROM with known contents, an unmapped RAM, a clock and a device) is saved;
// the file is then edited in the ways a user or an attacker might (side
// files through links, pending events and references that do not fit), and
// each edit must be refused with its message, in full and in place, while
// the running system, RAM contents included, stays exactly as it was (made
// anew, in a full restore, where only a model finds the fault once it
// runs).
//
//===----------------------------------------------------------------------===//

#include "MemoryTestSupport.h"

#include "../Support/TempDir.h"

#include "vorn/Clock.h"
#include "vorn/DeviceIface.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/EventQueue.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace vorn;
using namespace vorn::memtest;
using nlohmann::json;

namespace {

// The fixture saves a known system once, then changes the running one, so a refused restore that
// let any saved value through would show up as a difference from the state after the save. Before
// and BeforeAnew hold that later state, not the saved one.
class SnapshotRefusalTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    // The class is registered only when the registry lacks it, because SetUp runs again for every
    // test in the same process.
    if (!vorn_classForName("Clock"))
      clockmodel::registerClock();
    Ms = space();
    Ram = memory("Ram", "ram0", 0x2000);
    Rom = memory("Rom", "rom0", 0x1000);
    memory("Ram", "spare", 0x1000);
    ASSERT_NE(vorn_createObject("Clock", "clock0", nullptr), nullptr);
    ASSERT_NE(testDevice("dev0"), nullptr);
    ASSERT_EQ(map(Ms, 0x40000000, 0x2000, Ram), 0);
    ASSERT_EQ(map(Ms, 0, 0x1000, Rom, voMT_ResetVector), 0);
    // Multiplying by an odd constant gives each of the 2048 words its own value modulo 2^32, so a
    // shifted, swapped or missing word changes the contents. The word at 0x100, for instance, is
    // 0x9e3779b9 * 0x101.
    for (uint32_t at = 0; at < 0x2000; at += 4) {
      uint32_t word = 0x9e3779b9u * (at + 1);
      ASSERT_EQ(bytesOf(Ram)->writeBytes(Ram, at, 4, &word, 2), 4);
    }
    uint32_t word = 0xfeedf00d;
    ASSERT_EQ(bytesOf(Rom)->writeBytes(Rom, 0x10, 4, &word, 2), 4);
    Path = Dir / "run.json";
    ASSERT_EQ(vorn_serialiseJSON(Path.c_str()), 0);
    // The parsed file serves as a template: tests edit copies of it, so one edit cannot carry over
    // into the next.
    Saved = json::parse(test::readWhole(Path));
    // The running system moves on after the save.
    word = 0x0badcafe;
    // Three kinds of state now differ from the file: RAM contents, a property and the event queue.
    // Without these changes a restore that was wrongly carried out could leave the same
    // fingerprint as one that was refused.
    ASSERT_EQ(bytesOf(Ram)->writeBytes(Ram, 0x100, 4, &word, 2), 4);
    vorn_setValueSigned(vorn_objectForName("clock0"), "freq", 5000, 0);
    auto *clock = reinterpret_cast<vorn_Clock *>(vorn_objectForName("clock0"));
    vorn_eventPostCycles(&clock->Super, clock->SyncEvent, 500, voSE_Cpu);
    // Both are taken after the last change. They differ only in the line that tells whether ms0 is
    // still the object Ms points to, which cannot hold once objects are made anew.
    Before = fingerprint();
    BeforeAnew = fingerprint(false);
  }

  /// Objects and classes, mappings, memory sizes and contents, the clock;
  /// with \p identity also whether the memory space is the same object.
  std::string fingerprint(bool identity = true) {
    // The whole state goes into one string, so a single comparison covers everything and a new
    // kind of state needs only another line here. Memory contents are appended as raw bytes, so
    // the string may contain zero bytes.
    std::string out;
    // Listing every named object with its class also catches objects that a refused restore left
    // behind, such as the "ghost" of the first edit.
    for (const auto &entry : getObjSys().getNameMap())
      out += entry.first + ":" + vorn_nameForClass(entry.second->Class) + "\n";
    vorn_MemSpace *ms =
        reinterpret_cast<vorn_MemSpace *>(vorn_objectForName("ms0"));
    // An absent space ends the text early, which differs from any complete fingerprint, and the
    // loops below need not handle null.
    if (!ms)
      return out + "no ms0";
    // Ms is only compared here, not followed, so this works even when it points to an object that
    // has since been replaced.
    if (identity)
      out += ms == Ms ? "same ms0\n" : "new ms0\n";
    for (const vorn_MemSpaceMapEntry &e : ms->MapEntries)
      out += std::to_string(e.Base) + "+" + std::to_string(e.Length) + "=" +
             e.Object->Name + "\n";
    for (const vorn_MemSpaceMapEntry &e : ms->ResetEntries)
      out += "reset " + std::to_string(e.Base) + "=" + e.Object->Name + "\n";
    for (const char *name : {"ram0", "rom0", "spare"}) {
      vorn_Object *obj = vorn_objectForName(name);
      // The size comes from the running object, not from a constant, so a changed size shows up
      // both as a number and in the amount of contents.
      uint64_t size = vorn_getValueUnsigned(obj, "size", 0);
      std::string contents(size, '\0');
      bytesOf(obj)->readBytes(obj, &contents[0], 0, uint32_t(size), 0);
      out += std::string(name) + " " + std::to_string(size) + "\n" + contents;
    }
    vorn_Object *clock = vorn_objectForName("clock0");
    out += "freq " + std::to_string(vorn_getValueSigned(clock, "freq", 0));
    // Only a time source has a queue to read. Events are listed in the order the heap stores them,
    // not sorted by step.
    if (clock && clock->IsTimeSource)
      for (const vorn_Event *ev :
           reinterpret_cast<vorn_TimeSource *>(clock)->Queue->Heap)
        out += " event@" + std::to_string(ev->Steps);
    return out;
  }

  // A full restore that replaces the objects leaves these three pointers stale. A test that goes
  // on after one must look the objects up by name again.
  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  vorn_Object *Rom = nullptr;
  test::TempDir Dir;
  std::string Path;
  json Saved;
  std::string Before, BeforeAnew;
  /// Files outside the snapshot's directory.
  test::TempDir Elsewhere;
};

// One row of the table. Apply may change the parsed document, the files in the snapshot's
// directory, or both, and runs once for each way of restoring, so it must tolerate its own
// leftovers. Message is looked for anywhere in the error output and need not be the whole of it.
struct Edit {
  const char *Name;
  std::function<void(json &doc, const std::string &dir)> Apply;
  const char *Message;
  /// Where an in-place restore words it otherwise.
  const char *InPlaceMessage = nullptr;
  /// Refused only once the restore has begun to change the system: a full
  /// restore then puts it back as objects made anew.
  bool MadeAnew = false;
};

// Indexing a mutable json value creates missing keys, so a misspelt object or property name adds a
// new entry instead of failing here. The reference points into doc and lives no longer than it
// does.
json &props(json &doc, const char *obj) {
  return doc["objects"][obj]["properties"];
}
json &extra(json &doc, const char *obj) {
  return doc["objects"][obj]["extra"];
}

/// One pending event of the clock, due at step 200, in the saved form.
json &pendingEvent(json &doc) {
  // A 64-bit value is stored as its high half followed by its low half, so {0, 200} is the single
  // number 200. Steps, times and periods therefore hold two numbers per event, while functions and
  // owners hold one string.
  json &queue = extra(doc, "clock0");
  queue["queueSteps"]["data"] = {0, 200};
  queue["queueTimes"]["data"] = {0, 200};
  queue["queuePeriods"]["data"] = {0, 0};
  queue["queueFuncs"]["data"] = {"vorn.clockRTSyncEvent"};
  queue["queueObjs"]["data"] = {"clock0"};
  return queue;
}

TEST_F(SnapshotRefusalTest, EditedSnapshotsAreRefusedAndChangeNothing) {
  const Edit edits[] = {
      {"unknown class",
       [](json &doc, const std::string &) {
         // The copy is a complete entry, so only the class name is wrong. A full restore stops at
         // the class, while one in place looks for a running object called ghost first.
         doc["objects"]["ghost"] = doc["objects"]["spare"];
         doc["objects"]["ghost"]["className"] = "NoSuchClass";
       },
       "there is no class 'NoSuchClass'",
       "there is no object 'ghost' to restore"},
      {"wrong type",
       [](json &doc, const std::string &) {
         props(doc, "ram0")["ws"]["type"] = "uint32_t";
       },
       "ram0.ws: the property is of type 'uint16_t', the snapshot has "
       "'uint32_t'"},
      {"wrong array length",
       [](json &doc, const std::string &) {
         props(doc, "ram0")["ws"]["data"] = {1, 2};
       },
       "ram0.ws: the property has 1 elements, the snapshot has 2"},
      {"bad extra data",
       [](json &doc, const std::string &) {
         extra(doc, "ms0")["flags"]["data"].push_back(0);
       },
       "ms0: restoring memspace failed, inconsistent length of addr, len, obj "
       "and flags arrays"},
      {"damaged model data",
       [](json &doc, const std::string &) {
         extra(doc, "spare")["dataFile"]["type"] = "no-such-type";
       },
       "spare.dataFile: unknown type 'no-such-type'"},
      {"unmappable range",
       [](json &doc, const std::string &) {
         // Both mappings lose their length. The message names the range at base 0, which is where
         // the ROM is mapped.
         extra(doc, "ms0")["lengths"]["data"][1] = 0;
         extra(doc, "ms0")["lengths"]["data"][0] = 0;
       },
       "ms0: restoring memspace failed, the range 0x0 + 0x0 cannot be "
       "mapped"},
      {"missing side file",
       [](json &, const std::string &dir) {
         // Removing the file affects this run only, since the loop writes it back before each
         // edit.
         std::filesystem::remove(dir + "/run.json.ram0.bin");
       },
       "the side file 'run.json.ram0.bin' of 'ram0' is missing"},
      {"short side file",
       [](json &, const std::string &dir) {
         std::filesystem::resize_file(dir + "/run.json.ram0.bin", 100);
       },
       "the side file 'run.json.ram0.bin' of 'ram0' has 100 bytes, not 8192"},
      {"escaping side file",
       [](json &doc, const std::string &) {
         extra(doc, "ram0")["dataFile"]["data"] = {"../run.json.ram0.bin"};
       },
       "the side file '../run.json.ram0.bin' lies outside the snapshot's "
       "directory"},
      {"absolute side file",
       [](json &doc, const std::string &) {
         extra(doc, "ram0")["dataFile"]["data"] = {"/etc/passwd"};
       },
       "the side file '/etc/passwd' is absolute"},
      {"absolute plug-in path",
       [](json &doc, const std::string &) {
         doc["plugins"] = {"/tmp/no/libVORNEvil.so"};
       },
       "the plug-in '/tmp/no/libVORNEvil.so' is named by a path and is not "
       "loaded"},
      {"oversized RAM",
       [](json &doc, const std::string &) {
         // The high half is 2^20 and the low half 0, which makes 2^20 * 2^32 = 2^52 =
         // 4503599627370496 bytes, far above the limit of 2^36.
         props(doc, "ram0")["size"]["data"] = {1 << 20, 0};
       },
       "'ram0' has the size 4503599627370496: at most 68719476736 bytes can "
       "be mapped"},
      {"clock frequency",
       [](json &doc, const std::string &) {
         // Two halves of -1 have all 64 bits set, which reads as -1 for a signed property.
         props(doc, "clock0")["freq"]["data"] = {-1, -1};
       },
       "clock0: clock frequency -1 Hz refused: it must be positive"},
      {"side file linked from outside",
       [this](json &, const std::string &dir) {
         // The outside file has exactly the 8192 bytes the RAM needs, so its length cannot be the
         // reason for the refusal; only the link can.
         std::string outside =
             Elsewhere.write("secret", std::string(8192, 'x'));
         std::filesystem::remove(dir + "/run.json.ram0.bin");
         std::filesystem::create_symlink(outside, dir + "/run.json.ram0.bin");
       },
       "the side file 'run.json.ram0.bin' is a link that leads outside the "
       "snapshot's directory"},
      {"side file in a linked directory",
       [this](json &doc, const std::string &dir) {
         // The copy has the right length and contents, leaving its place as the only thing wrong.
         // Overwriting is needed because the edit runs twice, once for each way of restoring.
         std::filesystem::copy_file(dir + "/run.json.ram0.bin",
                                    Elsewhere / "ram0.bin",
                                    std::filesystem::copy_options::
                                        overwrite_existing);
         // The link from the previous run has to go before it can be created again. Removing a
         // link leaves the directory it leads to in place.
         std::filesystem::remove(dir + "/sub");
         std::filesystem::create_directory_symlink(Elsewhere.path(),
                                                   dir + "/sub");
         extra(doc, "ram0")["dataFile"]["data"] = {"sub/ram0.bin"};
       },
       "the side file 'sub/ram0.bin' is a link that leads outside the "
       "snapshot's directory"},
      {"event queue lengths differ",
       [](json &doc, const std::string &) {
         // Two owners now stand against one function and one time.
         pendingEvent(doc)["queueObjs"]["data"].push_back("clock0");
       },
       "clock0: deserialise queue times != funcs != objs"},
      {"event periods short",
       [](json &doc, const std::string &) {
         // Four halves are two periods, against the single time of the one event.
         pendingEvent(doc)["queuePeriods"]["data"] = {0, 0, 0, 0};
       },
       "clock0: deserialise queue periods != times"},
      {"event not registered",
       [](json &doc, const std::string &) {
         pendingEvent(doc)["queueFuncs"]["data"] = {"no.such.event"};
       },
       "clock0: deserialise func 'no.such.event' not registered for "
       "'clock0'"},
      {"event of an owner that does not exist",
       [](json &doc, const std::string &) {
         pendingEvent(doc)["queueObjs"]["data"] = {"ghost"};
       },
       "clock0.queueObjs: there is no object 'ghost'"},
      {"event in the past",
       [](json &doc, const std::string &) {
         // The clock is set to step 1000 while its event stays due at step 200.
         pendingEvent(doc);
         props(doc, "clock0")["steps"]["data"] = {0, 1000};
       },
       "clock0: the event 'vorn.clockRTSyncEvent' of 'clock0' is due at step "
       "200, before the time source's step 1000"},
      {"events of an object that is not a time source",
       [](json &doc, const std::string &) {
         // The queue is copied by value, so adding keys to dev0 does not disturb the iteration.
         // The clock keeps its own well-formed event, which leaves dev0 as the only object at
         // fault.
         json queue = pendingEvent(doc);
         for (auto it = queue.begin(); it != queue.end(); ++it)
           extra(doc, "dev0")[it.key()] = it.value();
       },
       "dev0: 'dev0' holds pending events but is not a time source"},
      {"time source that does not exist",
       [](json &doc, const std::string &) {
         props(doc, "dev0")["TimeSource"]["data"] = {"ghost"};
       },
       "dev0.TimeSource: there is no object 'ghost'"},
      {"object that does not exist",
       [](json &doc, const std::string &) {
         props(doc, "dev0")["Component"]["data"] = {"ghost"};
       },
       "dev0.Component: there is no object 'ghost'"},
      {"mapped object that does not exist",
       [](json &doc, const std::string &) {
         extra(doc, "ms0")["ifaceRefs"]["data"][0]["obj"] = "ghost";
       },
       "ms0.ifaceRefs: there is no object 'ghost'"},
      {"interface not registered",
       [](json &doc, const std::string &) {
         // The object exists, so the lookup gets as far as the interface name. The braces form a
         // json object because each element is a pair that starts with a string.
         extra(doc, "ms0")["ifaceRefs"]["data"][0] = {
             {"obj", "rom0"}, {"iface", "NoSuchIface"}, {"idx", 0}};
       },
       "ms0.ifaceRefs: 'rom0' has no interface 'NoSuchIface'"},
      {"interface element out of range",
       [](json &doc, const std::string &) {
         extra(doc, "ms0")["ifaceRefs"]["data"][0] = {
             {"obj", "rom0"}, {"iface", "MemAccessIface"}, {"idx", 3}};
       },
       "ms0.ifaceRefs: the interface 'MemAccessIface' of 'rom0' has no "
       "element 3"},
      {"size beyond the 32 bits of its low half",
       [](json &doc, const std::string &) {
         // The low half alone is 2^40. It is refused as it stands and not carried over into the
         // high half.
         props(doc, "ram0")["size"]["data"] = {0, uint64_t(1) << 40};
       },
       "the 64-bit value 0, 1099511627776 has a half beyond 32 bits"},
      // The space refuses the second mapping only after it has dropped its
      // map, and the clock's properties are written by then.
      {"mapping the space refuses",
       [](json &doc, const std::string &) {
         // The space is asked to map itself. The reference names an existing object, so the
         // refusal comes from the mapping step, after the restore has begun to change things.
         extra(doc, "ms0")["ifaceRefs"]["data"][1] = {
             {"obj", "ms0"}, {"iface", "MemAccessIface"}, {"idx", 0}};
       },
       "restoring memspace failed, a mapping was refused", nullptr, true},
  };
  // The bytes are kept in memory because several edits delete, shorten or replace the file on
  // disk.
  std::string side = test::readWhole(Path + ".ram0.bin");
  for (const Edit &e : edits) {
    // The running system is shared by all rounds, so each refusal must leave it fit for the next
    // one.
    for (bool inPlace : {false, true}) {
      // The plug-in list is read by full restores only.
      if (inPlace && std::string(e.Name) == "absolute plug-in path")
        continue;
      SCOPED_TRACE(std::string(e.Name) + (inPlace ? ", in place" : ", full"));
      {
        // Not through a link an earlier edit left there.
        std::filesystem::remove(Path + ".ram0.bin");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the edit or the restore looks at it.
        std::ofstream(Path + ".ram0.bin", std::ios::binary | std::ios::trunc)
            << side;
      }
      json doc = Saved;
      e.Apply(doc, Dir.path());
      std::ofstream(Path, std::ios::trunc) << doc.dump(1);

      // The capture is ended before the first check, so no failing assertion can return from the
      // test with the output still diverted.
      testing::internal::CaptureStderr();
      int result = inPlace ? vorn_inlineDeserialiseJSON(Path.c_str())
                           : vorn_deserialiseJSON(Path.c_str());
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(result, 1);
      const char *message =
          inPlace && e.InPlaceMessage ? e.InPlaceMessage : e.Message;
      EXPECT_NE(err.find(message), std::string::npos) << err;
      if (e.MadeAnew && !inPlace) {
        // These comparisons are assertions, unlike the ones above, because a changed system would
        // make every later row fail for a reason that is not its own.
        ASSERT_EQ(fingerprint(false), BeforeAnew);
        // The in-place run that follows compares ms0 with Ms, so Ms must point to the new object
        // for "same ms0" to hold again.
        Ms = reinterpret_cast<vorn_MemSpace *>(vorn_objectForName("ms0"));
      } else {
        ASSERT_EQ(fingerprint(), Before);
      }
    }
  }
}

TEST_F(SnapshotRefusalTest, TheUneditedFileRestoresFromAnotherDirectory) {
  // Side files are found beside the snapshot, wherever the working
  // directory is.
  char here[4096];
  // Path has to be absolute for this test, since both restores run from the root directory.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir("/"), 0);
  int inPlace = vorn_inlineDeserialiseJSON(Path.c_str());
  int full = vorn_deserialiseJSON(Path.c_str());
  // The working directory is put back before the results are checked, so a failed restore does not
  // leave later tests running in the root directory.
  ASSERT_EQ(::chdir(here), 0);
  EXPECT_EQ(inPlace, 0);
  ASSERT_EQ(full, 0);
  // The full restore may have replaced the object, so it is looked up by name instead of through
  // Ram.
  vorn_Object *ram = vorn_objectForName("ram0");
  uint32_t word = 0;
  ASSERT_EQ(bytesOf(ram)->readBytes(ram, &word, 0x100, 4, 2), 4);
  // This is the value SetUp wrote before the save. The running system held 0x0badcafe there, so
  // reading the old word shows that the contents really came from the side file.
  EXPECT_EQ(word, 0x9e3779b9u * 0x101);
  EXPECT_EQ(Saved["objects"]["ram0"]["extra"]["dataFile"]["data"][0],
            "run.json.ram0.bin");
}

TEST_F(SnapshotRefusalTest, TheOlderSideFileNameStillRestores) {
  // Files written before side files were named relative to the snapshot
  // hold the snapshot path given and the suffix.
  json doc = Saved;
  // This names the very side file SetUp saved, only spelt with the snapshot's full path, so the
  // contents are valid and just the form of the name is on trial.
  std::string older = Path + ".ram0.bin";
  extra(doc, "ram0")["dataFile"]["data"] = {older};
  std::ofstream(Path, std::ios::trunc) << doc.dump(1);
  EXPECT_EQ(vorn_deserialiseJSON(Path.c_str()), 0);
}

TEST_F(SnapshotRefusalTest, DeletingAMappedDeviceUnmapsIt) {
  vorn_Object *spare = vorn_objectForName("spare");
  ASSERT_EQ(map(Ms, 0x50000000, 0x1000, spare), 0);
  vorn_disposeObject(Ram);
  vorn_disposeObject(Rom);
  // Of the three mappings only the one for spare remains. The count is asserted because the next
  // line reads element 0.
  ASSERT_EQ(Ms->MapEntries.size(), 1u);
  EXPECT_EQ(Ms->MapEntries[0].Object, spare);
  EXPECT_TRUE(Ms->ResetEntries.empty());
  EXPECT_EQ(Ms->mapFor(0x40000000), nullptr);
  EXPECT_EQ(Ms->mapFor(0x10), nullptr);
  // A cold reset maps nothing that is gone.
  auto *reset = static_cast<const vorn_ResetIface *>(
      vorn_getInterface(&Ms->Super, "ResetIface", 0));
  ASSERT_NE(reset, nullptr);
  // The mapping of spare was not made for the reset vector, so it goes too and the map ends up
  // empty.
  reset->reset(Ms, 0);
  EXPECT_TRUE(Ms->MapEntries.empty());
  // The space still saves, and disposing it after its devices is clean.
  EXPECT_EQ(vorn_serialiseJSON((Dir / "after.json").c_str()), 0);
  vorn_disposeObject(spare);
  // Ms dangles from here on, which is why the last check goes by name.
  vorn_disposeObject(&Ms->Super);
  EXPECT_EQ(vorn_objectForName("ms0"), nullptr);
}

} // namespace
