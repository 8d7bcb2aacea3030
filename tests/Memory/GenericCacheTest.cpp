//===- GenericCacheTest.cpp - The cache timing model ----------------------===//

#include "MemoryTestSupport.h"

#include "../../lib/Memory/GenericCache.h"
#include "../Support/TempDir.h"

#include "vorn/Memory/CacheIface.h"
#include "vorn/Snapshot.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;
using vorn::memory::GenericCache;

namespace {

std::vector<std::string> ControllerCalls;

void inProgress(void *) { ControllerCalls.push_back("in-progress"); }
void completed(void *) { ControllerCalls.push_back("completed"); }
CacheCtrlIface Controller = {inProgress, completed};

vorn_CreateArg number(const char *key, int64_t value) {
  vorn_CreateArg arg = {};
  arg.Key = key;
  arg.Val = vorn_signedPropval(voTY_I64, value);
  return arg;
}

class GenericCacheTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    ControllerCalls.clear();
  }

  GenericCache *create(std::vector<vorn_CreateArg> args = {},
                       const char *name = "cache0") {
    args.push_back(vorn_CreateArg{});
    vorn_Object *obj = vorn_createObject("GenericCache", name, args.data());
    return reinterpret_cast<GenericCache *>(obj);
  }

  static const vorn_CacheIface *side(GenericCache *c, const char *name) {
    return static_cast<const vorn_CacheIface *>(
        vorn_getInterface(&c->Super, name, 0));
  }
  static vorn_MemAccessIface *pre(GenericCache *c) {
    return accessOf(&c->Super, "PreAccessIface");
  }

  static vorn_MemTransaction access(uint64_t pa, uint32_t flags = voMT_Cacheable) {
    vorn_MemTransaction mt = transaction(pa, 2);
    mt.Flags = flags;
    mt.Cycles = 3;
    mt.Page = &mt;
    return mt;
  }

  void read(GenericCache *c, uint64_t pa, uint32_t flags = voMT_Cacheable) {
    vorn_MemTransaction mt = access(pa, flags);
    pre(c)->read(c, &mt);
    Last = mt;
  }

  /// The tag words held by set \p set of the data side.
  static std::vector<uint32_t> tags(GenericCache *c, uint32_t set) {
    std::vector<uint32_t> out;
    for (uint32_t w = 0; w < c->Data.Ways; ++w) {
      const vorn_cacheLineInfo &line = c->FirstDataLine[set * c->Data.Ways + w];
      out.push_back(line.valid() ? line.Tag : 0xffffffffu);
    }
    return out;
  }

  vorn_MemTransaction Last = {};
};

TEST_F(GenericCacheTest, AFreshCacheIsUnifiedDirectMappedAndOff) {
  GenericCache *c = create();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Instr.Sets, 1024u);
  EXPECT_EQ(c->Data.Ways, 1u);
  EXPECT_EQ(c->Data.ReplacementPolicy, 0);
  EXPECT_EQ(c->Data.LineBits, 5u);
  EXPECT_EQ(c->Data.SetMask, 0x7fe0u);
  EXPECT_EQ(c->Data.LineWordSizeLg2, 3u);
  EXPECT_EQ(c->FirstInstrLine, c->FirstDataLine);
  read(c, 0x1000);
  EXPECT_EQ(c->ReadHits + c->ReadMisses, 0u);
  EXPECT_EQ(Last.Cycles, 3u);
  EXPECT_EQ(Last.Page, nullptr);
}

TEST_F(GenericCacheTest, EnablingOneSideOfAUnifiedCacheEnablesBoth) {
  GenericCache *c = create();
  side(c, "DCacheIface")->enable(c);
  EXPECT_EQ(c->Instr.Status, 1u);
  side(c, "ICacheIface")->freeze(c);
  EXPECT_EQ(c->Data.Status, 2u);
  side(c, "ICacheIface")->disable(c);
  EXPECT_EQ(c->Data.Status, 0u);
  EXPECT_EQ(c->Instr.Status, 0u);

  GenericCache *split = create({number("separate", 1)}, "cache1");
  side(split, "DCacheIface")->enable(split);
  EXPECT_EQ(split->Data.Status, 1u);
  EXPECT_EQ(split->Instr.Status, 0u);
  EXPECT_NE(split->FirstInstrLine, split->FirstDataLine);
}

TEST_F(GenericCacheTest, AMissFillsALineAndTheSecondReadHits) {
  GenericCache *c = create();
  c->ReadPenalty = 10;
  side(c, "DCacheIface")->enable(c);
  read(c, 0x40000104);
  EXPECT_EQ(c->ReadMisses, 1u);
  EXPECT_EQ(Last.Cycles, 13u);
  EXPECT_FALSE(Last.Flags & voMT_CacheHit);
  EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x40000100), 1);
  read(c, 0x40000108);
  EXPECT_EQ(c->ReadHits, 1u);
  EXPECT_TRUE(Last.Flags & voMT_CacheHit);
  EXPECT_EQ(Last.Cycles, 10u);
  EXPECT_EQ(Last.Page, nullptr);
}

TEST_F(GenericCacheTest, UncacheableReadsAlwaysMissAndStillFill) {
  GenericCache *c = create();
  side(c, "DCacheIface")->enable(c);
  read(c, 0x2000, 0);
  read(c, 0x2000, 0);
  EXPECT_EQ(c->ReadMisses, 2u);
  EXPECT_EQ(c->ReadHits, 0u);
  EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x2000), 1);
}

TEST_F(GenericCacheTest, BypassingAndForcedMissesAreNotLookedAt) {
  GenericCache *c = create();
  side(c, "DCacheIface")->enable(c);
  read(c, 0x2000, voMT_Cacheable | 0x2);
  read(c, 0x2000, voMT_Cacheable | 0x4);
  EXPECT_EQ(c->ReadMisses + c->ReadHits, 0u);
  EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x2000), 0);
}

TEST_F(GenericCacheTest, WriteMissesFillOnlyWithWriteAllocate) {
  GenericCache *c = create();
  side(c, "DCacheIface")->enable(c);
  for (int allocate : {0, 1}) {
    c->IsWriteAllocate = allocate;
    uint64_t pa = 0x3000 + uint64_t(allocate) * 0x40;
    vorn_MemTransaction mt = access(pa);
    pre(c)->write(c, &mt);
    EXPECT_EQ(side(c, "DCacheIface")->isValid(c, pa), allocate) << allocate;
  }
  EXPECT_EQ(c->WriteMisses, 2u);
}

TEST_F(GenericCacheTest, AFrozenCacheCountsButDoesNotFill) {
  GenericCache *c = create();
  side(c, "DCacheIface")->freeze(c);
  read(c, 0x2000);
  EXPECT_EQ(c->ReadMisses, 1u);
  EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x2000), 0);
}

TEST_F(GenericCacheTest, ReplacementOrders) {
  // Four ways, one set: lines 0x000, 0x100, 0x200 and 0x300 fill the set;
  // then the touches below decide which way the fifth line replaces.
  struct Case {
    int32_t Policy;
    std::vector<uint64_t> Touches; ///< after filling the set
    std::vector<uint32_t> Expected;
  } cases[] = {
      // None: always way 0.
      {0, {0x400, 0x500}, {0x500, 0x100, 0x200, 0x300}},
      // LRU: the least recently used line goes.
      {1, {0x000, 0x400}, {0x000, 0x400, 0x200, 0x300}},
      {1, {0x100, 0x000, 0x400, 0x500}, {0x000, 0x100, 0x400, 0x500}},
      // LRR: the oldest fill goes, touches do not count.
      {2, {0x000, 0x400, 0x500}, {0x400, 0x500, 0x200, 0x300}},
      // Random: ways in turn 0, 1, 2, 3, 0.
      {3, {0x400, 0x500, 0x600, 0x700, 0x800},
       {0x800, 0x500, 0x600, 0x700}},
  };
  int n = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE("policy " + std::to_string(k.Policy) + " case " +
                 std::to_string(n));
    std::string name = "cache" + std::to_string(n++);
    GenericCache *c = create({number("size", 0x400), number("ways", 4),
                              number("lineSize", 0x100)},
                             name.c_str());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Data.Sets, 1u);
    c->Data.ReplacementPolicy = k.Policy;
    side(c, "DCacheIface")->enable(c);
    for (uint64_t pa : {0x000, 0x100, 0x200, 0x300})
      read(c, pa);
    for (uint64_t pa : k.Touches)
      read(c, pa);
    EXPECT_EQ(tags(c, 0), k.Expected);
  }
}

TEST_F(GenericCacheTest, ThreeWayRandomReplacementUsesEveryWay) {
  GenericCache *c = create({number("size", 3 * 0x100), number("ways", 3),
                            number("lineSize", 0x100)});
  ASSERT_NE(c, nullptr);
  c->Data.ReplacementPolicy = 3;
  side(c, "DCacheIface")->enable(c);
  for (uint64_t pa : {0x000, 0x100, 0x200, 0x300, 0x400, 0x500})
    read(c, pa);
  EXPECT_EQ(tags(c, 0), (std::vector<uint32_t>{0x300, 0x400, 0x500}));
}

TEST_F(GenericCacheTest, InvalidateAllTellsTheController) {
  GenericCache *c = create();
  c->DCacheCtrl = {&c->Super, &Controller};
  side(c, "DCacheIface")->enable(c);
  read(c, 0x2000);
  side(c, "DCacheIface")->invalidateAll(c);
  EXPECT_EQ(ControllerCalls,
            (std::vector<std::string>{"in-progress", "completed"}));
  EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x2000), 0);
  read(c, 0x2040);
  side(c, "DCacheIface")->invalidateLine(c, 0x2040);
  EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x2040), 0);
  EXPECT_EQ(ControllerCalls.size(), 2u);
}

TEST_F(GenericCacheTest, TheInterfaceReportsTheGeometry) {
  GenericCache *c = create({number("size", 0x4000), number("ways", 2),
                            number("lineSize", 16)});
  const vorn_CacheIface *d = side(c, "DCacheIface");
  EXPECT_EQ(d->getSets(c), 512u);
  EXPECT_EQ(d->getWays(c), 2u);
  EXPECT_EQ(d->getLineSize(c), 16u);
  EXPECT_EQ(d->getReplacementPolicy(c), 1u);
  EXPECT_EQ(d->readData(c, 0), 0u);
  EXPECT_EQ(d->writeData(c, 0, 1), 0);
}

TEST_F(GenericCacheTest, WaysWrittenAsZeroAreForcedToOne) {
  GenericCache *c = create({number("ways", 2)});
  vorn_writeValueUnsigned(&c->Super, "data.ways", 0, 0);
  EXPECT_TRUE(logged("data cache ways set to < 1, forcing 1 way"));
  EXPECT_EQ(c->Data.Ways, 1u);
  EXPECT_EQ(c->Data.ReplacementPolicy, 0);
  vorn_writeValueUnsigned(&c->Super, "instr.ways", 0, 0);
  EXPECT_TRUE(logged("instruction cache ways set to < 1, forcing 1 way"));
}

TEST_F(GenericCacheTest, GeometryBeyondTheLinesIsRefused) {
  GenericCache *c = create();
  // 1024 lines were made: 2048 sets of one way do not fit.
  vorn_writeValueUnsigned(&c->Super, "data.sets", 2048, 0);
  EXPECT_EQ(c->Data.Sets, 1024u);
  vorn_writeValueUnsigned(&c->Super, "data.ways", 2, 0);
  EXPECT_EQ(c->Data.Ways, 1u);
  vorn_writeValueUnsigned(&c->Super, "data.lineSize", 24, 0);
  EXPECT_EQ(c->Data.LineSize, 32u);
  EXPECT_TRUE(logged("refused"));
  // Fewer sets with more ways fit, and the geometry follows.
  vorn_writeValueUnsigned(&c->Super, "data.sets", 256, 0);
  vorn_writeValueUnsigned(&c->Super, "data.ways", 4, 0);
  EXPECT_EQ(c->Data.Ways, 4u);
  EXPECT_EQ(c->Data.ReplacementPolicy, 1);
  EXPECT_EQ(c->Data.SetMask, 0xffu << 5);
  vorn_writeValueUnsigned(&c->Super, "data.lineWordSizeLg2", 2, 0);
  EXPECT_EQ(c->Data.LineSize, 16u);
  EXPECT_EQ(c->Data.LineBits, 4u);
}

TEST_F(GenericCacheTest, BadCreationGeometryIsRefused) {
  struct Case {
    std::vector<vorn_CreateArg> Args;
  } cases[] = {
      {{number("lineSize", 0)}},
      {{number("lineSize", 24)}},
      {{number("size", 3000)}},
      {{number("size", 64), number("ways", 4)}},
      {{number("wordSize", 0)}},
      {{number("separate", 1), number("dataLineSize", 0)}},
  };
  int n = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(n);
    Log.clear();
    std::string name = "bad" + std::to_string(n++);
    EXPECT_EQ(create(k.Args, name.c_str()), nullptr);
    EXPECT_FALSE(Log.empty());
  }
}

TEST_F(GenericCacheTest, ASnapshotKeepsTheLines) {
  GenericCache *c = create({number("ways", 2)});
  side(c, "DCacheIface")->enable(c);
  read(c, 0x40000100);
  read(c, 0x40008100);
  test::TempDir dir;
  std::string path = dir / "cache.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  ASSERT_EQ(vorn_deserialiseJSON(path.c_str()), 0);
  auto *fresh =
      reinterpret_cast<GenericCache *>(vorn_objectForName("cache0"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Data.Ways, 2u);
  EXPECT_EQ(fresh->Data.Status, 1u);
  EXPECT_EQ(side(fresh, "DCacheIface")->isValid(fresh, 0x40000100), 1);
  EXPECT_EQ(side(fresh, "DCacheIface")->isValid(fresh, 0x40008100), 1);
  EXPECT_EQ(side(fresh, "DCacheIface")->isValid(fresh, 0x40010100), 0);
  EXPECT_EQ(fresh->ReadMisses, 2u);
}

TEST_F(GenericCacheTest, ASnapshotKeepsAGeometryBeyondTheDefaultOne) {
  GenericCache *c = create({number("separate", 1), number("dataSize", 0x20000),
                            number("dataWays", 4), number("instrSize", 0x1000),
                            number("instrLineSize", 16)});
  ASSERT_NE(c, nullptr);
  c->Data.ReplacementPolicy = 3;
  side(c, "DCacheIface")->enable(c);
  read(c, 0x40000100);
  read(c, 0x4001f100);
  test::TempDir dir;
  std::string path = dir / "cache.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  ASSERT_EQ(vorn_deserialiseJSON(path.c_str()), 0);
  auto *fresh =
      reinterpret_cast<GenericCache *>(vorn_objectForName("cache0"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->IsSplitCache, 1);
  EXPECT_EQ(fresh->Data.Sets, 1024u);
  EXPECT_EQ(fresh->Data.Ways, 4u);
  EXPECT_EQ(fresh->Data.ReplacementPolicy, 3);
  EXPECT_EQ(fresh->Data.SetMask, 0x3ffu << 5);
  EXPECT_EQ(fresh->Instr.Sets, 256u);
  EXPECT_EQ(fresh->Instr.LineSize, 16u);
  EXPECT_EQ(fresh->Lines.Capacity, 256u + 4096u);
  EXPECT_EQ(fresh->FirstDataLine, fresh->Lines.Values + 256);
  EXPECT_EQ(side(fresh, "DCacheIface")->isValid(fresh, 0x40000100), 1);
  EXPECT_EQ(side(fresh, "DCacheIface")->isValid(fresh, 0x4001f100), 1);
  EXPECT_FALSE(logged("failed"));
}

TEST_F(GenericCacheTest, ARecordTheCacheCannotTakeFailsTheRestore) {
  using nlohmann::json;
  struct Case {
    const char *Name;
    void (*Damage)(json &extra);
    const char *Message;
  } const cases[] = {
      {"no ways", [](json &e) { e["geometry"]["data"][8] = 0; },
       "restoring cache geometry failed: the saved record describes no "
       "cache"},
      {"a short geometry", [](json &e) { e["geometry"]["data"].erase(0); },
       "restoring cache geometry failed: the saved record describes no "
       "cache"},
      {"a tag word short", [](json &e) { e["tags"]["data"].erase(0); },
       "restoring cache lines failed"},
  };
  GenericCache *c = create({number("ways", 2)});
  side(c, "DCacheIface")->enable(c);
  read(c, 0x40000100);
  test::TempDir dir;
  std::string path = dir / "cache.json";
  ASSERT_EQ(vorn_serialiseJSON(path.c_str()), 0);
  json saved = json::parse(test::readWhole(path));
  side(c, "DCacheIface")->invalidateAll(c);
  read(c, 0x40008100);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.Name);
    json doc = saved;
    k.Damage(doc["objects"]["cache0"]["extra"]);
    std::ofstream(path, std::ios::trunc) << doc.dump();
    Log.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(vorn_inlineDeserialiseJSON(path.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.Message), std::string::npos) << err;
    // Put back: the lines of the running cache, not the saved ones.
    EXPECT_EQ(c->Data.Ways, 2u);
    EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x40008100), 1);
    EXPECT_EQ(side(c, "DCacheIface")->isValid(c, 0x40000100), 0);
  }
}

TEST_F(GenericCacheTest, ChainedModelsSeeEveryTransaction) {
  GenericCache *c = create();
  TestDevice *next = testDevice("next");
  c->PreTransaction = {&next->Super, accessOf(&next->Super)};
  c->PostTransaction = {&next->Super, accessOf(&next->Super)};
  vorn_MemTransaction mt = access(0x1000);
  pre(c)->read(c, &mt);
  accessOf(&c->Super, "PostAccessIface")->write(c, &mt);
  EXPECT_EQ(calls(), (std::vector<std::string>{"next:read", "next:write"}));
  EXPECT_EQ(mt.Page, nullptr);
}

} // namespace
