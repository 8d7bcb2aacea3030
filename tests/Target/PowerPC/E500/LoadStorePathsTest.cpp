//===- LoadStorePathsTest.cpp - Loads and stores on every access path ----===//
//
// Each integer load and store form over the paths an access can take: an
// ATC hit, a miss, a misaligned unit within a page and one across a page
// boundary, and a device page, which has no host page and always takes the
// slow access. Every register is checked after the access, so that a
// handler that names its target or rA wrongly writes a neighbour and
// fails; the expected values come from a byte image of the memory, read
// big-endian, not from the memory path.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace e500test {
namespace {

constexpr uint32_t BytesBase = 0x00200000;
constexpr uint32_t UntouchedMark = 0x5A5A0000;

/// A page of device registers kept as a byte image, read and written
/// big-endian by the access's size; it counts its accesses.
struct ByteDevice {
  vorn_Object Super;
  uint8_t Bytes[0x1000] = {};
  int Accesses = 0;
};
void byteDeviceRead(void *obj, vorn_MemTransaction *mt) {
  auto *dev = static_cast<ByteDevice *>(obj);
  ++dev->Accesses;
  uint64_t v = 0;
  for (unsigned i = 0; i < (1u << mt->Size); ++i)
    v = (v << 8) | dev->Bytes[(mt->Offset + i) & 0xfff];
  mt->Value = v;
}
void byteDeviceWrite(void *obj, vorn_MemTransaction *mt) {
  auto *dev = static_cast<ByteDevice *>(obj);
  ++dev->Accesses;
  unsigned n = 1u << mt->Size;
  for (unsigned i = 0; i < n; ++i)
    dev->Bytes[(mt->Offset + i) & 0xfff] =
        uint8_t(mt->Value >> (8 * (n - 1 - i)));
}
vorn_MemAccessIface ByteAccess = {nullptr, byteDeviceRead, byteDeviceWrite,
                                  nullptr, nullptr,        nullptr,
                                  nullptr};
vorn_Object *createByteDevice(const char *, int32_t, const vorn_CreateArg *) {
  return &(new ByteDevice())->Super;
}
void disposeByteDevice(void *obj) { delete static_cast<ByteDevice *>(obj); }

enum class Path { Hit, Miss, Misaligned, CrossesPage, Device };
const char *name(Path p) {
  switch (p) {
  case Path::Hit:
    return "hit";
  case Path::Miss:
    return "miss";
  case Path::Misaligned:
    return "misaligned";
  case Path::CrossesPage:
    return "crosses a page";
  case Path::Device:
    return "device";
  }
  return "?";
}

/// The effective address of a path; a byte is never misaligned and never
/// crosses a page.
uint32_t addressOf(Path p) {
  switch (p) {
  case Path::Hit:
  case Path::Miss:
    return 0x2FF8;
  case Path::Misaligned:
    return 0x2FF9;
  case Path::CrossesPage:
    return 0x2FFF;
  case Path::Device:
    return BytesBase + 0x7F8;
  }
  return 0;
}
bool applies(Path p, unsigned bytes) {
  return bytes > 1 || (p != Path::Misaligned && p != Path::CrossesPage);
}

struct Form {
  /// rT (rS) r0 or r30, rA r31: EA - 8, or EA - 16 with rB r1 = 16
  const char *Text;
  unsigned Bytes;
  bool Indexed, Update, Store;
  unsigned Rt;
  enum Extend { Zero, Sign, Reversed } How;
};

// The image the tests start from: byte a is 0x80 | (a & 0x7F), so that
// every halfword is negative as a signed one.
uint8_t imageByte(uint32_t a) { return uint8_t(0x80 | (a & 0x7F)); }

class E500LoadStorePaths : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    vorn_Object *o =
        mapDevice("ByteDevice", createByteDevice, disposeByteDevice,
                  &ByteAccess, "bytes0", BytesBase);
    ASSERT_NE(o, nullptr);
    Dev = reinterpret_cast<ByteDevice *>(o);
  }
  /// Fills the RAM window 0x2F00-0x30FF and the device page from the image.
  void fillImage() {
    for (uint32_t a = 0x2F00; a < 0x3100; a += 4)
      poke(a, uint32_t(imageByte(a)) << 24 | uint32_t(imageByte(a + 1)) << 16 |
                  uint32_t(imageByte(a + 2)) << 8 | imageByte(a + 3));
    for (uint32_t o = 0; o < 0x1000; ++o)
      Dev->Bytes[o] = imageByte(BytesBase + o);
  }
  uint8_t memoryByte(uint32_t a) {
    if (a >= BytesBase)
      return Dev->Bytes[a - BytesBase];
    return uint8_t(peek(a & ~3u) >> (24 - 8 * (a & 3)));
  }
  /// Runs \p text at 0x1004 on the path, after a first instruction at
  /// 0x1000 that touches the unit's page (a load or a store of a byte the
  /// tests do not look at) or, for a miss, after the ATCs are emptied.
  void runOn(Path p, const Form &f, uint32_t ea) {
    uint32_t page = ea & ~0xFFFu;
    setReg(29, page);
    load(0x1000, {f.Store ? "stb r28,0x10(r29)" : "lbz r28,0x10(r29)", f.Text});
    setPc(0x1000);
    EXPECT_EQ(step(1), voCER_Normal);
    if (p == Path::Miss)
      iface().invalidateAtc(Cpu, 0, 0, 0);
    for (unsigned r = 0; r < 32; ++r)
      if (r != 29)
        setReg(r, UntouchedMark | r);
    setReg(31, ea - (f.Indexed ? 16 : 8));
    setReg(1, 16);
    Dev->Accesses = 0;
    EXPECT_EQ(step(1), voCER_Normal);
    EXPECT_EQ(pc(), 0x1008u);
  }
  /// \p check(f, p, ea) after each form of \p forms ran on each path.
  template <size_t N, class Check>
  void onEveryPath(const Form (&forms)[N], Check check) {
    for (const Form &f : forms)
      for (Path p : {Path::Hit, Path::Miss, Path::Misaligned, Path::CrossesPage,
                     Path::Device}) {
        if (!applies(p, f.Bytes))
          continue;
        SCOPED_TRACE(std::string(f.Text) + ", " + name(p));
        fillImage();
        uint32_t ea = addressOf(p);
        runOn(p, f, ea);
        check(f, p, ea);
      }
  }
  /// Every register as runOn left it, but rA updated by an update form and
  /// rT holding \p loaded after a load.
  void expectRegisters(const Form &f, uint32_t ea, uint32_t loaded) {
    for (unsigned r = 0; r < 32; ++r) {
      SCOPED_TRACE("r" + std::to_string(r));
      uint32_t want = !f.Store && r == f.Rt ? loaded
                      : r == 31 ? (f.Update ? ea : ea - (f.Indexed ? 16 : 8))
                      : r == 1  ? 16
                      : r == 29 ? ea & ~0xFFFu
                                : UntouchedMark | r;
      EXPECT_EQ(reg(r), want);
    }
  }
  ByteDevice *Dev = nullptr;
};

const Form Loads[] = {
    {"lbz r0,8(r31)", 1, false, false, false, 0, Form::Zero},
    {"lbzu r30,8(r31)", 1, false, true, false, 30, Form::Zero},
    {"lbzx r0,r31,r1", 1, true, false, false, 0, Form::Zero},
    {"lbzux r30,r31,r1", 1, true, true, false, 30, Form::Zero},
    {"lhz r30,8(r31)", 2, false, false, false, 30, Form::Zero},
    {"lhzu r0,8(r31)", 2, false, true, false, 0, Form::Zero},
    {"lhzx r30,r31,r1", 2, true, false, false, 30, Form::Zero},
    {"lhzux r0,r31,r1", 2, true, true, false, 0, Form::Zero},
    {"lha r0,8(r31)", 2, false, false, false, 0, Form::Sign},
    {"lhau r30,8(r31)", 2, false, true, false, 30, Form::Sign},
    {"lhax r0,r31,r1", 2, true, false, false, 0, Form::Sign},
    {"lhaux r30,r31,r1", 2, true, true, false, 30, Form::Sign},
    {"lhbrx r30,r31,r1", 2, true, false, false, 30, Form::Reversed},
    {"lwz r30,8(r31)", 4, false, false, false, 30, Form::Zero},
    {"lwzu r0,8(r31)", 4, false, true, false, 0, Form::Zero},
    {"lwzx r30,r31,r1", 4, true, false, false, 30, Form::Zero},
    {"lwzux r0,r31,r1", 4, true, true, false, 0, Form::Zero},
    {"lwbrx r0,r31,r1", 4, true, false, false, 0, Form::Reversed},
};

const Form Stores[] = {
    {"stb r30,8(r31)", 1, false, false, true, 30, Form::Zero},
    {"stbu r0,8(r31)", 1, false, true, true, 0, Form::Zero},
    {"stbx r0,r31,r1", 1, true, false, true, 0, Form::Zero},
    {"stbux r30,r31,r1", 1, true, true, true, 30, Form::Zero},
    {"sth r0,8(r31)", 2, false, false, true, 0, Form::Zero},
    {"sthu r30,8(r31)", 2, false, true, true, 30, Form::Zero},
    {"sthx r30,r31,r1", 2, true, false, true, 30, Form::Zero},
    {"sthux r0,r31,r1", 2, true, true, true, 0, Form::Zero},
    {"sthbrx r0,r31,r1", 2, true, false, true, 0, Form::Reversed},
    {"stw r0,8(r31)", 4, false, false, true, 0, Form::Zero},
    {"stwu r30,8(r31)", 4, false, true, true, 30, Form::Zero},
    {"stwx r30,r31,r1", 4, true, false, true, 30, Form::Zero},
    {"stwux r0,r31,r1", 4, true, true, true, 0, Form::Zero},
    {"stwbrx r30,r31,r1", 4, true, false, true, 30, Form::Reversed},
};

TEST_F(E500LoadStorePaths, LoadsReadTheUnitIntoRtOnEveryPath) {
  onEveryPath(Loads, [&](const Form &f, Path p, uint32_t ea) {
    uint32_t unit = 0;
    for (unsigned i = 0; i < f.Bytes; ++i)
      unit = unit << 8 | imageByte(ea + i);
    uint32_t expected = unit;
    if (f.How == Form::Sign)
      expected = uint32_t(int32_t(int16_t(unit)));
    else if (f.How == Form::Reversed)
      expected = f.Bytes == 2 ? uint32_t(__builtin_bswap16(uint16_t(unit)))
                              : __builtin_bswap32(unit);
    expectRegisters(f, ea, expected);
    if (p == Path::Device) {
      EXPECT_EQ(Dev->Accesses, 1);
    }
  });
}

TEST_F(E500LoadStorePaths, StoresWriteTheUnitOfRsOnEveryPath) {
  onEveryPath(Stores, [&](const Form &f, Path, uint32_t ea) {
    uint32_t rs = UntouchedMark | f.Rt;
    uint32_t unit = f.How == Form::Reversed
                        ? (f.Bytes == 2 ? __builtin_bswap16(uint16_t(rs))
                                        : __builtin_bswap32(rs))
                        : rs;
    // The window around the unit: the unit's bytes, most significant
    // first, and the image elsewhere.
    for (uint32_t a = ea - 8; a < ea + 12; ++a) {
      SCOPED_TRACE(a);
      uint8_t want = imageByte(a);
      if (a >= ea && a < ea + f.Bytes)
        want = uint8_t(unit >> (8 * (f.Bytes - 1 - (a - ea))));
      EXPECT_EQ(memoryByte(a), want);
    }
    expectRegisters(f, ea, 0);
  });
}

// An update form whose rT is rA ends with the loaded value; a store with
// update of rA stores rA's value from before the update.
TEST_F(E500LoadStorePaths, UpdateFormsOfRaItself) {
  struct Case {
    const char *Text;
    bool Store;
    uint32_t R31;  ///< expected
    uint32_t Word; ///< expected at 0x2FF8
  } cases[] = {
      {"lwzu r31,8(r31)", false, 0xF8F9FAFB, 0xF8F9FAFB},
      {"lbzu r31,8(r31)", false, 0xF8, 0xF8F9FAFB},
      {"stwu r31,8(r31)", true, 0x2FF8, 0x2FF0},
      {"sthu r31,8(r31)", true, 0x2FF8, 0x2FF0FAFB},
  };
  for (const Case &k : cases)
    for (Path p : {Path::Hit, Path::Miss}) {
      SCOPED_TRACE(std::string(k.Text) + ", " + name(p));
      fillImage();
      Form f{k.Text, 4, false, true, k.Store, 31, Form::Zero};
      runOn(p, f, 0x2FF8);
      EXPECT_EQ(reg(31), k.R31);
      EXPECT_EQ(peek(0x2FF8), k.Word);
    }
}

// An update form whose access faults leaves rA and rT as they were, rB
// too when it is rA itself: the data TLB error is taken at the
// instruction.
TEST_F(E500LoadStorePaths, UpdateFormsThatFaultLeaveRa) {
  constexpr uint32_t Unmapped = 0x20000008;
  std::vector<Form> forms;
  for (const Form &f : Loads)
    if (f.Update)
      forms.push_back(f);
  for (const Form &f : Stores)
    if (f.Update)
      forms.push_back(f);
  forms.push_back({"lwzux r30,r31,r31", 4, true, true, false, 30, Form::Zero});
  forms.push_back({"stbux r30,r31,r31", 1, true, true, true, 30, Form::Zero});
  for (const Form &f : forms) {
    SCOPED_TRACE(f.Text);
    bool baseTwice = std::string(f.Text).find("r31,r31") != std::string::npos;
    uint32_t base = baseTwice ? Unmapped / 2 : Unmapped - (f.Indexed ? 16 : 8);
    load(0x1000, {f.Text});
    setPc(0x1000);
    for (unsigned r = 0; r < 32; ++r)
      setReg(r, UntouchedMark | r);
    setReg(31, base);
    setReg(1, 16);
    Cpu->srr[0] = 0;
    step(1);
    EXPECT_EQ(Cpu->srr[0], 0x1000u);
    EXPECT_EQ(Own->dear, Unmapped);
    for (unsigned r = 0; r < 32; ++r) {
      SCOPED_TRACE("r" + std::to_string(r));
      EXPECT_EQ(reg(r), r == 31 ? base : r == 1 ? 16 : UntouchedMark | r);
    }
  }
}

// rA of 0 reads as 0 in the address of the forms without update.
TEST_F(E500LoadStorePaths, RaZeroIsTheNumberZero) {
  fillImage();
  setReg(0, 0x1000);
  load(0x1000, {"lwz r3,0x2FF8(r0)", "lhax r4,r0,r5", "stb r6,0x2FF0(r0)"});
  setReg(5, 0x2FFA);
  setReg(6, 0x11);
  setPc(0x1000);
  EXPECT_EQ(step(3), voCER_Normal);
  EXPECT_EQ(reg(3), 0xF8F9FAFBu);
  EXPECT_EQ(reg(4), 0xFFFFFAFBu);
  EXPECT_EQ(memoryByte(0x2FF0), 0x11u);
  EXPECT_EQ(reg(0), 0x1000u);
}

} // namespace
} // namespace e500test
} // namespace vorn
