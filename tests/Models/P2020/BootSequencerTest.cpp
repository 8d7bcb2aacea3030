//===- BootSequencerTest.cpp - SPI/SD boot images ---------------------------===//

#include "P2020TestSupport.h"

#include "../../Support/TempDir.h"

#include "vorn/E500MMUIface.h"

#include <string>

namespace vorn {
namespace p2020test {
namespace {

/// Records every TLB1 entry written.
struct StubMmu {
  // `connect` is given `&Mmu->Super`, while `setTLB1` casts its `void *` straight to `StubMmu`;
  // the two addresses agree only while this header stays the first member.
  vorn_Object Super;
  std::vector<std::string> Entries;
};
void setTLB1(void *Obj, unsigned Index, const vorn_E500TLBEntry *E) {
  static_cast<StubMmu *>(Obj)->Entries.push_back(
      std::to_string(Index) + " " + hex(E->VirtualPage) + " " +
      hex(E->PhysicalPage) + " " + hex(E->Attributes));
}

/// An image: header fields, records, then the code at S.
std::string image(uint32_t L, uint32_t S, uint32_t T, uint32_t E,
                  std::vector<std::pair<uint32_t, uint32_t>> Records,
                  int32_t N, const std::string &Code) {
  // Room for the record table and for the code, whichever ends later. With S 0x80, L 16 and no
  // records this is max(0x80, 0x90), or 144 bytes.
  std::string img(std::max<size_t>(0x80 + 8 * Records.size(), S + L), '\0');
  auto put = [&](size_t At, uint32_t V) {
    // Most significant byte first: put(0x48, 16) stores 00 00 00 10.
    for (int i = 0; i < 4; ++i)
      img[At + size_t(i)] = char(V >> (24 - 8 * i));
  };
  img.replace(0x40, 4, "BOOT");
  put(0x48, L);
  put(0x50, S);
  put(0x58, T);
  put(0x60, E);
  // N is stored as given and not derived from Records.size(), so a test can announce more records
  // than the image carries.
  put(0x68, uint32_t(N));
  // Eight bytes per record, packed from 0x80: record 2 has its first word at 0x90 and its second
  // at 0x94.
  for (size_t i = 0; i < Records.size(); ++i) {
    put(0x80 + 8 * i, Records[i].first);
    put(0x84 + 8 * i, Records[i].second);
  }
  img.replace(S, Code.size(), Code);
  return img;
}

class BootSequencerTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    // SetUp runs before every test, but the class is registered once per process. The interface
    // table is static so that it outlives the SetUp call that registered it.
    static bool registered = false;
    if (!registered) {
      registered = true;
      vorn_Class *mmu = test::registerPlainClass<StubMmu>("P2020StubMmu");
      static vorn_E500MMUIface iface = {nullptr, nullptr, nullptr, setTLB1};
      vorn_addInterface(mmu, "E500MMUIface", "vorn::E500MMUIface", &iface, 0,
                        "");
    }
    Core0 = core("cpu0");
    // A marker that a successful boot replaces with the image's entry; a rejected image must leave
    // it in place.
    Core0->Pc = 0x1234;
    Mmu = stub<StubMmu>("P2020StubMmu", "mmu");
    Boot = create("P2020BootSequencer", "boot");
    connect(Boot, "mem", Ms, "MemAccessIface");
    connect(Boot, "cpu", Core0->obj(), "CpuIface");
    connect(Boot, "mmu", &Mmu->Super, "E500MMUIface");
  }
  // The command returns "" for a rejected image as well, so callers must also check Pc, the TLB
  // entries or the log.
  std::string boot(const std::string &Image) {
    std::string file = Dir.write("image.bin", Image);
    return command(Boot, "boot-spi", {pathArg("file", file.c_str())});
  }

  test::TempDir Dir;
  StubCore *Core0 = nullptr;
  StubMmu *Mmu = nullptr;
  vorn_Object *Boot = nullptr;
};

// Written in the format of setTLB1: the index in decimal, then virtual page, physical page and
// attributes in hex.
const char *const BootEntry = "0 0x1 0x7b00000 0x800";

TEST_F(BootSequencerTest, EmptyImageSetsTheEntryAndTheTranslation) {
  EXPECT_EQ(boot(image(0, 0, 0, 0x4000, {}, 0, "")), "");
  EXPECT_EQ(logged("Number of records 0"), 1);
  EXPECT_EQ(Mmu->Entries, std::vector<std::string>{BootEntry});
  EXPECT_EQ(Core0->Pc, 0x4000u);
}

TEST_F(BootSequencerTest, RecordsAndCode) {
  std::string code = "\x48\x00\x00\x00hello";
  // Seven records under an announced count of 9. The table ends at 0x80 + 7 * 8 = 0xB8, clear of
  // the code at 0x100. Record 4 is reported and passed over, record 5 ends the walk, and so record
  // 6 must not reach 0x300.
  std::string img =
      image(uint32_t(code.size()), 0x100, 0x8000, 0x8000,
            {{0x00000200, 0xA5A5A5A5},
             {0x20000001, 400},
             {0x40000001, 3},
             {0x20000001, 600},
             {0x00000001, 0},
             {0x80000001, 0},
             {0x00000300, 0x11111111}},
            9, code);
  EXPECT_EQ(boot(img), "");
  EXPECT_EQ(get32(0x200), 0xA5A5A5A5u);
  EXPECT_EQ(get32(0x300), 0u) << "after the end record";
  EXPECT_EQ(getBytes(0x8000, code.size()),
            std::vector<uint8_t>(code.begin(), code.end()));
  EXPECT_EQ(logged("Number of records 9"), 1);
  EXPECT_EQ(logged("Boot sequence address 0 (00000200 a5a5a5a5)."), 1);
  // The log counts eight clocks per unit of the record's data, 3 * 8 = 24, and numbers records
  // from 0.
  EXPECT_EQ(logged("Boot sequence delay 2 (40000001 00000003), 24 CCB "
                   "clocks."),
            1);
  EXPECT_EQ(logged("Boot sequence bad configuration word 4 (00000001 "
                   "00000000)."),
            1);
  EXPECT_EQ(logged("Boot sequence end of configuration 5"), 1);
  // Records 1 and 3 both ask for a frequency; the later one wins and is logged once.
  EXPECT_EQ(logged("Boot sequence change frequency to 600."), 1);
  EXPECT_EQ(logged("change frequency to 400"), 0);
  EXPECT_EQ(Core0->Pc, 0x8000u);
}

TEST_F(BootSequencerTest, RejectedImagesChangeNothing) {
  std::string good = image(16, 0x80, 0x8000, 0x8000, {}, 0, std::string(16, 'x'));
  std::string shortByOne = good.substr(0, good.size() - 1);
  std::string badSignature = good;
  badSignature[0x40] = 'b';
  // One code byte missing (143 of 144), a changed signature, and a file one byte shorter than the
  // 0x80-byte header.
  for (const std::string &img :
       {shortByOne, badSignature, good.substr(0, 127)}) {
    Log.clear();
    EXPECT_EQ(boot(img), "");
    EXPECT_TRUE(Mmu->Entries.empty());
    EXPECT_EQ(Core0->Pc, 0x1234u);
    EXPECT_EQ(logged("Number of records"), 0);
  }
  // The unmodified image boots in the same fixture, so the refusals above come from the edits and
  // not from the set-up.
  EXPECT_EQ(boot(good), "");
  EXPECT_EQ(Core0->Pc, 0x8000u);
}

TEST_F(BootSequencerTest, RecordsBeyondTheImageAreNotRead) {
  // The file is 0x88 bytes long, which leaves room for a single record after the header.
  std::string img = image(0, 0, 0, 0x10, {{0x200, 7}}, 1000, "");
  EXPECT_EQ(boot(img), "");
  EXPECT_EQ(get32(0x200), 7u);
  EXPECT_EQ(logged("Boot image holds 1 of its 1000 configuration records"), 1);
  EXPECT_EQ(Core0->Pc, 0x10u);
}

TEST_F(BootSequencerTest, FailuresOfTheCommand) {
  std::string missing = Dir / "none.bin";
  EXPECT_NE(command(Boot, "boot-spi", {pathArg("file", missing.c_str())}), "");
  EXPECT_EQ(command(Boot, "boot-spi"), "bootRom is not connected");
  vorn_Object *lone = create("P2020BootSequencer", "lone");
  // The file does not exist either, so this also fixes the order: the missing connection is what
  // gets reported.
  EXPECT_EQ(command(lone, "boot-spi", {pathArg("file", missing.c_str())}),
            "mem is not connected");
}

} // namespace
} // namespace p2020test
} // namespace vorn
