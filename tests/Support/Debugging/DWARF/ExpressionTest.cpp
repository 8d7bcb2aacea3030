//===- ExpressionTest.cpp - The DWARF expression machine ------------------===//

#include "DwarfTestSupport.h"

#include "vorn/Support/Debugging/DWARF/DwarfExpr.h"

#include <map>

using namespace vorn;
using namespace vorn::dwarf;

namespace {

/// Registers r hold 0x1000 * r; memory words hold their address + 1.
class FakeContext : public Context {
public:
  // The kind is SK_U32, so the deref case shows that the result takes its kind from the context:
  // const4u pushes 0x2000 and the word read there is 0x2001.
  Value getMemoryValue(uint64_t address) const override {
    return Value(Value::VK_Scalar, Scalar(Scalar::SK_U32, address + 1));
  }
  // The size is mixed into the number so that a wrong operand shows: lit5 with deref_size 2 must
  // give 5 * 100 + 2 = 502.
  Value getMemoryValueSize(uint64_t address, uint8_t size) const override {
    return Value(Value::VK_Scalar, Scalar(Scalar::SK_U64, address * 100 + size));
  }
  Value getMemorySpaceValue(uint64_t address, uint64_t space) const override {
    return Value(Value::VK_Scalar, Scalar(Scalar::SK_U64, address + space));
  }
  Value getMemorySpaceValueSize(uint64_t, uint64_t, uint8_t) const override {
    return Value();
  }
  Value getRegisterValue(int r) const override {
    // An empty Value stands for a register the context cannot supply. Register 64 is still valid,
    // while the failure case bregx 0x50 asks for register 80 and must end the evaluation.
    if (r < 0 || r > 64)
      return Value();
    return Value(Value::VK_Scalar, Scalar(Scalar::SK_U32, 0x1000u * unsigned(r)));
  }
  Value getTLSAddress(uint64_t) const override { return Value(); }
};

struct Case {
  const char *name;
  std::vector<uint8_t> expr;
  Value::ValueKind kind;
  // Compared with u64(), so negative results are written sign-extended to 64 bits: const1s of 0xfe
  // is -2, written ~uint64_t(1).
  uint64_t value;
  Scalar::ScalarKind scalarKind;
};

TEST(DwarfExpression, OperationsLeaveTheirResult) {
  // Operands of more than one byte are big-endian, as in 0x12 0x34 for 0x1234. Branch offsets
  // count from the byte after the operand: in "bra taken" the offset 1 jumps over lit5 to the nop
  // and leaves 6. In "div is unsigned" the SLEB128 byte 0x7c is -4, and 0xfffffffffffffffc / 2
  // gives 0x7ffffffffffffffe.
  const Case cases[] = {
      {"minus wraps", {0x31, 0x32, 0x1c}, Value::VK_Scalar, ~uint64_t(0), Scalar::SK_U64},
      {"lt is signed", {0x11, 0x7f, 0x31, 0x2d}, Value::VK_Scalar, 1, Scalar::SK_U32},
      {"div is unsigned", {0x11, 0x7c, 0x32, 0x1b}, Value::VK_Scalar, 0x7ffffffffffffffe, Scalar::SK_U64},
      {"const2u", {0x0a, 0x12, 0x34}, Value::VK_Scalar, 0x1234, Scalar::SK_U16},
      {"const1s", {0x09, 0xfe}, Value::VK_Scalar, ~uint64_t(1), Scalar::SK_I8},
      {"addr", {0x03, 0x40, 0x00, 0x10, 0x00}, Value::VK_MemLoc, 0x40001000, Scalar::SK_U64},
      {"shl modulo 64", {0x31, 0x08, 65, 0x24}, Value::VK_Scalar, 2, Scalar::SK_U64},
      {"shra keeps the sign", {0x11, 0x70, 0x32, 0x26}, Value::VK_Scalar, ~uint64_t(3), Scalar::SK_I64},
      {"reg", {0x58}, Value::VK_RegLoc, 8, Scalar::SK_I32},
      {"regx", {0x90, 0x40}, Value::VK_RegLoc, 64, Scalar::SK_U64},
      {"breg", {0x7e, 0x6c}, Value::VK_MemLoc, 0x1000u * 14 - 20, Scalar::SK_U64},
      {"bregx", {0x92, 0x1e, 0x08}, Value::VK_MemLoc, 0x1000u * 30 + 8, Scalar::SK_U64},
      {"deref", {0x0c, 0, 0, 0x20, 0, 0x06}, Value::VK_Scalar, 0x2001, Scalar::SK_U32},
      {"deref_size", {0x35, 0x94, 2}, Value::VK_Scalar, 502, Scalar::SK_U64},
      {"xderef", {0x31, 0x35, 0x18}, Value::VK_Scalar, 6, Scalar::SK_U64},
      {"plus_uconst", {0x31, 0x23, 0x80, 0x01}, Value::VK_Scalar, 129, Scalar::SK_U64},
      {"pick", {0x31, 0x32, 0x33, 0x15, 2}, Value::VK_Scalar, 1, Scalar::SK_I32},
      {"rot", {0x31, 0x32, 0x33, 0x17}, Value::VK_Scalar, 2, Scalar::SK_I32},
      {"swap", {0x31, 0x32, 0x16}, Value::VK_Scalar, 1, Scalar::SK_I32},
      {"bra taken", {0x36, 0x31, 0x28, 0x00, 0x01, 0x35, 0x96}, Value::VK_Scalar, 6, Scalar::SK_I32},
      {"bra not taken", {0x36, 0x30, 0x28, 0x00, 0x01, 0x35, 0x96}, Value::VK_Scalar, 5, Scalar::SK_I32},
      {"skip", {0x2f, 0x00, 0x01, 0x35, 0x36}, Value::VK_Scalar, 6, Scalar::SK_I32},
      {"unknown opcode takes no operand", {0xe0, 0x37}, Value::VK_Scalar, 7, Scalar::SK_I32},
      {"implicit value", {0x9e, 2, 0xbe, 0xef}, Value::VK_Scalar, 0xbeef, Scalar::SK_U16},
      {"abs", {0x11, 0x7d, 0x19}, Value::VK_Scalar, 3, Scalar::SK_I64},
      {"neg", {0x33, 0x1f}, Value::VK_Scalar, ~uint64_t(2), Scalar::SK_U64},
  };
  FakeContext context;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case keeps stack entries left by one expression out of the next.
    ExpressionVM vm(&context);
    vm.runExpr(c.expr, 0, c.expr.size());
    Value r = vm.result();
    EXPECT_EQ(r.Kind, c.kind);
    EXPECT_EQ(r.S.u64(), c.value);
    EXPECT_EQ(r.S.Kind, c.scalarKind);
  }
}

TEST(DwarfExpression, FrameBaseAndCallFrameAddress) {
  FakeContext context;
  ExpressionVM vm(&context);
  std::vector<uint8_t> fbreg = {0x91, 0x6c};
  // The expression is fbreg with the SLEB128 offset 0x6c, which is -20. Without a frame base it
  // must print this message and push nothing.
  EXPECT_EQ(test::captureErrs([&] { vm.runExpr(fbreg, 0, 2); }),
            "invalid fbreg\n");
  EXPECT_TRUE(vm.stack().empty());
  // The last argument is the frame base, so the result is the memory location 0x5000 - 20 =
  // 0x4fec.
  vm.runExpr(fbreg, 0, 2, std::nullopt, std::nullopt, uint64_t(0x5000));
  EXPECT_EQ(vm.result().Kind, Value::VK_MemLoc);
  EXPECT_EQ(vm.result().S.u64(), 0x5000u - 20);
  vm.reset();

  CFI_Rules rules;
  // The CFA is register 30 plus 64, which the fake registers turn into 0x1e000 + 0x40 = 0x1e040.
  rules.cfa = {CFA_RuleEntry::CAR_RegOffset, 30, 64};
  std::vector<uint8_t> cfa = {0x9c};
  vm.runExpr(cfa, 0, 1, std::nullopt, rules);
  EXPECT_EQ(vm.result().Kind, Value::VK_MemLoc);
  EXPECT_EQ(vm.result().S.u64(), 0x1000u * 30 + 64);
  vm.reset();

  // A register held in another register by the frame rules.
  rules.regs.resize(31);
  // The rule sends reads of register 14 to register 30, so breg14 with offset 0 must give 0x1e000
  // and not the 0xe000 that register 14 itself holds.
  rules.regs[14] = {CFI_RuleEntry::CRR_Register, 30, 0};
  std::vector<uint8_t> breg14 = {0x7e, 0x00};
  vm.runExpr(breg14, 0, 2, std::nullopt, rules);
  EXPECT_EQ(vm.result().S.u64(), 0x1000u * 30);
}

TEST(DwarfExpression, FailuresEndTheEvaluationWithAMessage) {
  struct Bad {
    const char *name;
    std::vector<uint8_t> expr;
    // Operands of a failed operation stay on the stack: division by zero leaves both, and a binary
    // operator with one operand leaves that one. The loop cases do not use this number.
    size_t stackLeft;
  };
  // Jumps must land inside the expression. In "skip to the end" the offset 0 leads to position 3,
  // which equals the size and already counts as a failure. In "endless loop" the offset 0xfffd is
  // -3 and leads from position 3 back to 0, so the machine itself has to stop the evaluation.
  const Bad cases[] = {
      {"deref of a location", {0x7e, 0x00, 0x06}, 1},
      {"drop on empty", {0x13}, 0},
      {"binary with one operand", {0x31, 0x22}, 1},
      {"pick too deep", {0x31, 0x15, 0x05}, 1},
      {"rot with two", {0x31, 0x32, 0x17}, 2},
      {"division by zero", {0x31, 0x30, 0x1b}, 2},
      {"skip to the end", {0x2f, 0x00, 0x00}, 0},
      {"skip before the start", {0x2f, 0xff, 0x00}, 0},
      {"endless loop", {0x2f, 0xff, 0xfd}, 0},
      {"loop that grows the stack", {0x31, 0x12, 0x2f, 0xff, 0xfc}, 0},
      {"operand cut off", {0x0c, 0x01}, 0},
      {"unknown register", {0x92, 0x50, 0x00}, 0},
      {"call2", {0x98, 0x00, 0x00}, 0},
      {"object address missing", {0x97}, 0},
      {"cfa without rules", {0x9c}, 0},
  };
  FakeContext context;
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.name);
    ExpressionVM vm(&context);
    std::string err =
        test::captureErrs([&] { vm.runExpr(c.expr, 0, c.expr.size()); });
    EXPECT_NE(err.find("exception during dwarf expression evaluation\n"),
              std::string::npos);
    // How deep the stack is when a loop is stopped depends on the machine's limits, so cases with
    // "loop" in their name check the message alone. A new case with that word in its name loses
    // the depth check too.
    if (std::string(c.name).find("loop") == std::string::npos) {
      EXPECT_EQ(vm.stack().size(), c.stackLeft);
    }
  }
  ExpressionVM vm(&context);
  // Asking for the result of an empty stack is allowed and yields an invalid value.
  EXPECT_EQ(vm.result().Kind, Value::VK_Invalid);
  std::vector<uint8_t> two = {0x31, 0x32};
  test::captureErrs([&] { vm.runExpr(two, 1, 5); });
  EXPECT_TRUE(vm.stack().empty()) << "a range outside the bytes runs nothing";
}

TEST(DwarfExpression, PiecesSurviveReset) {
  FakeContext context;
  ExpressionVM vm(&context);
  // const2s pushes 0x1234 and piece 2 moves its two low bytes, high byte first, into the piece
  // buffer. reset() empties the stack but must keep that buffer.
  std::vector<uint8_t> expr = {0x0b, 0x12, 0x34, 0x93, 0x02};
  vm.runExpr(expr, 0, expr.size());
  vm.reset();
  EXPECT_TRUE(vm.stack().empty());
  EXPECT_EQ(vm.pieces(), (std::vector<uint8_t>{0x12, 0x34}));
}

TEST(DwarfScalar, KindsAndOperators) {
  Scalar s;
  s = (signed char)-1;
  EXPECT_EQ(s.Kind, Scalar::SK_I8);
  // u64() sign-extends signed kinds, so an 8-bit -1 reads as all ones.
  EXPECT_EQ(s.u64(), ~uint64_t(0));
  s = (unsigned short)0xffff;
  EXPECT_EQ(s.u64(), 0xffffu);
  s = true;
  EXPECT_EQ(s.Kind, Scalar::SK_U32);
  s = 1.5f;
  EXPECT_EQ(s.Kind, Scalar::SK_F32);
  EXPECT_EQ(s.real(), 1.5);
  Scalar a(Scalar::SK_U32, 0x80000000u), b(Scalar::SK_U8, 4);
  // The kind of the left operand selects the shift: unsigned values fill with zeros, while the
  // SK_I32 value -16 below keeps its sign and becomes -1.
  a >>= b;
  EXPECT_EQ(a.u64(), 0x08000000u);
  Scalar c(Scalar::SK_I32, uint64_t(-16));
  c >>= b;
  EXPECT_EQ(c.i64(), -1);
  Value v(Value::VK_RegLoc, Scalar(Scalar::SK_I32, 3));
  // The accessors check the kind, so a register location is readable through regLoc() alone among
  // these three.
  EXPECT_THROW(v.scalar(), std::runtime_error);
  EXPECT_THROW(v.memLoc(), std::runtime_error);
  EXPECT_EQ(v.regLoc().u64(), 3u);
}

} // namespace
