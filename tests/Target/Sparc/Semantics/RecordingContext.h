//===- RecordingContext.h - A value context that records operations -------===//
//
// The second instantiation of the value-context semantics: nothing runs,
// every operation appends one line to a trace, as the translator's context
// emits one host operation per call. A value is a handle like the register
// allocator's: a constant, printed as its signed number (in hex beyond the
// range of simm13), or the result of an earlier operation, printed v0,
// v1 … in the order they were made.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SEMANTICS_RECORDINGCONTEXT_H
#define VORN_TESTS_TARGET_SPARC_SEMANTICS_RECORDINGCONTEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace sparctest {

class RecordingContext {
public:
  struct Symbol {
    bool isConstant = false;
    uint32_t data = 0; ///< the constant, or the number of the result
  };
  using Value = Symbol;
  using Pair = Symbol;
  using Icc = Symbol;

  Value constant(uint32_t k) { return {true, k}; }
  Value gpr(unsigned n) { return result("r" + std::to_string(n)); }
  void setGpr(unsigned n, Value v) {
    line("r" + std::to_string(n) + " = " + name(v));
  }
  Pair gprPair(unsigned n) { return result(pairName(n)); }
  void setGprPair(unsigned n, Pair v) { line(pairName(n) + " = " + name(v)); }

  Value add(Value a, Value b) { return binary(a, "+", b); }
  Value addCarry(Value a, Value b) {
    return result(name(a) + " + " + name(b) + " + C");
  }
  Value sub(Value a, Value b) { return binary(a, "-", b); }
  Value subBorrow(Value a, Value b) {
    return result(name(a) + " - " + name(b) + " - C");
  }
  Value bitAnd(Value a, Value b) { return binary(a, "&", b); }
  Value bitOr(Value a, Value b) { return binary(a, "|", b); }
  Value bitXor(Value a, Value b) { return binary(a, "^", b); }
  Value bitNot(Value a) { return result("~" + name(a)); }
  Value shiftLeft(Value a, Value n) { return binary(a, "<<", n); }
  Value shiftRight(Value a, Value n) { return binary(a, ">>", n); }
  Value shiftRightArith(Value a, Value n) { return binary(a, ">>a", n); }

  void iccFromAdd(Value, Value, Value r) { line("icc from add " + name(r)); }
  void iccFromSub(Value, Value, Value r) { line("icc from sub " + name(r)); }
  void iccFromLogic(Value r) { line("icc from logic " + name(r)); }
  Icc saveIcc() { return result("icc"); }
  void setOverflowIf(Value v) { line("V |= " + name(v) + " != 0"); }
  uint32_t trapIfOverflow(Icc saved, uint32_t tt) {
    line("trap " + std::to_string(tt) + " if V, icc = " + name(saved));
    return 0;
  }

  template <unsigned Size, bool Signed = false>
  uint32_t load(Value a, Value &v) {
    v = result("load" + bits(Size) + (Signed ? "s" : "") + " [" + name(a) +
               "]");
    return 0;
  }
  uint32_t loadPair(Value a, Pair &v) { return load<3>(a, v); }
  template <unsigned Size> uint32_t store(Value a, Value v) {
    line("store" + bits(Size) + " [" + name(a) + "] = " + name(v));
    return 0;
  }
  uint32_t storePair(Value a, Pair v) { return store<3>(a, v); }

  /// The trace, its lines joined by "; ".
  std::string text() const;

private:
  static std::string name(Value v);
  static std::string bits(unsigned size) { return std::to_string(8u << size); }
  static std::string pairName(unsigned n) {
    return "r" + std::to_string(n) + ":r" + std::to_string(n + 1);
  }
  Value result(const std::string &expression);
  Value binary(Value a, const char *op, Value b) {
    return result(name(a) + " " + op + " " + name(b));
  }
  void line(std::string text) { Lines.push_back(std::move(text)); }

  std::vector<std::string> Lines;
  uint32_t Results = 0;
};

} // namespace sparctest
} // namespace vorn

#endif
