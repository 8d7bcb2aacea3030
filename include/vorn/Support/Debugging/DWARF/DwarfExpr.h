//===- DwarfExpr.h - The DWARF expression machine ---------------*- C++ -*-===//
//
// A typed scalar, a tagged evaluation value, the abstract target access and
// the stack machine that runs DWARF 2 to 4 expressions against it. Operands
// inside expressions are big-endian and addresses 32 bits, as on SPARC.
//
// Kinds never change arithmetic: every operation works on the 64-bit value.
// The binary operators give SK_U64, the comparisons SK_U32 1 or 0 from a
// signed comparison; division and remainder are unsigned.
//
// runExpr never throws: every failure inside an expression (a wrong operand
// kind, a stack that runs short, a branch out of range, an expression that
// runs too long) is reported on the error stream and ends that evaluation,
// leaving the stack as it was at the failure.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_DWARFEXPR_H
#define VORN_SUPPORT_DEBUGGING_DWARF_DWARFEXPR_H

#include "vorn/Compiler.h"
#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {
namespace dwarf {

class VORN_API Scalar {
public:
  enum ScalarKind : uint32_t {
    SK_U8 = 0,
    SK_I8 = 1,
    SK_U16 = 2,
    SK_I16 = 3,
    SK_U32 = 4,
    SK_I32 = 5,
    SK_U64 = 6,
    SK_I64 = 7,
    SK_F32 = 8,
    SK_F64 = 9,
  };

  ScalarKind Kind = SK_I32;
  /// The integer extended to 64 bits by its kind's signedness, or the bits
  /// of a double for the real kinds.
  uint64_t Bits = 0;

  Scalar() = default;
  Scalar(ScalarKind kind, uint64_t bits) : Kind(kind), Bits(bits) {}

  Scalar &operator=(bool v);
  Scalar &operator=(unsigned char v);
  Scalar &operator=(signed char v);
  Scalar &operator=(unsigned short v);
  Scalar &operator=(short v);
  Scalar &operator=(unsigned int v);
  Scalar &operator=(int v);
  Scalar &operator=(unsigned long v);
  Scalar &operator=(long v);
  Scalar &operator=(float v);
  Scalar &operator=(double v);
  Scalar &operator=(const Scalar &other) = default;
  Scalar(const Scalar &other) = default;

  uint8_t u8() const { return uint8_t(Bits); }
  int8_t i8() const { return int8_t(Bits); }
  uint16_t u16() const { return uint16_t(Bits); }
  int16_t i16() const { return int16_t(Bits); }
  uint32_t u32() const { return uint32_t(Bits); }
  int32_t i32() const { return int32_t(Bits); }
  uint64_t u64() const { return Bits; }
  int64_t i64() const { return int64_t(Bits); }
  bool boolean() const { return Bits != 0; }
  /// The value of a real kind.
  double real() const;

  Scalar &operator+=(const Scalar &other);
  Scalar &operator&=(const Scalar &other);
  Scalar &operator<<=(const Scalar &other);
  /// Logical for the unsigned kinds, arithmetic for the signed ones; the
  /// real kinds stay as they are.
  Scalar &operator>>=(const Scalar &other);
  Scalar &sra(const Scalar &other);
  Scalar &srl(const Scalar &other);
  Scalar &abs();
};

VORN_API Scalar operator==(const Scalar &a, const Scalar &b);
VORN_API Scalar operator!=(const Scalar &a, const Scalar &b);
VORN_API Scalar operator<(const Scalar &a, const Scalar &b);
VORN_API Scalar operator<=(const Scalar &a, const Scalar &b);
VORN_API Scalar operator>(const Scalar &a, const Scalar &b);
VORN_API Scalar operator>=(const Scalar &a, const Scalar &b);
VORN_API Scalar operator&(const Scalar &a, const Scalar &b);
VORN_API Scalar operator|(const Scalar &a, const Scalar &b);
VORN_API Scalar operator^(const Scalar &a, const Scalar &b);
VORN_API Scalar operator+(const Scalar &a, const Scalar &b);
VORN_API Scalar operator-(const Scalar &a, const Scalar &b);
VORN_API Scalar operator*(const Scalar &a, const Scalar &b);
/// Throw std::runtime_error for a zero divisor.
VORN_API Scalar operator/(const Scalar &a, const Scalar &b);
VORN_API Scalar operator%(const Scalar &a, const Scalar &b);
VORN_API Scalar operator>>(const Scalar &a, const Scalar &b);
VORN_API Scalar operator<<(const Scalar &a, const Scalar &b);
VORN_API Scalar operator-(const Scalar &a);
VORN_API Scalar operator~(const Scalar &a);

class Context;

class VORN_API Value {
public:
  enum ValueKind : uint32_t {
    VK_Invalid = 0,
    VK_Scalar = 1,
    VK_RegLoc = 2,
    VK_MemLoc = 3,
  };

  ValueKind Kind = VK_Invalid;
  Scalar S;
  const Context *Ctx = nullptr;

  Value() = default;
  Value(ValueKind kind, Scalar s, const Context *ctx = nullptr)
      : Kind(kind), S(s), Ctx(ctx) {}

  /// Throw std::runtime_error when the value is of another kind.
  const Scalar &scalar() const;
  const Scalar &memLoc() const;
  const Scalar &regLoc() const;
  /// The value a location refers to, read through the value's context; a
  /// scalar is copied without context.
  Value getReferredValue() const;
};

/// Target access for the expression machine.
class VORN_API Context {
public:
  virtual ~Context();
  virtual Value getMemoryValue(uint64_t address) const = 0;
  virtual Value getMemoryValueSize(uint64_t address, uint8_t size) const = 0;
  virtual Value getMemorySpaceValue(uint64_t address, uint64_t space) const = 0;
  virtual Value getMemorySpaceValueSize(uint64_t address, uint64_t space,
                                        uint8_t size) const = 0;
  virtual Value getRegisterValue(int dwarfRegister) const = 0;
  virtual Value getTLSAddress(uint64_t offset) const = 0;
};

class VORN_API ExpressionVM {
public:
  /// More operations than this in one evaluation end it: branches can loop.
  static constexpr uint64_t MaxOperations = 1u << 16;

  explicit ExpressionVM(const Context *context) : Ctx(context) {}

  void runExpr(const std::vector<uint8_t> &bytes, uint64_t offset,
               uint64_t length, std::optional<uint64_t> objectAddress = {},
               std::optional<CFI_Rules> rules = {},
               std::optional<uint64_t> frameBase = {});
  /// The top of the stack; VK_Invalid when the stack is empty.
  Value result() const;
  void reset() { Stack.clear(); }

  const std::vector<Value> &stack() const { return Stack; }
  const std::vector<uint8_t> &pieces() const { return Pieces; }

private:
  void run(const std::vector<uint8_t> &bytes, uint64_t offset, uint64_t length,
           const std::optional<uint64_t> &objectAddress,
           const std::optional<CFI_Rules> &rules,
           const std::optional<uint64_t> &frameBase);
  /// The context; throws when the machine has none.
  const Context &target() const;
  Value pop();
  const Value &top(size_t depth = 0) const;
  void push(Value::ValueKind kind, Scalar s) { Stack.push_back({kind, s, Ctx}); }
  void pushNoContext(Value::ValueKind kind, Scalar s) {
    Stack.push_back({kind, s, nullptr});
  }

  const Context *Ctx;
  std::vector<Value> Stack;
  std::vector<uint8_t> Pieces;
};

} // namespace dwarf
} // namespace vorn

#endif
