//===- HitTrackingTest.cpp - What rax and rcx hold along emitted code -----===//
//
// The assembler keeps an access's hit across plain instructions that name
// neither rax, rcx nor the address's registers, through the jumps that
// reach a label and into another section and back; it drops it at
// anything else, at a label entered from elsewhere and where the paths
// that meet hold different hits. A jump back to a label that took a hit,
// bringing none, marks the code unsound. Followed dry, the code is the
// same to the tracker and nothing is encoded.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/HitTracking.h"

#include <gtest/gtest.h>

#include <vector>

using namespace asmjit;

namespace emugen {
namespace {

class HitTracking : public ::testing::Test {
protected:
  void SetUp() override {
    code.init(Environment::host());
    code.attach(&a);
    code.newSection(&cold, ".cold", SIZE_MAX, SectionFlags::kExecutable, 16);
    a.startTracking();
    key.size = 1;
    key.base = uint8_t(x86::Gp::kIdR9);
    key.index = uint8_t(x86::Gp::kIdR8);
    other = key;
    other.displacement = 1;
  }

  CodeHolder code;
  HitTrackingAssembler a;
  Section *cold = nullptr;
  AccessKey key, other;
};

TEST_F(HitTracking, PlainInstructionsOfOtherRegistersKeepTheHit) {
  a.setHit(key);
  a.test(x86::r10d, x86::r10d);
  a.mov(x86::r11d, x86::ebx);
  a.add(x86::qword_ptr(x86::rdi, 8), 1);
  a.cmp(x86::r9d, 0x19);
  EXPECT_TRUE(a.holdsHit(key));
  EXPECT_FALSE(a.holdsHit(other));
}

TEST_F(HitTracking, WritesOfTheScratchOrTheAddressAndOtherInstructionsDropIt) {
  struct Case {
    const char *name;
    void (*emit)(x86::Assembler &);
  };
  const Case cases[] = {
      {"rcx written", [](x86::Assembler &a) { a.mov(x86::ecx, 1); }},
      {"al set", [](x86::Assembler &a) { a.seto(x86::al); }},
      {"rax read", [](x86::Assembler &a) { a.mov(x86::ebx, x86::eax); }},
      {"rcx in an address",
       [](x86::Assembler &a) { a.mov(x86::ebx, x86::dword_ptr(x86::rcx)); }},
      {"base written", [](x86::Assembler &a) { a.add(x86::r9d, 1); }},
      {"index written", [](x86::Assembler &a) { a.lea(x86::r8d, x86::ptr(x86::rbx, 1)); }},
      {"lahf", [](x86::Assembler &a) { a.lahf(); }},
      {"call", [](x86::Assembler &a) { a.call(x86::rbx); }},
      {"a shift by cl", [](x86::Assembler &a) { a.shl(x86::ebx, x86::cl); }},
      {"imul", [](x86::Assembler &a) { a.imul(x86::ebx, x86::r10d); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    a.setHit(key);
    c.emit(a);
    EXPECT_FALSE(a.holdsHit(key));
  }
}

TEST_F(HitTracking, PathsThatMeetKeepOnlyTheHitTheyAllHold) {
  // A miss path's poisoned rcx meets the hit; a jump around a plain
  // instruction keeps it; a path without the hit drops it.
  Label done = a.newLabel(), skip = a.newLabel(), end = a.newLabel();
  a.setHit(key);
  Section *hot = a.currentSection();
  a.section(cold);
  a.mov(x86::ecx, -1);
  a.setPoisoned();
  a.jmp(done);
  a.section(hot);
  EXPECT_TRUE(a.holdsHit(key)) << "the section's own state comes back";
  a.bind(done);
  EXPECT_TRUE(a.holdsHit(key));
  a.jz(skip);
  a.test(x86::ebx, x86::ebx);
  a.bind(skip);
  EXPECT_TRUE(a.holdsHit(key));
  a.jz(end);
  a.mov(x86::eax, 0);
  a.bind(end);
  EXPECT_FALSE(a.holdsHit(key));
  // Two different hits.
  Label both = a.newLabel();
  a.setHit(key);
  a.jz(both);
  a.setHit(other);
  a.bind(both);
  EXPECT_FALSE(a.holdsHit(key));
  EXPECT_FALSE(a.holdsHit(other));
  EXPECT_FALSE(a.unsound);
}

TEST_F(HitTracking, AfterAnUnconditionalJumpALabelTakesWhatItsJumpsBring) {
  Label next = a.newLabel(), fresh = a.newLabel();
  a.setHit(key);
  a.jnz(next);
  a.mov(x86::eax, 1);
  a.jmp(x86::rax);
  a.bind(next);
  EXPECT_TRUE(a.holdsHit(key));
  a.jmp(x86::qword_ptr(x86::rdi, 16));
  a.bind(fresh);
  EXPECT_FALSE(a.holdsHit(key)) << "nothing reaches it yet";
}

TEST_F(HitTracking, ALabelEnteredFromElsewhereHoldsNoHit) {
  Label entry = a.newLabel(), slot = a.newLabel();
  a.setHit(key);
  a.markEntry(entry);
  a.bind(entry);
  EXPECT_FALSE(a.holdsHit(key));
  a.setHit(key);
  Section *hot = a.currentSection();
  a.section(cold);
  a.embedLabel(slot, 8);
  a.section(hot);
  a.bind(slot);
  EXPECT_FALSE(a.holdsHit(key));
  EXPECT_FALSE(a.unsound);
}

TEST_F(HitTracking, AJumpBackBringingLessThanTheLabelTookIsUnsound) {
  Label head = a.newLabel(), kept = a.newLabel();
  a.setHit(key);
  a.bind(head);
  a.test(x86::ebx, x86::ebx);
  a.jz(head);
  EXPECT_FALSE(a.unsound) << "the same hit comes back";
  a.forget();
  a.bind(kept);
  a.jz(kept);
  EXPECT_FALSE(a.unsound) << "a label that took nothing takes any jump";
  a.mov(x86::ecx, 0);
  a.jnz(head);
  EXPECT_TRUE(a.unsound);
  a.startTracking();
  EXPECT_FALSE(a.unsound);
}

TEST_F(HitTracking, ADisabledBlockHoldsNoHit) {
  a.hitsDisabled = true;
  a.setHit(key);
  EXPECT_FALSE(a.holdsHit(key));
}

TEST_F(HitTracking, ADryPassFollowsTheCodeAsEncodingDoesAndEncodesNothing) {
  // What the tracker finds along a few paths, a jump back that brings
  // less than its label took among them.
  auto follow = [this](HitTrackingAssembler &as, Section *coldSection) {
    std::vector<int> seen;
    Label head = as.newLabel(), next = as.newLabel(), slot = as.newLabel();
    as.setHit(key);
    as.bind(head);
    as.jnz(next);
    as.add(x86::ebx, 1);
    as.bind(next);
    seen.push_back(as.holdsHit(key));
    Section *hot = as.currentSection();
    as.section(coldSection);
    as.embedLabel(slot, 8);
    seen.push_back(as.holdsHit(key));
    as.section(hot);
    seen.push_back(as.holdsHit(key));
    as.lock().add(x86::dword_ptr(x86::rdi), 1);
    seen.push_back(as.instOptions() == InstOptions::kNone);
    seen.push_back(as.holdsHit(key));
    as.mov(x86::ecx, 0);
    as.jz(head);
    seen.push_back(as.unsound);
    return seen;
  };
  std::vector<int> encoded = follow(a, cold);
  EXPECT_EQ(encoded, (std::vector<int>{1, 0, 1, 1, 1, 1}));
  EXPECT_NE(code.textSection()->bufferSize(), 0u);

  CodeHolder dryCode;
  dryCode.init(Environment::host());
  HitTrackingAssembler dry;
  dryCode.attach(&dry);
  Section *dryCold = nullptr;
  dryCode.newSection(&dryCold, ".cold", SIZE_MAX, SectionFlags::kExecutable,
                     16);
  dry.startTracking();
  dry.dry = true;
  EXPECT_EQ(follow(dry, dryCold), encoded);
  EXPECT_EQ(dryCode.textSection()->bufferSize(), 0u);
  EXPECT_EQ(dryCold->bufferSize(), 0u);
  EXPECT_EQ(dryCode.labelCount(), 0u) << "its labels are the tracker's";
}

} // namespace
} // namespace emugen
