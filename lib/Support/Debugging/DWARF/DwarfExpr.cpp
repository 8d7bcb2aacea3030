//===- DwarfExpr.cpp - Scalars, values and the expression machine ---------===//

#include "vorn/Support/Debugging/DWARF/DwarfExpr.h"

#include "vorn/Support/MemoryBufferStream.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

// Evaluates DWARF expressions on a stack of tagged values. A Scalar holds 64 raw bits plus a kind,
// a Value marks such a Scalar as a plain number, a memory address or a register number, and
// ExpressionVM decodes opcodes that push and combine Values. runExpr wraps run and catches what it
// throws, so a malformed expression ends in a message instead of an exception. Registers and
// memory are reached through the Context, which target() insists on. Afterwards the outcome is
// read with result(), or from Pieces when DW_OP_piece has split a value into bytes.
uint64_t doubleBits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Only the low six bits count, so a shift by 65 acts as a shift by 1. C++ leaves shifting a 64-bit
// value by 64 or more undefined, and the mask keeps the operand below that.
unsigned shiftCount(const Scalar &s) { return unsigned(s.Bits & 63); }

// Tags the results of the two-operand arithmetic operators, which are U64 whatever kinds went in.
Scalar u64(uint64_t v) { return Scalar(Scalar::SK_U64, v); }
Scalar u32Bool(bool v) { return Scalar(Scalar::SK_U32, v ? 1 : 0); }

} // namespace

Scalar &Scalar::operator=(bool v) { return *this = Scalar(SK_U32, v); }
Scalar &Scalar::operator=(unsigned char v) { return *this = Scalar(SK_U8, v); }
// Signed sources pass through int64_t first, so the sign fills all 64 bits: -1 is stored as
// 0xFFFFFFFFFFFFFFFF, not 0xFF. The 64-bit arithmetic and sra depend on that.
Scalar &Scalar::operator=(signed char v) {
  return *this = Scalar(SK_I8, uint64_t(int64_t(v)));
}
Scalar &Scalar::operator=(unsigned short v) {
  return *this = Scalar(SK_U16, v);
}
Scalar &Scalar::operator=(short v) {
  return *this = Scalar(SK_I16, uint64_t(int64_t(v)));
}
Scalar &Scalar::operator=(unsigned int v) { return *this = Scalar(SK_U32, v); }
Scalar &Scalar::operator=(int v) {
  return *this = Scalar(SK_I32, uint64_t(int64_t(v)));
}
Scalar &Scalar::operator=(unsigned long v) {
  return *this = Scalar(SK_U64, v);
}
Scalar &Scalar::operator=(long v) { return *this = Scalar(SK_I64, uint64_t(v)); }
// A float is widened and stored as the bits of a double, so real() can decode SK_F32 and SK_F64 in
// the same way.
Scalar &Scalar::operator=(float v) {
  return *this = Scalar(SK_F32, doubleBits(double(v)));
}
Scalar &Scalar::operator=(double v) {
  return *this = Scalar(SK_F64, doubleBits(v));
}

// Copies the bytes instead of converting the number, the inverse of doubleBits. It gives a
// meaningful result only for a Scalar stored from a float or double.
double Scalar::real() const {
  double v;
  std::memcpy(&v, &Bits, sizeof v);
  return v;
}

// The compound operators work on the raw bits and keep the left operand's kind, unlike the free
// operators below, which return U64. Bits is not cut to the width of the kind: a U8 of 255 plus 1
// holds 256.
Scalar &Scalar::operator+=(const Scalar &other) {
  Bits += other.Bits;
  return *this;
}

Scalar &Scalar::operator&=(const Scalar &other) {
  Bits &= other.Bits;
  return *this;
}

Scalar &Scalar::operator<<=(const Scalar &other) {
  Bits <<= shiftCount(other);
  return *this;
}

// The left operand's kind picks the shift: unsigned kinds fill with zeros, signed ones copy the
// sign bit. Other kinds, such as the floating ones, come back unchanged.
Scalar &Scalar::operator>>=(const Scalar &other) {
  switch (Kind) {
  case SK_U8:
  case SK_U16:
  case SK_U32:
  case SK_U64:
    return srl(other);
  case SK_I8:
  case SK_I16:
  case SK_I32:
  case SK_I64:
    return sra(other);
  default:
    return *this;
  }
}

Scalar &Scalar::sra(const Scalar &other) {
  // The cast to int64_t makes the shift copy the sign bit, so -8 shifted by 1 gives -4. On the
  // unsigned Bits alone it would bring in a zero and yield a huge positive number.
  Bits = uint64_t(int64_t(Bits) >> shiftCount(other));
  return *this;
}

Scalar &Scalar::srl(const Scalar &other) {
  Bits >>= shiftCount(other);
  return *this;
}

Scalar &Scalar::abs() {
  // The sign is taken from bit 63 whatever the kind. Negating as unsigned avoids signed overflow:
  // the smallest int64_t has no positive counterpart and keeps its bit pattern.
  if (int64_t(Bits) < 0)
    Bits = 0 - Bits;
  return *this;
}

// The six comparisons read both sides through i64(), whatever their kinds, and return a U32 of 1
// or 0, which DW_OP_bra can then test as a condition.
Scalar operator==(const Scalar &a, const Scalar &b) {
  return u32Bool(a.i64() == b.i64());
}
Scalar operator!=(const Scalar &a, const Scalar &b) {
  return u32Bool(a.i64() != b.i64());
}
Scalar operator<(const Scalar &a, const Scalar &b) {
  return u32Bool(a.i64() < b.i64());
}
Scalar operator<=(const Scalar &a, const Scalar &b) {
  return u32Bool(a.i64() <= b.i64());
}
Scalar operator>(const Scalar &a, const Scalar &b) {
  return u32Bool(a.i64() > b.i64());
}
Scalar operator>=(const Scalar &a, const Scalar &b) {
  return u32Bool(a.i64() >= b.i64());
}
Scalar operator&(const Scalar &a, const Scalar &b) { return u64(a.Bits & b.Bits); }
Scalar operator|(const Scalar &a, const Scalar &b) { return u64(a.Bits | b.Bits); }
Scalar operator^(const Scalar &a, const Scalar &b) { return u64(a.Bits ^ b.Bits); }
Scalar operator+(const Scalar &a, const Scalar &b) { return u64(a.Bits + b.Bits); }
// Unsigned arithmetic wraps modulo 2^64, so 3 - 5 yields the bits of -2 and a later addition of 5
// gives 3 again.
Scalar operator-(const Scalar &a, const Scalar &b) { return u64(a.Bits - b.Bits); }
Scalar operator*(const Scalar &a, const Scalar &b) { return u64(a.Bits * b.Bits); }
Scalar operator/(const Scalar &a, const Scalar &b) {
  // Integer division by zero is undefined in C++, so it becomes an exception, which runExpr turns
  // into a message. The remainder operator needs the same guard.
  if (b.Bits == 0)
    throw std::runtime_error("division by zero in DWARF expression");
  return u64(a.Bits / b.Bits);
}
Scalar operator%(const Scalar &a, const Scalar &b) {
  if (b.Bits == 0)
    throw std::runtime_error("division by zero in DWARF expression");
  return u64(a.Bits % b.Bits);
}
// Always fills with zeros, even for a signed left operand; use >>= or sra where the sign must
// survive.
Scalar operator>>(const Scalar &a, const Scalar &b) {
  return u64(a.Bits >> shiftCount(b));
}
Scalar operator<<(const Scalar &a, const Scalar &b) {
  return u64(a.Bits << shiftCount(b));
}
Scalar operator-(const Scalar &a) { return u64(0 - a.Bits); }
Scalar operator~(const Scalar &a) { return u64(~a.Bits); }

// S carries the payload for all three kinds, so these accessors check the tag first. Without that,
// a register number could be taken for an address or for a plain number.
const Scalar &Value::scalar() const {
  if (Kind != VK_Scalar)
    throw std::runtime_error(
        "scalar() called on DWARF Value which is not VK_Scalar");
  return S;
}

const Scalar &Value::memLoc() const {
  if (Kind != VK_MemLoc)
    throw std::runtime_error(
        "memLoc() called on DWARF Value which is not VK_MemLoc");
  return S;
}

const Scalar &Value::regLoc() const {
  if (Kind != VK_RegLoc)
    throw std::runtime_error(
        "regLoc() called on DWARF Value which is not VK_RegLoc");
  return S;
}

// Turns a location into what it holds: a memory location is read at its address, a register
// location by its number, and a scalar already is its own value. With no Ctx, or for any other
// kind, the result is a default Value, on which scalar() may not be relied.
Value Value::getReferredValue() const {
  switch (Kind) {
  case VK_Scalar:
    return Value(VK_Scalar, S);
  case VK_MemLoc:
    return Ctx ? Ctx->getMemoryValue(S.u64()) : Value();
  case VK_RegLoc:
    return Ctx ? Ctx->getRegisterValue(S.i32()) : Value();
  default:
    return Value();
  }
}

Context::~Context() = default;

// Copies the top without popping, so it can be called repeatedly. An empty stack gives a default
// Value, not an exception.
Value ExpressionVM::result() const {
  return Stack.empty() ? Value() : Stack.back();
}

// Opcodes that need registers or memory fetch the Context through here, so an expression made only
// of constants and arithmetic still runs without one.
const Context &ExpressionVM::target() const {
  if (!Ctx)
    throw std::runtime_error("DWARF expression without a target");
  return *Ctx;
}

Value ExpressionVM::pop() {
  if (Stack.empty())
    throw std::runtime_error("DWARF expression stack underflow");
  // The copy has to come before pop_back(), which destroys the element.
  Value v = Stack.back();
  Stack.pop_back();
  return v;
}

// Depth counts down from the top: on [a, b, c], top(0) is c and top(1) is b. The result refers
// into Stack, so callers copy what they need before popping. The bounds check also makes a bare
// call useful as an underflow test.
const Value &ExpressionVM::top(size_t depth) const {
  if (depth >= Stack.size())
    throw std::runtime_error("DWARF expression stack underflow");
  return Stack[Stack.size() - 1 - depth];
}

// Nothing is rolled back when run throws: values and pieces produced up to that point stay, and
// result() then reports whatever is on top.
void ExpressionVM::runExpr(const std::vector<uint8_t> &bytes, uint64_t offset,
                           uint64_t length,
                           std::optional<uint64_t> objectAddress,
                           std::optional<CFI_Rules> rules,
                           std::optional<uint64_t> frameBase) {
  try {
    run(bytes, offset, length, objectAddress, rules, frameBase);
  } catch (...) {
    errs() << "exception during dwarf expression evaluation\n";
  }
}

void ExpressionVM::run(const std::vector<uint8_t> &bytes, uint64_t offset,
                       uint64_t length,
                       const std::optional<uint64_t> &objectAddress,
                       const std::optional<CFI_Rules> &rules,
                       const std::optional<uint64_t> &frameBase) {
  // An empty expression is valid and leaves the stack alone. It must be tested before the bounds
  // check, which would reject an offset equal to the buffer size.
  if (length == 0)
    return;
  // Comparing against the remaining bytes avoids computing offset + length, which could wrap. With
  // 10 bytes, offset 8 and length 3, 3 exceeds 2 and the call throws.
  if (offset >= bytes.size() || length > bytes.size() - offset)
    throw std::runtime_error("DWARF expression outside its bytes");
  using VS = utils::VectorStream;
  VS in(bytes);
  in.swapBytes = true;
  in.position = offset;
  const uint64_t end = offset + length;

  // Applies a two-operand opcode with the deeper entry on the left: [7, 3] under 0x1c gives 7 - 3
  // = 4. Both operands are copied and op is run before the stack changes, so a wrong kind or a
  // zero divisor throws with the operands still in place.
  auto binary = [this](Scalar (*op)(const Scalar &, const Scalar &)) {
    Scalar b = top(0).scalar();
    Scalar a = top(1).scalar();
    Scalar r = op(a, b);
    Stack.pop_back();
    Stack.back() = Value(Value::VK_Scalar, r);
  };
  // The delta counts from the byte after the operand, which must already have been read. An opcode
  // at 10 with its operand at 11 and 12 leaves position at 13, so a delta of -5 resumes at 8.
  auto branch = [&in, &bytes](int16_t delta) {
    int64_t target = int64_t(in.position) + delta;
    if (target < 0 || uint64_t(target) >= bytes.size())
      throw std::runtime_error("vectorstream: invalid seek relative length");
    in.position = uint64_t(target);
  };
  // Pushes the address formed by a register's content plus a signed offset. When unwind rules are
  // given, one of kind CRR_Register says the value now lives in another register, which is read
  // instead; other kinds leave the number as it was.
  auto registerRule = [this, &rules](uint64_t reg, int64_t offset,
                                     bool extended) {
    if (rules) {
      CFI_RuleEntry rule = rules->rule(reg);
      if (extended)
        std::fprintf(stderr, "bregx remap %u\n", unsigned(rule.kind));
      else
        std::fprintf(stderr, "breg remap %u %llu %llu\n", unsigned(rule.kind),
                     (unsigned long long)reg, (unsigned long long)rule.value);
      if (rule.kind == CFI_RuleEntry::CRR_Register)
        reg = rule.value;
    }
    Scalar base = target().getRegisterValue(int(reg)).scalar();
    // The offset is added as 64-bit two's complement, so a base of 0x1000 with offset -16 gives
    // 0xFF0.
    push(Value::VK_MemLoc, u64((base + Scalar(Scalar::SK_I64, uint64_t(offset))).u64()));
  };

  uint64_t operations = 0;
  while (in.position < end) {
    // A backward branch can loop forever, so the number of executed opcodes is capped. Repeated
    // passes over the same opcode count each time.
    if (++operations > MaxOperations)
      throw std::runtime_error("DWARF expression runs too long");
    uint8_t op;
    in >> op;
    // The literal is encoded in the opcode itself, with no operand: 0x35 pushes 5.
    if (op >= 0x30 && op <= 0x4f) {
      push(Value::VK_Scalar, Scalar(Scalar::SK_I32, op - 0x30u));
      continue;
    }
    // Pushes the register's number, not its content: 0x53 names register 3. The register is read
    // only when getReferredValue() is called on the Value.
    if (op >= 0x50 && op <= 0x6f) {
      push(Value::VK_RegLoc, Scalar(Scalar::SK_I32, op - 0x50u));
      continue;
    }
    // The register number is in the opcode and only the offset follows: 0x74 with operand 8
    // addresses the content of register 4 plus 8.
    if (op >= 0x70 && op <= 0x8f) {
      long offset;
      in >> VS::LEB128 >> offset;
      registerRule(op - 0x70u, offset, false);
      continue;
    }
    switch (op) {
    case 0x03: { // DW_OP_addr
      // The address operand is four bytes wide and is zero-extended to 64 bits.
      uint32_t address;
      in >> address;
      push(Value::VK_MemLoc, u64(address));
      break;
    }
    case 0x06: { // DW_OP_deref
      Scalar address = top().scalar();
      Stack.pop_back();
      push(Value::VK_Scalar, target().getMemoryValue(address.u64()).scalar());
      break;
    }
    // The constants from 0x08 to 0x11 differ only in width, sign and encoding. Each is tagged with
    // its own kind, and the narrow signed ones are sign-extended: 0xFE under 0x09 becomes -2,
    // under 0x08 it is 254.
    case 0x08: {
      uint8_t v;
      in >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_U8, v));
      break;
    }
    case 0x09: {
      int8_t v;
      in >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_I8, uint64_t(int64_t(v))));
      break;
    }
    case 0x0a: {
      uint16_t v;
      in >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_U16, v));
      break;
    }
    case 0x0b: {
      int16_t v;
      in >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_I16, uint64_t(int64_t(v))));
      break;
    }
    case 0x0c: {
      uint32_t v;
      in >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_U32, v));
      break;
    }
    case 0x0d: {
      int32_t v;
      in >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_I32, uint64_t(int64_t(v))));
      break;
    }
    case 0x0e: {
      // A long can be stored at fixed width or as LEB128, and its C++ type does not tell which, so
      // VS::Plain or VS::LEB128 is named before each such read.
      unsigned long v;
      in >> VS::Plain >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_U64, v));
      break;
    }
    case 0x0f: {
      long v;
      in >> VS::Plain >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_I64, uint64_t(v)));
      break;
    }
    case 0x10: {
      unsigned long v;
      in >> VS::LEB128 >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_U64, v));
      break;
    }
    case 0x11: {
      long v;
      in >> VS::LEB128 >> v;
      push(Value::VK_Scalar, Scalar(Scalar::SK_I64, uint64_t(v)));
      break;
    }
    // The whole Value is copied, so a duplicated location stays a location.
    case 0x12: // DW_OP_dup
      Stack.push_back(top());
      break;
    case 0x13: // DW_OP_drop
      pop();
      break;
    case 0x14: // DW_OP_over
      Stack.push_back(top(1));
      break;
    case 0x15: { // DW_OP_pick
      uint8_t index;
      in >> index;
      Stack.push_back(top(index));
      break;
    }
    case 0x16: // DW_OP_swap
      // Called only for its check: it throws unless two entries exist, which the indexing in the
      // swap relies on.
      top(1);
      std::swap(Stack[Stack.size() - 1], Stack[Stack.size() - 2]);
      break;
    case 0x17: { // DW_OP_rot
      // Ensures three entries before they are indexed. The top then sinks to third place: [x, y,
      // z] with z on top becomes [z, x, y].
      top(2);
      size_t n = Stack.size();
      Value first = Stack[n - 1], second = Stack[n - 2], third = Stack[n - 3];
      Stack[n - 1] = second;
      Stack[n - 2] = third;
      Stack[n - 3] = first;
      break;
    }
    case 0x18: { // DW_OP_xderef
      Scalar address = top(0).scalar();
      Scalar space = top(1).scalar();
      Stack.pop_back();
      Stack.pop_back();
      push(Value::VK_Scalar,
           target().getMemorySpaceValue(address.u64(), space.u64()).scalar());
      errs() << "DW_OP_xderef not supported\n";
      break;
    }
    case 0x19: // DW_OP_abs
      // Called for the kind check alone. The change is then made in place, so the scalar keeps its
      // kind.
      top().scalar();
      Stack.back().S.abs();
      break;
    case 0x1a:
      binary(operator&);
      break;
    case 0x1b:
      binary(operator/);
      break;
    case 0x1c:
      binary(static_cast<Scalar (*)(const Scalar &, const Scalar &)>(operator-));
      break;
    case 0x1d:
      binary(operator%);
      break;
    case 0x1e:
      binary(operator*);
      break;
    case 0x1f: // DW_OP_neg
      // The right side is evaluated first, as C++17 requires, so top() throws on an empty stack
      // before back() is touched.
      Stack.back() = Value(Value::VK_Scalar, -top().scalar());
      break;
    case 0x20: // DW_OP_not
      Stack.back() = Value(Value::VK_Scalar, ~top().scalar());
      break;
    case 0x21:
      binary(operator|);
      break;
    case 0x22:
      binary(static_cast<Scalar (*)(const Scalar &, const Scalar &)>(operator+));
      break;
    case 0x23: { // DW_OP_plus_uconst
      unsigned long constant;
      in >> VS::LEB128 >> constant;
      Stack.back() = Value(Value::VK_Scalar, top().scalar() + u64(constant));
      break;
    }
    case 0x24:
      binary(operator<<);
      break;
    case 0x25:
    case 0x26: { // DW_OP_shr, DW_OP_shra
      // Shifts the left operand in place, so it keeps its kind, whereas 0x24 goes through binary
      // and yields U64. Both kinds are checked before the count is popped.
      Scalar count = top(0).scalar();
      top(1).scalar();
      Stack.pop_back();
      if (op == 0x25)
        Stack.back().S.srl(count);
      else
        Stack.back().S.sra(count);
      break;
    }
    case 0x27:
      binary(operator^);
      break;
    case 0x28: { // DW_OP_bra
      // The operand is read before the condition is tested, so that a branch not taken continues
      // at the next opcode rather than inside the delta.
      int16_t delta;
      in >> delta;
      Scalar condition = top().scalar();
      Stack.pop_back();
      if (condition.boolean())
        branch(delta);
      break;
    }
    case 0x29:
      binary(operator==);
      break;
    case 0x2a:
      binary(operator>=);
      break;
    case 0x2b:
      binary(operator>);
      break;
    case 0x2c:
      binary(operator<=);
      break;
    case 0x2d:
      binary(operator<);
      break;
    case 0x2e:
      binary(operator!=);
      break;
    case 0x2f: { // DW_OP_skip
      int16_t delta;
      in >> delta;
      branch(delta);
      break;
    }
    case 0x90: { // DW_OP_regx
      unsigned long reg;
      in >> VS::LEB128 >> reg;
      push(Value::VK_RegLoc, Scalar(Scalar::SK_U64, reg));
      break;
    }
    case 0x91: { // DW_OP_fbreg
      long offset;
      in >> VS::LEB128 >> offset;
      // Without a frame base nothing is pushed and evaluation goes on with the next opcode,
      // whereas a missing object address at 0x97 throws.
      if (!frameBase) {
        errs() << "invalid fbreg\n";
        break;
      }
      push(Value::VK_MemLoc, u64(*frameBase + uint64_t(offset)));
      break;
    }
    case 0x92: { // DW_OP_bregx
      unsigned long reg;
      long offset;
      in >> VS::LEB128 >> reg >> VS::LEB128 >> offset;
      // The last argument only selects the trace text; the register lookup is the same as for the
      // short forms.
      registerRule(reg, offset, true);
      break;
    }
    case 0x93: { // DW_OP_piece
      unsigned long size;
      in >> VS::LEB128 >> size;
      // The bytes appended are those of the referred value, so a register or memory location is
      // read here.
      Value v = top().getReferredValue();
      for (uint64_t i = 0; i < size; ++i) {
        // Emits the most significant byte first: size 4 and value 0x11223344 use shifts 24, 16, 8
        // and 0 and append 11, 22, 33, 44. The mask keeps the shift count below 64.
        uint64_t shift = (8 * (size - 1 - i)) & 63;
        Pieces.push_back(uint8_t(v.scalar().u64() >> shift));
      }
      break;
    }
    case 0x94: { // DW_OP_deref_size
      uint8_t size;
      in >> size;
      Scalar address = top().scalar();
      Stack.pop_back();
      push(Value::VK_Scalar,
           target().getMemoryValueSize(address.u64(), size).scalar());
      break;
    }
    case 0x95: { // DW_OP_xderef_size
      uint8_t size;
      in >> size;
      // The address lies on top and the address space below it. Both are copied before the two
      // pops because top() returns references into the stack.
      Scalar address = top(0).scalar();
      Scalar space = top(1).scalar();
      Stack.pop_back();
      Stack.pop_back();
      push(Value::VK_Scalar,
           target().getMemorySpaceValueSize(address.u64(), space.u64(), size)
               .scalar());
      break;
    }
    case 0x96: // DW_OP_nop
      break;
    case 0x97: // DW_OP_push_object_address
      if (!objectAddress)
        throw std::runtime_error(
            "DW_OP_push_object_address without an object address");
      push(Value::VK_MemLoc, u64(*objectAddress));
      break;
    case 0x98:
    case 0x99:
    case 0x9a:
    case 0x9d:
      throw std::runtime_error("unsupported DWARF operation");
    case 0x9b: { // DW_OP_form_tls_address
      Scalar offset = top().scalar();
      Stack.pop_back();
      // The target's Value is pushed as it comes, so the target decides whether it is a number or
      // a location.
      Stack.push_back(target().getTLSAddress(offset.u64()));
      break;
    }
    case 0x9c: { // DW_OP_call_frame_cfa
      if (!rules)
        throw std::runtime_error(
            "DW_OP_call_frame_cfa without call frame rules");
      const CFA_RuleEntry &cfa = rules->cfa;
      // Only a CFA given as register plus offset can be computed here. One described by its own
      // expression gets a separate message, so that the two causes can be told apart.
      if (cfa.kind == CFA_RuleEntry::CAR_Expr)
        throw std::runtime_error(
            "DWARF: cannot handle CFA dwarf exprs at the moment");
      if (cfa.kind != CFA_RuleEntry::CAR_RegOffset)
        throw std::runtime_error("DWARF: DW_OP_call_frame_cfa with neither "
                                 "CAR_RegOffset nor CAR_Expr");
      // The register is read as 32 bits and the offset added in 64: 0x1000FF00 with offset 0x10
      // gives 0x1000FF10.
      uint32_t base = target().getRegisterValue(int(uint32_t(cfa.reg))).scalar().u32();
      push(Value::VK_MemLoc, u64(base + uint64_t(cfa.offset)));
      break;
    }
    case 0x9e: { // DW_OP_implicit_value
      unsigned long size;
      in >> VS::LEB128 >> size;
      Scalar::ScalarKind kind;
      // The size must match one of the integer kinds. Checking it first also bounds the loop below
      // to eight bytes.
      switch (size) {
      case 1:
        kind = Scalar::SK_U8;
        break;
      case 2:
        kind = Scalar::SK_U16;
        break;
      case 4:
        kind = Scalar::SK_U32;
        break;
      case 8:
        kind = Scalar::SK_U64;
        break;
      default:
        throw std::runtime_error("unsupported DWARF operation");
      }
      uint64_t value = 0;
      for (unsigned long i = 0; i < size; ++i) {
        uint8_t byte;
        in >> byte;
        // Assembles the value with its first byte as the most significant: the bytes 12 34 give
        // 0x1234.
        value = (value << 8) | byte;
      }
      push(Value::VK_Scalar, Scalar(kind, value));
      break;
    }
    case 0x9f: // DW_OP_stack_value
    default:
      break;
    }
  }
}

} // namespace dwarf
} // namespace vorn
