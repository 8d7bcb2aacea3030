//===- MemorySnapshotTest.cpp - Memory maps and contents in snapshots -----===//

#include "MemoryTestSupport.h"

#include "../Support/TempDir.h"
#include "../../lib/Memory/MemoryStorage.h"

#include "vorn/Memory/PageTable.h"
#include "vorn/Snapshot.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>

using namespace vorn;
using namespace vorn::memtest;

namespace {

// Saves memory spaces and memories to a JSON snapshot, then restores it, often after something was
// changed or damaged, and checks what came back. The contents of each non-empty memory go to a
// side file next to the JSON, named after the snapshot and the object, so the tests look at both.
// vorn_deserialiseJSON() is the full restore, after which objects are looked up again by name;
// vorn_inlineDeserialiseJSON() restores into the existing ones. Both return 0, or 1 for a refusal
// that must leave the running objects as they were. Loops reuse object names, so each round that
// creates objects also removes them. The last tests call the side file helpers directly.
class SnapshotTest : public MemoryTest {
protected:
  // Holds the name of the mapped object, not its pointer, because a full restore puts other
  // objects under the same names and pointers from before it would never match.
  struct Range {
    uint64_t Base, Length;
    std::string Object;
    uint32_t Flags;
    bool operator==(const Range &o) const {
      return Base == o.Base && Length == o.Length && Object == o.Object &&
             Flags == o.Flags;
    }
  };

  // An entry without an object gets an empty name, so it can still be compared.
  std::vector<Range> ranges(const std::vector<vorn_MemSpaceMapEntry> &list) {
    std::vector<Range> out;
    for (const vorn_MemSpaceMapEntry &e : list)
      out.push_back({e.Base, e.Length, e.Object ? e.Object->Name : "",
                     e.Flags});
    return out;
  }

  // The cast does not check the class, so ask only for names of memory spaces. An unknown name
  // gives null, which callers must test for.
  vorn_MemSpace *find(const char *name) {
    return reinterpret_cast<vorn_MemSpace *>(vorn_objectForName(name));
  }

  test::TempDir Dir;
};

TEST_F(SnapshotTest, MapsAndContentsComeBackInFreshObjects) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x10000);
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  vorn_Object *big = memory("Ram", "ram1", 0x2000);
  // The flag puts this mapping in ResetEntries as well as in MapEntries, so both lists have
  // something to restore.
  ASSERT_EQ(map(ms, 0x0, 0x1000, rom, voMT_ResetVector), 0);
  ASSERT_EQ(map(ms, 0x40000000, 0x10000, ram), 0);
  // The base is 0x800 into a 4 KiB page, so the restored map must keep a range that neither starts
  // nor ends on a page boundary.
  ASSERT_EQ(map(ms, 0x60000800, 0x1000, big, voMT_Cacheable), 0);
  uint32_t word = 0x11223344;
  // The last word of the 0x10000-byte RAM, at offset 0xfffc: a side file cut short would lose it.
  ASSERT_EQ(bytesOf(&ms->Super)->writeBytes(ms, 0x4000fffc, 4, &word, 2), 4);
  ASSERT_EQ(bytesOf(&ms->Super)->writeBytes(ms, 0x10, 4, &word, 2), 4);

  std::string path = Dir / "run.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  std::string side = path + ".ram0.bin";
  ASSERT_TRUE(std::filesystem::exists(side));
  // The whole memory is saved, not just the word that was written.
  EXPECT_EQ(std::filesystem::file_size(side), 65536u);
  std::string contents = test::readWhole(side);
  uint32_t saved;
  std::memcpy(&saved, contents.data() + 0xfffc, 4);
  EXPECT_EQ(saved, 0x11223344u); // host-order words
  EXPECT_EQ(std::filesystem::file_size(path + ".rom0.bin"), 4096u);

  // Copied before the restore, since ms must not be used once the objects have been replaced.
  std::vector<Range> mapBefore = ranges(ms->MapEntries);
  std::vector<Range> resetBefore = ranges(ms->ResetEntries);
  ASSERT_EQ(vorn_deserialiseJSON(path.c_str()), 0);
  vorn_MemSpace *fresh = find("ms0");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(ranges(fresh->MapEntries), mapBefore);
  EXPECT_EQ(ranges(fresh->ResetEntries), resetBefore);
  // Fixed sizes make sure that the comparisons above did not merely match two empty lists.
  ASSERT_EQ(mapBefore.size(), 3u);
  ASSERT_EQ(resetBefore.size(), 1u);

  uint32_t back = 0;
  ASSERT_EQ(bytesOf(&fresh->Super)->readBytes(fresh, &back, 0x4000fffc, 4, 2),
            4);
  EXPECT_EQ(back, 0x11223344u);
  ASSERT_EQ(bytesOf(&fresh->Super)->readBytes(fresh, &back, 0x10, 4, 2), 4);
  EXPECT_EQ(back, 0x11223344u);
  // The map must point at the new ram1, found by name, and not at the one from before the restore.
  EXPECT_EQ(fresh->mapFor(0x60000800)->Object, vorn_objectForName("ram1"));
}

TEST_F(SnapshotTest, AMissingSideFileIsRefusedAndChangesNothing) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
  uint32_t word = 0xdeadbeef;
  ASSERT_EQ(bytesOf(ram)->writeBytes(ram, 0, 4, &word, 2), 4);
  std::string path = Dir / "s.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  ASSERT_TRUE(std::filesystem::remove(path + ".ram0.bin"));

  // The in-place form and the full form must both notice the missing file before they touch
  // anything; the second round also relies on the first having left the RAM intact.
  for (bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "full");
    testing::internal::CaptureStderr();
    EXPECT_EQ(inPlace ? vorn_inlineDeserialiseJSON(path.c_str())
                      : vorn_deserialiseJSON(path.c_str()),
              1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the side file 's.json.ram0.bin' of 'ram0' is missing"),
              std::string::npos)
        << err;
    // The same pointer, so the object was not even replaced by an equal one.
    EXPECT_EQ(vorn_objectForName("ram0"), ram);
    uint32_t back = 1;
    ASSERT_EQ(bytesOf(ram)->readBytes(ram, &back, 0, 4, 2), 4);
    EXPECT_EQ(back, 0xdeadbeefu);
  }
}

TEST_F(SnapshotTest, ARestoredSizeGetsStorageOfExactlyThatSize) {
  // The saved size is written into the object before its contents come:
  // the contents must go into storage of that size, whatever was mapped.
  const uint64_t saved = 0x10000;
  // Against the saved 0x10000 these are no storage at all, too little, and too much.
  for (uint64_t live : {uint64_t(0), uint64_t(0x1000), uint64_t(0x40000)}) {
    SCOPED_TRACE(live);
    vorn_Object *ram = memory("Ram", "ram0", saved);
    uint32_t word = 0xc0ffee11;
    ASSERT_EQ(bytesOf(ram)->writeBytes(ram, saved - 4, 4, &word, 2), 4);
    std::string path = Dir / "size.json";
    ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
    // The size is changed after the save, so the object goes into the restore with storage that
    // does not fit the snapshot.
    vorn_writeValueU64(ram, "size", live, 0);
    ASSERT_EQ(vorn_getValueUnsigned(ram, "size", 0), live);

    ASSERT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 0);
    EXPECT_EQ(vorn_getValueUnsigned(ram, "size", 0), saved);
    uint32_t back = 0;
    // The last saved word must be readable, which fails if the storage stayed too small.
    ASSERT_EQ(bytesOf(ram)->readBytes(ram, &back, saved - 4, 4, 2), 4);
    EXPECT_EQ(back, word);
    testing::internal::CaptureStderr();
    // The first word past the saved size must be refused; with a live size of 0x40000 this catches
    // storage or a limit that stayed too large.
    EXPECT_EQ(bytesOf(ram)->readBytes(ram, &back, saved, 4, 2), -1);
    testing::internal::GetCapturedStderr();
    // The next round creates another "ram0", so this one has to go first.
    vorn_objsysClearObjects();
  }
}

// The function returns nothing, so the refusal and its reason reach the save through
// vorn_snapshotRefuse().
void refusingSerialise(void *, const char *, void *) {
  vorn_snapshotRefuse("this model cannot be saved now");
}
vorn_ObjectIface RefusingObjectIface = {refusingSerialise, nullptr, nullptr,
                                        nullptr, nullptr};

TEST_F(SnapshotTest, AFailedSaveLeavesTheSideFilesItWouldHaveReplaced) {
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  uint32_t word = 0x600dcafe;
  ASSERT_EQ(bytesOf(ram)->writeBytes(ram, 0, 4, &word, 2), 4);
  std::string path = Dir / "s.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  std::string json = test::readWhole(path);
  std::string side = test::readWhole(path + ".ram0.bin");

  // Saved after the RAM, in name order, a model that refuses.
  vorn_Class *cls = vorn_registerClass(
      "Refuser",
      [](const char *, int32_t, const vorn_CreateArg *) {
        // Zeroed memory from calloc, which the delete callback must release with free, not delete.
        return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
      },
      [](void *obj) { std::free(obj); });
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &RefusingObjectIface,
                    0, "");
  ASSERT_NE(vorn_createObject("Refuser", "zzz", nullptr), nullptr);
  // The RAM changes after the good save. If the failed save replaced the side file, its bytes
  // would differ from the copy in side.
  word = 0x0badf00d;
  ASSERT_EQ(bytesOf(ram)->writeBytes(ram, 0, 4, &word, 2), 4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorn_serialiseJSON(path.c_str()), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("snapshot serialize: zzz: this model cannot be saved now"),
            std::string::npos)
      << err;
  EXPECT_EQ(test::readWhole(path), json);
  EXPECT_EQ(test::readWhole(path + ".ram0.bin"), side);
  // Nothing else is left beside the snapshot.
  size_t files = 0;
  // Adds one for each name that begins with "s.json". The total must equal the number of all
  // entries, so a leftover file with any other beginning fails the test.
  for (const auto &entry : std::filesystem::directory_iterator(Dir.path()))
    files += entry.path().filename().string().compare(0, 6, "s.json") == 0;
  EXPECT_EQ(files, size_t(std::distance(
                       std::filesystem::directory_iterator(Dir.path()),
                       std::filesystem::directory_iterator())));
}

TEST_F(SnapshotTest, AnEmptyMemoryWritesNoSideFile) {
  vorn_MemSpace *ms = space();
  (void)ms;
  // Created without a size, so there are no contents to save, and the restore below must not ask
  // for a side file.
  vorn_createObject("Ram", "ram0", nullptr);
  std::string path = Dir / "e.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(path + ".ram0.bin"));
  ASSERT_EQ(vorn_deserialiseJSON(path.c_str()), 0);
  EXPECT_NE(vorn_objectForName("ram0"), nullptr);
  EXPECT_TRUE(find("ms0")->MapEntries.empty());
}

// A snapshot whose memory has no side file would not restore: a side file
// that cannot be written (here: larger than the process may write) fails
// the save, saying why, and the snapshot it would have replaced stays.
TEST_F(SnapshotTest, ASideFileThatCannotBeWrittenFailsTheSave) {
  for (const char *cls : {"Ram", "Rom"}) {
    SCOPED_TRACE(cls);
    vorn_Object *mem = memory(cls, "mem0", 0x100000);
    std::string path = Dir / "s.json";
    ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
    std::string json = test::readWhole(path);
    std::string side = test::readWhole(path + ".mem0.bin");
    uint32_t word = 0x0badf00d;
    ASSERT_EQ(bytesOf(mem)->writeBytes(mem, 0, 4, &word, 2), 4);

    // The limit of 0x40000 bytes is a quarter of the 0x100000-byte memory, so the write starts
    // well and fails part of the way through.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, because an ordinary process could not
    // raise it again afterwards.
    small.rlim_cur = 0x40000;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG instead, whose text is the "File too large" expected
    // below.
    auto *oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    // The result is only stored here and is checked after the limit and the handler are back. Both
    // hold for the whole process, so a failed assertion that returned early would pass them on to
    // later tests.
    int saved = vorn_serialiseJSON(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(saved, 1);
    // The second letter tells the classes apart, 'a' in "Ram" and 'o' in "Rom", and the message
    // names the kind of memory.
    EXPECT_NE(err.find(std::string("snapshot serialize: mem0: could not write ") +
                       (cls[1] == 'a' ? "ram" : "rom") +
                       " dump 's.json.mem0.bin': File too large"),
              std::string::npos)
        << err;
    EXPECT_EQ(test::readWhole(path), json);
    EXPECT_EQ(test::readWhole(path + ".mem0.bin"), side);
    vorn_disposeObject(mem);
  }
}

TEST_F(SnapshotTest, AnInconsistentMapIsRefusedAndTheMapStays) {
  using nlohmann::json;
  // Damage edits the saved data of "ms0" in the parsed JSON. The map has one entry, so one extra
  // flag makes the lengths disagree, while the replaced arrays keep exactly one element so that
  // only their type is wrong.
  struct Case {
    const char *Error;
    std::function<void(json &)> Damage;
  } cases[] = {
      {"restoring memspace failed, inconsistent length of addr, len, obj and "
       "flags arrays",
       [](json &extra) { extra["flags"]["data"].push_back(0); }},
      {"invalid type for base address (should be uint64_t)",
       [](json &extra) {
         extra["baseAddresses"] = {{"type", "uint32_t"}, {"data", {1}}};
       }},
      {"invalid type for length (should be uint64_t)",
       [](json &extra) {
         extra["lengths"] = {{"type", "uint32_t"}, {"data", {4096}}};
       }},
      {"invalid type for object (should be object)",
       [](json &extra) {
         extra["ifaceRefs"] = {{"type", "uint32_t"}, {"data", {1}}};
       }},
      {"invalid type for flags (should be uint32_t)",
       [](json &extra) {
         extra["flags"] = {{"type", "uint8_t"}, {"data", {0}}};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    vorn_MemSpace *ms = space();
    vorn_Object *ram = memory("Ram", "ram0", 0x1000);
    ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
    std::string path = Dir / "bad.json";
    ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
    json doc = json::parse(test::readWhole(path));
    c.Damage(doc["objects"]["ms0"]["extra"]);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the restore opens it.
    std::ofstream(path, std::ios::trunc) << doc.dump(2);

    // Refused before anything changes: the running map stays.
    for (bool inPlace : {true, false}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(inPlace ? vorn_inlineDeserialiseJSON(path.c_str())
                        : vorn_deserialiseJSON(path.c_str()),
                1);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(std::string("ms0: ") + c.Error), std::string::npos)
          << err;
      // The same space with the same single entry: the old map was neither emptied nor rebuilt.
      EXPECT_EQ(find("ms0"), ms);
      ASSERT_EQ(ms->MapEntries.size(), 1u);
      EXPECT_EQ(ms->MapEntries[0].Object, ram);
    }
    vorn_objsysClearObjects();
  }
}

TEST(SideFileTest, NamesNeverLeaveTheSnapshotsDirectory) {
  // The result is the path as given, a dot, the object name and ".bin". In the name, dots and
  // slashes become underscores while hyphens and underscores stay: "../../" gives six underscores,
  // so "../../etc/x" ends up as "______etc_x". An empty name becomes a single underscore.
  struct Case {
    const char *Path, *Object, *File;
  } cases[] = {
      {"run.json", "ram0", "run.json.ram0.bin"},
      {"/tmp/a/s.json", "sys-ram_1", "/tmp/a/s.json.sys-ram_1.bin"},
      {"s.json", "../../etc/x", "s.json.______etc_x.bin"},
      {"s.json", "a/b", "s.json.a_b.bin"},
      {"s.json", "", "s.json._.bin"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Object);
    EXPECT_EQ(memory::sideFileName(c.Path, c.Object), c.File);
  }
}

TEST(SideFileTest, WritingAndReadingRoundTrip) {
  test::TempDir dir;
  // The values i * 13 modulo 256 repeat only every 256 bytes, so data that is shifted by less than
  // that does not compare equal.
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t(i * 13);
  std::string file = dir / "x.bin";
  ASSERT_TRUE(memory::writeSideFile(file, data.data(), data.size()));
  // Sixteen extra bytes of 0xee show whether a read goes past the size it was given.
  std::vector<uint8_t> back(data.size() + 16, 0xee);
  ASSERT_TRUE(memory::readSideFile(file.c_str(), back.data(), data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  // A short file is reported, and leaves the rest as it was.
  std::fill(back.begin(), back.end(), 0xee);
  // Asks for 10016 bytes of a 10000-byte file. The result is false, but the 10000 bytes that exist
  // have been delivered, so a caller must not take false to mean an untouched buffer.
  EXPECT_FALSE(memory::readSideFile(file.c_str(), back.data(), back.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_EQ(back[data.size()], 0xee);
  EXPECT_FALSE(memory::readSideFile((dir / "none.bin").c_str(), back.data(),
                                    back.size()));
  // The parent directory does not exist, and the helper reports that instead of creating it.
  EXPECT_FALSE(memory::writeSideFile(dir / "no/such/dir.bin", data.data(), 1));
}

} // namespace
