//===- MemTracerTest.cpp - The memory tracer ------------------------------===//

#include "MemoryTestSupport.h"

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace {

// Drives the tracer in two ways: connected to the transaction ports of a memory space, or called
// directly through Post with hand-made transactions. What it printed is then picked out of the
// fixture's log. Tests switch on the kinds of access they need through the conf attributes.
class MemTracerTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Tracer = vorn_createObject("MemTracer", "tracer0", nullptr);
    ASSERT_NE(Tracer, nullptr);
    // Most tests call this interface directly, so setup stops here if it is not found.
    Post = accessOf(Tracer, "PostAccessIface");
    ASSERT_NE(Post, nullptr);
  }

  void set(const char *name, uint64_t value) {
    vorn_writeValueUnsigned(Tracer, name, value, 0);
  }

  /// The messages the tracer logged.
  std::vector<std::string> traced() const {
    // Other objects log as well, so the lines are filtered by their sender and keep their order.
    std::vector<std::string> lines;
    for (const LogLine &line : Log)
      if (line.Object == Tracer)
        lines.push_back(line.Text);
    return lines;
  }

  // The spelling of %p is up to the C library, so the expected text is made with the same
  // conversion and not written out.
  static std::string pointer(uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", reinterpret_cast<void *>(v));
    return text;
  }

  vorn_Object *Tracer = nullptr;
  vorn_MemAccessIface *Post = nullptr;
};

TEST_F(MemTracerTest, AReadThroughTheSpaceIsLoggedWhenReadsAreTraced) {
  vorn_MemSpace *ms = space("ms0");
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
  uint32_t word = 0x12345678;
  // Stored before the tracer is connected, and with unit 2, so that the word reads back as the
  // same number.
  ASSERT_EQ(bytesOf(&ms->Super)->writeBytes(ms, 0x40000010, 4, &word, 2), 4);
  ASSERT_EQ(vorn_connect(&ms->Super, "postTransaction", Tracer,
                         "PostAccessIface"),
            0);
  ASSERT_EQ(vorn_connect(&ms->Super, "preTransaction", Tracer,
                         "PreAccessIface"),
            0);
  set("conf.traceReads", 1);
  // Size 2 is the logarithm of the byte count: one access of 4 bytes.
  vorn_MemTransaction mt = transaction(0x40000010, 2);
  accessOf(&ms->Super)->read(ms, &mt);
  EXPECT_EQ(mt.Value, 0x12345678u);
  EXPECT_EQ(traced(), std::vector<std::string>{
                          "Read 12345678 at va:40000010 pa:40000010"});
  // While reads are traced no page pointer may come back to the initiator; with tracing off it is
  // left alone, as the last test shows.
  EXPECT_EQ(mt.Page, nullptr);
}

TEST_F(MemTracerTest, TheMaskSelectsTheTracedAddresses) {
  set("conf.traceReads", 1);
  set("conf.readMask", 0xfffff000);
  set("conf.readAddr", 0x40000000);
  // An address is traced when its masked value equals readAddr. 0x40000ffc gives 0x40000000 and
  // matches; 0x40001000 stays as it is and 0x3ffffffc gives 0x3ffff000, so the neighbours on both
  // sides are left out.
  for (uint64_t pa : {0x40000ffcull, 0x40001000ull, 0x3ffffffcull}) {
    vorn_MemTransaction mt = transaction(pa, 2, 1);
    Post->read(Tracer, &mt);
  }
  EXPECT_EQ(traced(),
            std::vector<std::string>{"Read 1 at va:40000ffc pa:40000ffc"});
}

TEST_F(MemTracerTest, ProcessorAccessesShowTheProgramCounter) {
  vorn_MemSpace *ms = space("ms0");
  TestCpu *cpu = testCpu(ms, "cpu0", 0);
  cpu->Pc = 0x40000200;
  set("conf.traceReads", 1);
  set("conf.traceWrites", 1);
  set("conf.traceFetches", 1);
  // With a processor as initiator, the read and write lines carry its program counter; the fetch
  // line does not.
  vorn_MemTransaction mt = transaction(0x400, 2, 0x55, &cpu->Head.Super.Super);
  Post->read(Tracer, &mt);
  Post->write(Tracer, &mt);
  Post->fetch(Tracer, &mt);
  EXPECT_EQ(traced(),
            (std::vector<std::string>{
                "cpu pc=" + pointer(0x40000200) + " read " + pointer(0x55) +
                    " from " + pointer(0x400),
                "cpu pc=" + pointer(0x40000200) + " wrote " + pointer(0x55) +
                    " at " + pointer(0x400),
                "fetch " + pointer(0x55) + " from " + pointer(0x400)}));
}

TEST_F(MemTracerTest, DevicesAreNamedAndBlocksListTheirUnits) {
  TestDevice *dev = testDevice("dma0");
  set("conf.traceReads", 1);
  set("conf.traceWrites", 1);

  // A size without a count in its upper bits is a single access, and the value itself is in the
  // transaction.
  vorn_MemTransaction single = transaction(0x800, 0, 0xab);
  single.Initiator = &dev->Super;
  single.InitiatorType = voIT_Device;
  Post->write(Tracer, &single);

  uint32_t words[2] = {1, 2};
  // For a block the size holds the count above the two unit bits: (2 << 2) | 2 is two units of 4
  // bytes. The value is then the host address of the data.
  vorn_MemTransaction block = transaction(0x1000, (2 << 2) | 2,
                                          reinterpret_cast<uintptr_t>(words));
  Post->read(Tracer, &block);
  // As one 8-byte unit this has to print as a single 16-digit number, not as two words.
  uint64_t wide = (uint64_t(1) << 32) | 2;
  // A count of 1 still makes it a block, so the value is a pointer here too.
  vorn_MemTransaction one = transaction(0x2000, (1 << 2) | 3,
                                        reinterpret_cast<uintptr_t>(&wide));
  one.Initiator = &dev->Super;
  one.InitiatorType = voIT_Device;
  Post->write(Tracer, &one);
  uint8_t bytes[3] = {0xa, 0xb, 0xc};
  vorn_MemTransaction small = transaction(0x3000, 3 << 2,
                                          reinterpret_cast<uintptr_t>(bytes));
  Post->read(Tracer, &small);

  EXPECT_EQ(traced(),
            (std::vector<std::string>{
                "'dma0' wrote ab at va:800 pa:800",
                "Read 00000001 00000002 at va:1000 pa:1000",
                "'dma0' wrote 0000000100000002 at va:2000 pa:2000",
                "Read 0a 0b 0c at va:3000 pa:3000"}));
}

TEST_F(MemTracerTest, OffItOnlyForwards) {
  TestDevice *next = testDevice("next");
  vorn_Object *ref = &next->Super;
  ASSERT_EQ(vorn_connect(Tracer, "postTransaction", ref, "MemAccessIface"), 0);
  ASSERT_EQ(vorn_connect(Tracer, "preTransaction", ref, "MemAccessIface"), 0);
  vorn_MemTransaction mt = transaction(0x400, 2);
  // Any pointer other than null will do as a marker; it is only compared afterwards.
  mt.Page = &mt;
  accessOf(Tracer, "PreAccessIface")->read(Tracer, &mt);
  Post->read(Tracer, &mt);
  Post->write(Tracer, &mt);
  Post->fetch(Tracer, &mt);
  // The first read comes from the pre-transaction port, the other three calls from the
  // post-transaction port, each passed on once and in order.
  EXPECT_EQ(calls(), (std::vector<std::string>{"next:read", "next:read",
                                               "next:write", "next:fetch"}));
  EXPECT_EQ(mt.Page, &mt);
  EXPECT_TRUE(traced().empty());
}

} // namespace
