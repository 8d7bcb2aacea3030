//===- SpecialOperandTest.cpp - Zeros, denormals, infinities, NaNs --------===//
//
// The special-operand layer of the four arithmetic operations, as grids
// worked out by hand: rows are the class of a (zero, denormal, normal,
// special), columns the class of b, with the operands' signs mixed so that
// every cell shows which sign its result takes. Then the single cases where
// the unit's rounding, tininess and conversions differ from IEEE 754.
//
//===----------------------------------------------------------------------===//
#include "Operations.h"

#include <gtest/gtest.h>

using namespace vorn::powerpc::e500;
using namespace vorn::powerpc::e500::testing;

namespace {

// Short names for the flags an Outcome carries. A table entry ORs together the whole set it
// expects, so OV | NX means both flags and no others.
constexpr uint8_t OV = FlagOverflow, UF = FlagUnderflow, DZ = FlagDivideByZero,
                  NV = FlagInvalid, NX = FlagInexact, RC = FlagRoundCarry;
constexpr uint8_t Nearest = RoundNearEven, Zero = RoundTowardZero, Up = RoundTowardPlusInfinity,
                  Down = RoundTowardMinusInfinity;

// The largest finite single has exponent field 0xFE and an all-ones fraction. It stands where IEEE
// 754 would deliver an infinity or, in sums, a NaN. The constants are 64 bits wide so that single
// and double patterns fit the same table fields.
constexpr uint64_t Max32 = 0x7F7FFFFF, NegMax32 = 0xFF7FFFFF;
constexpr uint64_t Max64 = 0x7FEFFFFFFFFFFFFF, NegMax64 = 0xFFEFFFFFFFFFFFFF;
// A zero of each precision with only its sign bit set. Many entries differ from 0 in nothing but
// this bit, so results have to be compared as patterns: a floating-point comparison would treat -0
// and +0 as equal.
constexpr uint64_t NegZero32 = 0x80000000, NegZero64 = 0x8000000000000000;

// One operation with its operands and the sixteen expected results. cells[i][j] holds rows[i] op
// columns[j] in that order, so for subtraction and division the row is the minuend or dividend and
// the column the subtrahend or divisor.
struct Grid {
  Op op;
  uint64_t rows[4]; // a: zero, denormal, normal, special
  uint64_t columns[4]; // b: zero, denormal, normal, special
  // Result bits and flags for rounding to nearest. In another mode some zero signs differ, so
  // these cells cannot serve as expectations for the other three modes.
  Outcome cells[4][4];
};

// a: +0, a negative denormal, 1.0, -infinity; b: -0, a positive denormal,
// -2.0, a positive quiet NaN.
constexpr uint64_t RowsF32[4] = {0x00000000, 0x80000005, 0x3F800000, 0xFF800000};
// Except for the normal pair, each class has the opposite sign only by position: +0 faces -0, a
// negative denormal a positive one, and -infinity a positive NaN. A result sign therefore tells
// which operand it came from, or that it is the product of both signs.
constexpr uint64_t ColumnsF32[4] = {0x80000000, 0x00000007, 0xC0000000, 0x7FC00000};
constexpr uint64_t RowsF64[4] = {0, 0x8000000000000005, 0x3FF0000000000000, 0xFFF0000000000000};
// The double operands mirror the single ones class by class and sign by sign, so a double grid can
// be read next to its single counterpart and any difference in a cell is a difference between the
// precisions.
constexpr uint64_t ColumnsF64[4] = {NegZero64, 0x0000000000000007, 0xC000000000000000,
                                    0x7FF8000000000000};

// In sums and differences a special a fixes the result's sign, whatever b is; otherwise a special
// b does, reversed for subtraction: 1.0 + NaN gives Max32, 1.0 - NaN gives NegMax32. Products and
// quotients take the exclusive or of both signs, even when the magnitude becomes zero. A denormal
// counts as a zero of its sign and adds NV: -denormal + -2.0 is 0xC0000000 with NV. Zero times
// special is a zero rather than a NaN, as -infinity * -0 = +0 shows, and special over special is a
// signed zero too.
const Grid Grids[] = {
    {Op::Add32, {RowsF32[0], RowsF32[1], RowsF32[2], RowsF32[3]},
     {ColumnsF32[0], ColumnsF32[1], ColumnsF32[2], ColumnsF32[3]},
     {{{0, 0}, {0, NV}, {0xC0000000, 0}, {Max32, NV}},
      {{0, NV}, {0, NV}, {0xC0000000, NV}, {Max32, NV}},
      {{0x3F800000, 0}, {0x3F800000, NV}, {0xBF800000, 0}, {Max32, NV}},
      {{NegMax32, NV}, {NegMax32, NV}, {NegMax32, NV}, {NegMax32, NV}}}},
    {Op::Sub32, {RowsF32[0], RowsF32[1], RowsF32[2], RowsF32[3]},
     {ColumnsF32[0], ColumnsF32[1], ColumnsF32[2], ColumnsF32[3]},
     {{{0, 0}, {0, NV}, {0x40000000, 0}, {NegMax32, NV}},
      {{0, NV}, {0, NV}, {0x40000000, NV}, {NegMax32, NV}},
      {{0x3F800000, 0}, {0x3F800000, NV}, {0x40400000, 0}, {NegMax32, NV}},
      {{NegMax32, NV}, {NegMax32, NV}, {NegMax32, NV}, {NegMax32, NV}}}},
    {Op::Mul32, {RowsF32[0], RowsF32[1], RowsF32[2], RowsF32[3]},
     {ColumnsF32[0], ColumnsF32[1], ColumnsF32[2], ColumnsF32[3]},
     {{{NegZero32, 0}, {0, NV}, {NegZero32, 0}, {0, NV}},
      {{0, NV}, {NegZero32, NV}, {0, NV}, {NegZero32, NV}},
      {{NegZero32, 0}, {0, NV}, {0xC0000000, 0}, {Max32, NV}},
      {{0, NV}, {NegZero32, NV}, {Max32, NV}, {NegMax32, NV}}}},
    {Op::Div32, {RowsF32[0], RowsF32[1], RowsF32[2], RowsF32[3]},
     {ColumnsF32[0], ColumnsF32[1], ColumnsF32[2], ColumnsF32[3]},
     {{{NegMax32, NV}, {Max32, NV}, {NegZero32, 0}, {0, NV}},
      {{Max32, NV}, {NegMax32, NV}, {0, NV}, {NegZero32, NV}},
      {{NegMax32, DZ}, {Max32, NV}, {0xBF000000, 0}, {0, NV}},
      {{Max32, NV}, {NegMax32, NV}, {Max32, NV}, {NegZero32, NV}}}},
    // Double precision sums of zeros keep a negative sign when both are.
    {Op::Add64, {RowsF64[0], RowsF64[1], RowsF64[2], RowsF64[3]},
     {ColumnsF64[0], ColumnsF64[1], ColumnsF64[2], ColumnsF64[3]},
     {{{0, 0}, {0, NV}, {0xC000000000000000, 0}, {Max64, NV}},
      {{NegZero64, NV}, {0, NV}, {0xC000000000000000, NV}, {Max64, NV}},
      {{0x3FF0000000000000, 0}, {0x3FF0000000000000, NV}, {0xBFF0000000000000, 0}, {Max64, NV}},
      {{NegMax64, NV}, {NegMax64, NV}, {NegMax64, NV}, {NegMax64, NV}}}},
    {Op::Sub64, {RowsF64[0], RowsF64[1], RowsF64[2], RowsF64[3]},
     {ColumnsF64[0], ColumnsF64[1], ColumnsF64[2], ColumnsF64[3]},
     {{{0, 0}, {0, NV}, {0x4000000000000000, 0}, {NegMax64, NV}},
      {{0, NV}, {NegZero64, NV}, {0x4000000000000000, NV}, {NegMax64, NV}},
      {{0x3FF0000000000000, 0}, {0x3FF0000000000000, NV}, {0x4008000000000000, 0}, {NegMax64, NV}},
      {{NegMax64, NV}, {NegMax64, NV}, {NegMax64, NV}, {NegMax64, NV}}}},
    {Op::Mul64, {RowsF64[0], RowsF64[1], RowsF64[2], RowsF64[3]},
     {ColumnsF64[0], ColumnsF64[1], ColumnsF64[2], ColumnsF64[3]},
     {{{NegZero64, 0}, {0, NV}, {NegZero64, 0}, {0, NV}},
      {{0, NV}, {NegZero64, NV}, {0, NV}, {NegZero64, NV}},
      {{NegZero64, 0}, {0, NV}, {0xC000000000000000, 0}, {Max64, NV}},
      {{0, NV}, {NegZero64, NV}, {Max64, NV}, {NegMax64, NV}}}},
    {Op::Div64, {RowsF64[0], RowsF64[1], RowsF64[2], RowsF64[3]},
     {ColumnsF64[0], ColumnsF64[1], ColumnsF64[2], ColumnsF64[3]},
     {{{NegMax64, NV}, {Max64, NV}, {NegZero64, 0}, {0, NV}},
      {{Max64, NV}, {NegMax64, NV}, {0, NV}, {NegZero64, NV}},
      {{NegMax64, DZ}, {Max64, NV}, {0xBFE0000000000000, 0}, {0, NV}},
      {{Max64, NV}, {NegMax64, NV}, {Max64, NV}, {NegZero64, NV}}}},
};

// Runs the 16 cells of each of the eight grids, 128 calls in all, in rounding to nearest, the mode
// the cells were written for.
TEST(EmbeddedFloatSpecialOperands, EveryClassPairGivesItsTableResult) {
  // Indexed by both row and column, so the order has to match that of Grid::rows and
  // Grid::columns; otherwise a failure would be reported under the wrong class.
  static const char *const classes[] = {"zero", "denormal", "normal", "special"};
  for (const Grid &grid : Grids)
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) {
        // The loops share one assertion, so the trace is what identifies a failing cell, for
        // instance the operation's name followed by "denormal, normal".
        SCOPED_TRACE(std::string(opName(grid.op)) + " " + classes[row] + ", " + classes[column]);
        // Compares the entire Outcome, so an extra or missing flag fails the cell just as wrong
        // bits do.
        EXPECT_EQ(apply(grid.op, Nearest, grid.rows[row], grid.columns[column]),
                  grid.cells[row][column]);
      }
}

// A property check that needs no expected values: 8 grids, 4 modes, 16 pairs and 2 orders make
// 1024 calls. It reuses the grids' operands only and ignores their cells, which hold for one mode.
TEST(EmbeddedFloatSpecialOperands, NoArithmeticResultIsAnInfinityOrANaN) {
  // Every class pair in every mode and both operand orders.
  for (const Grid &grid : Grids)
    for (uint8_t mode : {Nearest, Zero, Up, Down})
      for (uint64_t a : grid.rows)
        for (uint64_t b : grid.columns)
          for (int swapped = 0; swapped < 2; ++swapped) {
            // Swapping matters for subtraction and division, where it yields pairs the grids lack:
            // 1.0 / -0 becomes -0 / 1.0, and -infinity - NaN becomes NaN - -infinity. For sums and
            // products it checks that the rule holds from either side.
            uint64_t x = swapped ? b : a, y = swapped ? a : b;
            uint64_t bits = apply(grid.op, mode, x, y).bits;
            // Relies on the order of the Op enumerators: the four single operations of the grids
            // have to come before Add64 and the four double ones at or after it. With another
            // order the exponent would be cut from the wrong bit positions and the check would
            // lose its meaning.
            bool wide = grid.op >= Op::Add64;
            // The shift binds tighter than the mask, so this moves the exponent down and then
            // drops the sign. For Max32 the result is 0xFE, and for 0x7FC00000 it is 0xFF.
            uint64_t exponent = wide ? (bits >> 52 & 0x7FF) : (bits >> 23 & 0xFF);
            // Infinities and NaNs are exactly the patterns with an all-ones exponent, so one
            // comparison excludes both without looking at the fraction.
            EXPECT_NE(exponent, wide ? 0x7FFu : 0xFFu)
                << opName(grid.op) << " " << std::hex << x << ", " << y;
          }
}

// One call of apply with its full expected Outcome, for behaviour that a pair of operand classes
// cannot express: particular values, rounding modes, and operations with a single operand.
struct Case {
  Op op;
  // The F32ToI32MinMag kind of operation truncates whatever is given here: its rows pass Nearest,
  // and 0.75 still becomes 0 where rounding to nearest would give 1.
  uint8_t mode;
  // Patterns of the operation's own operand type, an integer for the I32 and UI32 sources.
  // Conversions read only a, and their rows leave b at 0.
  uint64_t a, b;
  // For comparisons the bits are the truth value, 1 or 0; for conversions to integers they are the
  // 32-bit integer, negative ones included, as in uint32_t(-3).
  Outcome expected;
  const char *what;
};

// Neighbouring rows often differ in one property. 0x3FFFFFFF + 0x33800000 is 2 - 2^-23 + 2^-24,
// halfway between 0x3FFFFFFF and 2.0; the tie goes to the even 0x40000000 and sets RC, while
// truncation keeps 0x3FFFFFFF without it. Likewise 0x00800000 * 0.5 is exactly 2^-127 and stays
// the denormal 0x00400000, but 0x00800001 * 0.5 adds 2^-150, below the last denormal place 2^-149,
// and so becomes zero with UF and no NX.
const Case Cases[] = {
    // Zero signs.
    {Op::Add32, Nearest, NegZero32, NegZero32, {0, 0}, "-0 + -0 single"},
    {Op::Add32, Down, NegZero32, NegZero32, {0, 0}, "-0 + -0 single, down"},
    {Op::Add64, Nearest, NegZero64, NegZero64, {NegZero64, 0}, "-0 + -0 double"},
    {Op::Add64, Down, NegZero64, NegZero64, {0, 0}, "-0 + -0 double, down"},
    {Op::Add32, Down, 0, NegZero32, {NegZero32, 0}, "+0 + -0 single, down"},
    {Op::Sub32, Down, 0, 0, {NegZero32, 0}, "+0 - +0 single, down"},
    {Op::Sub64, Down, 0, 0, {NegZero64, 0}, "+0 - +0 double, down"},
    {Op::Sub32, Down, NegZero32, 0, {0, 0}, "-0 - +0 single, down"},
    {Op::Sub64, Down, NegZero64, 0, {0, 0}, "-0 - +0 double, down"},
    {Op::Sub32, Down, 0x80000005, 0x80000003, {NegZero32, NV}, "denormals leave only a sign"},
    {Op::Sub32, Down, 0x00000005, 0x80000003, {0, NV}, "denormals leave only a sign, +"},
    {Op::Sub32, Nearest, 0xBF800000, 0xBF800000, {NegZero32, 0}, "-1 - -1 single"},
    {Op::Sub64, Nearest, 0xBFF0000000000000, 0xBFF0000000000000, {0, 0}, "-1 - -1 double"},
    {Op::Add32, Nearest, 0xBF800000, 0x3F800000, {0, 0}, "-1 + 1 single"},
    {Op::Add32, Down, 0x3F800000, 0xBF800000, {NegZero32, 0}, "1 + -1 single, down"},
    {Op::Sub64, Down, 0x3FF0000000000000, 0x3FF0000000000000, {NegZero64, 0}, "1 - 1 double, down"},
    // Special operands.
    {Op::Add32, Nearest, 0x7F800000, 0x3F800000, {Max32, NV}, "+inf + 1"},
    {Op::Add32, Nearest, 0xFFC00000, 0x3F800000, {NegMax32, NV}, "negative NaN + 1"},
    {Op::Add32, Nearest, 0x00000001, 0x3F800000, {0x3F800000, NV}, "denormal + 1"},
    {Op::Div32, Nearest, 0x3F800000, NegZero32, {NegMax32, DZ}, "1 / -0"},
    {Op::Div32, Nearest, 0, 0, {Max32, NV}, "0 / 0"},
    {Op::Div32, Nearest, 0x7F800000, 0x7F800000, {0, NV}, "inf / inf"},
    {Op::Mul32, Nearest, 0, 0x7F800000, {0, NV}, "0 * inf"},
    {Op::Mul32, Nearest, 0x7F800000, 0x00000001, {0, NV}, "inf * denormal"},
    {Op::Sub64, Nearest, 0x0008000000000000, 0x3FF0000000000000, {0xBFF0000000000000, NV},
     "denormal (bit 51 only) - 1"},
    {Op::Mul64, Nearest, 0x0008000000000000, 0x3FF0000000000000, {0, NV},
     "denormal (bit 51 only) * 1"},
    // Overflow: the largest finite value in every mode.
    {Op::Mul32, Nearest, 0x7F000000, 0x40000000, {Max32, OV | NX}, "2^127 * 2, nearest"},
    {Op::Mul32, Zero, 0x7F000000, 0x40000000, {Max32, OV | NX}, "2^127 * 2, zero"},
    {Op::Mul32, Up, 0x7F000000, 0x40000000, {Max32, OV | NX}, "2^127 * 2, up"},
    {Op::Mul32, Down, 0x7F000000, 0x40000000, {Max32, OV | NX}, "2^127 * 2, down"},
    {Op::Mul32, Up, 0xFF000000, 0x40000000, {NegMax32, OV | NX}, "-2^127 * 2, up"},
    {Op::Add64, Nearest, 0x7FE0000000000000, 0x7FE0000000000000, {Max64, OV | NX},
     "2^1023 + 2^1023"},
    {Op::Div64, Up, 0x7FE0000000000000, 0x3FE0000000000000, {Max64, OV | NX}, "2^1023 / 0.5"},
    // The top binade of single precision flags overflow when inexact.
    {Op::Add32, Nearest, 0x7F000000, 0x3F800000, {0x7F000000, NX | OV}, "2^127 + 1"},
    {Op::Add32, Nearest, 0x7F000000, 0x7E800000, {0x7F400000, 0}, "2^127 + 2^126 exact"},
    {Op::Add64, Nearest, 0x7FE0000000000000, 0x3FF0000000000000, {0x7FE0000000000000, NX},
     "2^1023 + 1"},
    // Rounding carry into the next binade (single precision only).
    {Op::Add32, Nearest, 0x3FFFFFFF, 0x33800000, {0x40000000, NX | RC}, "carry to 2.0"},
    {Op::Add32, Zero, 0x3FFFFFFF, 0x33800000, {0x3FFFFFFF, NX}, "no carry toward zero"},
    {Op::I32ToF32, Nearest, 0x7FFFFFFF, 0, {0x4F000000, NX | RC}, "int max to single"},
    {Op::Add64, Nearest, 0x3FFFFFFFFFFFFFFF, 0x3CA0000000000000, {0x4000000000000000, NX},
     "no carry flag in double"},
    // Tiny results.
    {Op::Mul32, Nearest, 0x00800000, 0x3F000000, {0x00400000, 0}, "exact denormal product"},
    {Op::Mul32, Nearest, 0x00800001, 0x3F000000, {0, UF}, "inexact denormal product"},
    {Op::Mul32, Down, 0x80800000, 0x3F7FFFFF, {NegZero32, UF}, "just below -2^-126, down"},
    {Op::Mul64, Nearest, 0x0010000000000000, 0x3FE0000000000000, {0, UF}, "tiny double product"},
    {Op::Sub64, Nearest, 0x0018000000000000, 0x0010000000000001, {0x0007FFFFFFFFFFFF, 0},
     "exact double difference of equal exponents stays denormal"},
    {Op::Sub64, Nearest, 0x0020000000000000, 0x001FFFFFFFFFFFFF, {0, UF},
     "tiny double difference of different exponents"},
    {Op::Sub32, Nearest, 0x00C00000, 0x00800001, {0x003FFFFF, 0}, "exact single difference"},
    {Op::Div32, Nearest, 0x00800000, 0x3F800000, {0, 0}, "2^-126 / 1"},
    {Op::Div32, Nearest, 0x00800000, 0x40000000, {0, 0}, "2^-126 / 2"},
    {Op::Div32, Nearest, 0x80C00000, 0x40000000, {0x80600000, 0},
     "exact denormal quotient, not a power of two"},
    {Op::Div64, Nearest, 0x0010000000000000, 0x3FF0000000000000, {0x0010000000000000, 0},
     "2^-1022 / 1"},
    // The modes no instruction selects.
    {Op::Add32, RoundNearMaxMagnitude, 0x3F800000, 0x33800000, {0x3F800001, NX}, "tie away"},
    {Op::Add32, Nearest, 0x3F800000, 0x33800000, {0x3F800000, NX}, "tie to even"},
    {Op::Add32, RoundOdd, 0x3F800000, 0x33000000, {0x3F800001, NX}, "to odd"},
    {Op::Mul32, RoundOdd, 0x3FC00000, 0x40000000, {0x40400000, 0}, "to odd, exact"},
    {Op::F32ToI32, RoundOdd, 0xC0600000, 0, {uint32_t(-3), NX}, "-3.5 to odd"},
    {Op::F32ToI32, RoundNearMaxMagnitude, 0xC0200000, 0, {uint32_t(-3), NX}, "-2.5 away"},
    // Conversions keep infinities and NaNs.
    {Op::F64ToF32, Nearest, 0x7FF0000000000000, 0, {0x7F800000, 0}, "+inf to single"},
    {Op::F64ToF32, Nearest, 0x47F0000000000000, 0, {Max32, OV | NX}, "2^128 to single"},
    {Op::F64ToF32, Nearest, 0x36A0000000000000, 0, {0x00000001, 0}, "2^-149 to single"},
    {Op::F64ToF32, Nearest, 0x36A8000000000000, 0, {0, UF}, "1.5 * 2^-149 to single"},
    {Op::F64ToF32, Nearest, 0x0000000000000001, 0, {0, UF}, "double denormal to single"},
    {Op::F64ToF32, Nearest, 0x7FF0000000000001, 0, {0x7FC00000, NV}, "signaling NaN"},
    {Op::F64ToF32, Nearest, 0xFFF8000020000000, 0, {0xFFC00001, 0}, "quiet NaN payload"},
    {Op::F32ToF64, Nearest, 0x00000001, 0, {0x36A0000000000000, 0}, "smallest denormal"},
    {Op::F32ToF64, Nearest, 0x80400000, 0, {0xB800000000000000, 0}, "negative denormal"},
    {Op::F32ToF64, Nearest, 0xFF800001, 0, {0xFFF8000020000000, NV}, "signaling NaN widened"},
    {Op::F32ToF64, Nearest, 0xFF800000, 0, {0xFFF0000000000000, 0}, "-inf widened"},
    {Op::I32ToF32, Nearest, 0x80000000, 0, {0xCF000000, 0}, "int min to single"},
    {Op::UI32ToF32, Zero, 0xFFFFFFFF, 0, {0x4F7FFFFF, NX}, "uint max toward zero"},
    {Op::I32ToF64, Nearest, 0x80000000, 0, {0xC1E0000000000000, 0}, "int min to double"},
    {Op::UI32ToF64, Nearest, 0xFFFFFFFF, 0, {0x41EFFFFFFFE00000, 0}, "uint max to double"},
    // Conversions to integers.
    {Op::F32ToI32, Nearest, 0x7FC00000, 0, {0x80000000, NV}, "NaN to int"},
    {Op::F32ToI32, Nearest, 0x7F800000, 0, {0x7FFFFFFF, NV}, "+inf to int"},
    {Op::F32ToUI32, Nearest, 0x7FC00000, 0, {0, NV}, "NaN to uint"},
    {Op::F32ToUI32, Nearest, 0xBE800000, 0, {0, NX}, "-0.25 to uint"},
    {Op::F32ToUI32, Down, 0xBE800000, 0, {0, NV}, "-0.25 to uint, down"},
    {Op::F32ToUI32, Nearest, 0xBF800000, 0, {0, NV}, "-1 to uint"},
    {Op::F32ToUI32, Down, NegZero32, 0, {0, 0}, "-0 to uint, down"},
    {Op::F64ToUI32, Nearest, 0x41E65A0BC0000000, 0, {3000000000u, 0}, "3e9 to uint"},
    {Op::F64ToI32, Nearest, 0xC1E0000000100000, 0, {0x80000000, NX}, "-2^31 - 0.5 to even"},
    {Op::F64ToI32, Nearest, 0x7FF8000000000000, 0, {0x80000000, NV}, "double NaN to int"},
    {Op::F32ToI32MinMag, Nearest, 0xCF000000, 0, {0x80000000, 0}, "-2^31 truncated"},
    {Op::F32ToI32MinMag, Nearest, 0xCF000001, 0, {0x80000000, NV}, "below -2^31 truncated"},
    {Op::F32ToI32MinMag, Nearest, 0x4F000000, 0, {0x7FFFFFFF, NV}, "2^31 truncated"},
    {Op::F32ToI32MinMag, Nearest, 0x7FC00000, 0, {0x80000000, NV}, "NaN truncated"},
    {Op::F32ToI32MinMag, Nearest, 0x3F400000, 0, {0, NX}, "0.75 truncated"},
    {Op::F32ToI32MinMag, Nearest, 0x00000001, 0, {0, NX}, "denormal truncated"},
    {Op::F64ToI32MinMag, Nearest, 0xC1E0000000100000, 0, {0x80000000, NX}, "-2^31 - 0.5 truncated"},
    {Op::F64ToI32MinMag, Nearest, 0xC1E0000000200000, 0, {0x80000000, NV}, "-2^31 - 1 truncated"},
    {Op::F64ToI32MinMag, Nearest, 0xFFF8000000000000, 0, {0x80000000, NV}, "double NaN truncated"},
    {Op::F32ToUI32MinMag, Nearest, 0xBF000000, 0, {0, NX}, "-0.5 truncated to uint"},
    {Op::F32ToUI32MinMag, Nearest, 0xBF800000, 0, {0, NV}, "-1 truncated to uint"},
    {Op::F32ToUI32MinMag, Nearest, 0x4F7FFFFF, 0, {0xFFFFFF00, 0}, "largest single below 2^32"},
    {Op::F32ToUI32MinMag, Nearest, 0x4F800000, 0, {0xFFFFFFFF, NV}, "2^32 truncated to uint"},
    {Op::F32ToUI32MinMag, Nearest, 0x7FC00000, 0, {0, NV}, "NaN truncated to uint"},
    {Op::F64ToUI32MinMag, Nearest, 0x41EFFFFFFFFFFFFF, 0, {0xFFFFFFFF, NX}, "just below 2^32"},
    {Op::F64ToUI32MinMag, Nearest, 0x41F0000000000000, 0, {0xFFFFFFFF, NV}, "2^32 to uint"},
    {Op::F64ToUI32MinMag, Nearest, 0x7FF0000000000000, 0, {0xFFFFFFFF, NV}, "+inf to uint"},
    // Comparisons keep IEEE rules.
    {Op::Eq32, Nearest, 0x7F800000, 0x7F800000, {1, 0}, "inf == inf"},
    {Op::Eq32, Nearest, 0x7FC00000, 0x7FC00000, {0, 0}, "quiet NaN == itself"},
    {Op::Eq32, Nearest, 0x7F800001, 0x3F800000, {0, NV}, "signaling NaN == 1"},
    {Op::Lt32, Nearest, 0x7FC00000, 0x3F800000, {0, NV}, "quiet NaN < 1"},
    {Op::Le32, Nearest, 0x3F800000, 0x7FC00000, {0, NV}, "1 <= quiet NaN"},
    {Op::Eq32, Nearest, NegZero32, 0, {1, 0}, "-0 == +0"},
    {Op::Lt32, Nearest, NegZero32, 0, {0, 0}, "-0 < +0"},
    {Op::Le32, Nearest, NegZero32, 0, {1, 0}, "-0 <= +0"},
    {Op::Lt32, Nearest, 0x00000001, 0x00000002, {1, 0}, "denormals by value"},
    {Op::Lt32, Nearest, 0xFF800000, 0xFF7FFFFF, {1, 0}, "-inf < -max"},
    {Op::Eq64, Nearest, 0x7FF4000000000000, 0x7FF4000000000000, {0, NV}, "signaling double NaN"},
    {Op::Lt64, Nearest, 0x8000000000000001, 0, {1, 0}, "negative denormal < +0"},
    {Op::Le64, Nearest, 0x7FF0000000000000, 0x7FEFFFFFFFFFFFFF, {0, 0}, "inf <= max"},
};

// The two precisions do not share all rules, so a row for one says nothing about the other: 2^127
// + 1 in single returns 0x7F000000 with NX | OV, while 2^1023 + 1 in double gives NX alone. A
// change to one precision should be checked against its own rows.
TEST(EmbeddedFloatEdgeCases, GiveTheUnitsBitsAndFlags) {
  for (const Case &c : Cases) {
    // Many rows share an operation and a mode, so the description is what tells them apart in a
    // failure message.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply(c.op, c.mode, c.a, c.b), c.expected);
  }
}

// Calls the library functions directly with a state kept across several calls, since the tables
// look at one operation at a time.
TEST(EmbeddedFloatState, FlagsAccumulateAndTheModeComesFromTheState) {
  // The flags come first and the rounding mode second. Starting with a flag that none of the
  // following calls raises makes it visible if one of them overwrote the flags instead of adding
  // to them.
  sf_ctxt_t state{FlagDivideByZero, RoundTowardZero};
  // 1.0 / 3.0 never terminates in binary and the discarded part is more than half a unit, so
  // truncation and rounding to nearest give different last digits. That makes the quotient show
  // which mode was read from the state.
  float32_t third = f32_div(&state, {0x3F800000}, {0x40400000});
  EXPECT_EQ(third.v, 0x3EAAAAAAu); // toward zero, not 0x3EAAAAAB
  // The division adds its own flag to the one set beforehand.
  EXPECT_EQ(state.exceptionFlags, FlagDivideByZero | FlagInexact);
  // Integer conversions take their mode as an argument, not the state's.
  EXPECT_EQ(f32_to_i32(&state, {0x3FC00000}, RoundNearEven, false), 2);
  // 1.5 is a tie that becomes 2 under nearest-even and 1 under truncation. The call before this
  // one returns 2 although the state still says RoundTowardZero, which proves that the argument
  // decides.
  EXPECT_EQ(f32_to_i32(&state, {0x3FC00000}, RoundTowardZero, false), 1);
  // Inexact was already set by the division, so this shows that the two conversions clear nothing
  // and add no flag of another kind.
  EXPECT_EQ(state.exceptionFlags, FlagDivideByZero | FlagInexact);
}

// The operand is 2^-127 * (2 - 2^-25): 26 one bits, two more than a single holds. Rounding to
// nearest carries it up to 2^-126, the smallest normal, and truncation leaves it below, so the
// moment at which tininess is judged changes the result in one mode and not in the other.
TEST(EmbeddedFloatState, TininessIsDetectedBeforeRoundingUnlessAskedOtherwise) {
  // 2^-126 - 2^-156 rounds to the smallest normal single.
  const float64_t justBelow{0x380FFFFFF8000000};
  // Each conversion gets a state of its own with no flags set, because flags accumulate and would
  // otherwise mix the three outcomes.
  sf_ctxt_t before{0, RoundNearEven};
  // Judged before rounding, the value is below 2^-126 and inexact, so it is replaced by zero and
  // the normal number it would have rounded to is never delivered.
  EXPECT_EQ(f64_to_f32(&before, justBelow).v, 0u);
  EXPECT_EQ(before.exceptionFlags, FlagUnderflow);
  // This is a process-wide variable, not part of sf_ctxt_t. It affects every conversion until it
  // is reset, so only the two calls under test run while it is set.
  softfloat_detectTininess = 1;
  sf_ctxt_t after{0, RoundNearEven};
  uint32_t rounded = f64_to_f32(&after, justBelow).v;
  sf_ctxt_t truncated{0, RoundTowardZero};
  uint32_t towardZero = f64_to_f32(&truncated, justBelow).v;
  // Restored before the assertions, which therefore work on saved locals. Left at 1, it would
  // change the tiny results of later tests in the same process and break the check for 0 in
  // ExportsTheProcessWideValues.
  softfloat_detectTininess = 0;
  EXPECT_EQ(rounded, 0x00800000u);
  // The result is normal once rounded, so there is no underflow. The carry into the smallest
  // normal binade is not reported as FlagRoundCarry here either.
  EXPECT_EQ(after.exceptionFlags, FlagInexact);
  EXPECT_EQ(towardZero, 0u); // still tiny after rounding
  EXPECT_EQ(truncated.exceptionFlags, FlagUnderflow);
}

// Checks the exported variables and table by value, since code that links against these names
// depends on their contents as well as on their presence.
TEST(EmbeddedFloatState, ExportsTheProcessWideValues) {
  // Tininess is judged before rounding by default. When the tests share a process, this also shows
  // that the tininess test put the variable back.
  EXPECT_EQ(softfloat_detectTininess, 0);
  EXPECT_EQ(extF80_roundingPrecision, 80);
  // Zero has no set bit, so the entry is the full width of the index, 8.
  EXPECT_EQ(softfloat_countLeadingZeros8[0], 8);
  EXPECT_EQ(softfloat_countLeadingZeros8[1], 7);
  // 0x7F and 0x80 are neighbours on either side of the top bit, where the count drops from 1 to 0;
  // indices 0, 1 and 0xFF cover the ends of the table.
  EXPECT_EQ(softfloat_countLeadingZeros8[0x7F], 1);
  EXPECT_EQ(softfloat_countLeadingZeros8[0x80], 0);
  EXPECT_EQ(softfloat_countLeadingZeros8[0xFF], 0);
}

} // namespace
