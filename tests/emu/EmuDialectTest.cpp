//===- EmuDialectTest.cpp - The C++ side of the emu dialect ---------------===//
//
// Builders, accessors, interfaces and the condition enumeration, on
// operations built inside one emu.func whose entry block provides the
// operands.
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace mlir;

namespace {

// Builds emu operations through their C++ builders and checks what the accessors, interface casts
// and verifier report about them. The fixture creates a module holding one function, and leaves
// the builder at the end of its entry block, so an operation a test creates lands there with a, b
// (i32) and wide (i64) at hand as operands. Tests that need other blocks or module-level
// operations move the insertion point themselves. verifyMessage turns the verifier's first
// diagnostic into a string, which lets a test compare exact wording or expect an empty result. The
// closing tests compare the generated operation list with a written one and with what the context
// registered.
class EmuDialectTest : public ::testing::Test {
protected:
  EmuDialectTest() : builder(&context) {
    // The dialect must be loaded before the first create call: MLIR refuses to build an operation
    // whose dialect the context has not loaded.
    context.getOrLoadDialect<emu::EmuOpsDialect>();
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToEnd(module.getBody());
    i32 = builder.getIntegerType(32);
    i64 = builder.getIntegerType(64);
    auto func = builder.create<emu::FuncOp>(
        builder.getUnknownLoc(), "body",
        builder.getFunctionType({i32, i32, i64}, {}));
    // The region takes ownership in push_back, so the raw new has no matching delete; the block
    // goes when the module is erased.
    Block *entry = new Block();
    func.body().push_back(entry);
    // The block arguments repeat the inputs of the function type above, in the same order. A
    // change to one list needs the same change in the other.
    entry->addArguments({i32, i32, i64});
    a = entry->getArgument(0);
    b = entry->getArgument(1);
    wide = entry->getArgument(2);
    // From here create appends to the entry block. The block gets no terminator in most tests,
    // which works because they verify single operations and not the enclosing function.
    builder.setInsertionPointToEnd(entry);
  }
  // ModuleOp is a plain handle that owns nothing, so the operation is erased by hand. The
  // destructor body runs before the members are destroyed, while the context that the module's
  // types and locations live in still exists.
  ~EmuDialectTest() override { module->erase(); }

  // Tests have no source text to point at, so their operations share the unknown location.
  Location loc() { return builder.getUnknownLoc(); }

  // The first diagnostic of verifying op, or "" when it verifies.
  std::string verifyMessage(Operation *op) {
    std::string message;
    // The handler is active only until this function returns, so the diagnostics of one call do
    // not leak into the next.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      if (message.empty())
        message = diag.str();
      // Returning success marks the diagnostic as handled, which keeps expected errors from being
      // printed by handlers further out.
      return success();
    });
    // A successful verification yields "" even if the handler saw a diagnostic of lower severity.
    if (succeeded(mlir::verify(op)))
      return "";
    return message;
  }

  // Members are initialized in declaration order and destroyed in reverse. The context has to stay
  // ahead of the builder, which is constructed from its address, and outlive the rest.
  MLIRContext context;
  OpBuilder builder;
  ModuleOp module;
  // Types and values are null handles until the constructor body fills them in; they refer to data
  // held by the context and the entry block.
  Type i32, i64;
  Value a, b, wide;
};

TEST_F(EmuDialectTest, SelectExposesItsAlternativesThroughTheInterface) {
  // The operand order is the compared pair a, b followed by the two alternatives. The result type
  // is given explicitly as i64, since the compared values are only i32.
  auto select = builder.create<emu::SelectOp>(loc(), i64, emu::ConditionEnum::Ult,
                                              a, b, wide, wide);
  auto binary = cast<emu::BinaryOpInterface>(select.getOperation());
  // Operands 0 and 1 are the compared pair, so the interface's lhs and rhs sit at 2 and 3. Both
  // are wide here, so an interface returning the compared a or b would fail.
  EXPECT_EQ(binary.lhs(), select->getOperand(2));
  EXPECT_EQ(binary.rhs(), select->getOperand(3));
  EXPECT_EQ(binary.res(), select->getResult(0));
  EXPECT_EQ(select.cmpLhs(), a);
  EXPECT_EQ(select.cond(), emu::ConditionEnum::Ult);
}

TEST_F(EmuDialectTest, InterfacesReachTheOperationsOwnOperands) {
  auto add = builder.create<emu::AddOp>(loc(), a, b);
  // The operands are swapped relative to the add above, so an interface that mixed up lhs and rhs
  // would be caught by the two checks on resultLess.
  auto brLess = builder.create<emu::FCmpOp>(loc(), b, a);
  auto unary = builder.create<emu::SExtOp>(loc(), i64, a);
  auto binary = cast<emu::BinaryOpInterface>(add.getOperation());
  EXPECT_EQ(binary.lhs(), a);
  EXPECT_EQ(binary.rhs(), b);
  EXPECT_EQ(binary.res(), add.res());
  // This interface serves operations that have two operands and no result, which is why no res()
  // is checked for it.
  auto resultLess = cast<emu::BinaryResultLessOpInterface>(brLess.getOperation());
  EXPECT_EQ(resultLess.lhs(), b);
  EXPECT_EQ(resultLess.rhs(), a);
  auto one = cast<emu::UnaryOpInterface>(unary.getOperation());
  EXPECT_EQ(one.lhs(), a);
  EXPECT_EQ(one.res(), unary.res());
  // emu.abs names its operand val and takes part in no interface.
  auto abs = builder.create<emu::AbsOp>(loc(), a);
  EXPECT_FALSE(isa<emu::UnaryOpInterface>(abs.getOperation()));
  EXPECT_EQ(abs.val(), a);
}

// Pairs operations that access state with the function name their interface reports. The
// initializer list is evaluated left to right, so the operations also enter the block in table
// order.
TEST_F(EmuDialectTest, FuncImplNames) {
  struct Case {
    Operation *op;
    const char *name;
  } cases[] = {
      {builder.create<emu::LoadGPROp>(loc(), i32, a), "gprs_load"},
      {builder.create<emu::StoreGPROp>(loc(), a, b), "gprs_store"},
      {builder.create<emu::LoadYOp>(loc(), i32), "y_load"},
      {builder.create<emu::StoreYOp>(loc(), a), "y_store"},
      {builder.create<emu::TargetGetIccCOp>(loc(), builder.getI1Type()), "icc_c_load"},
      {builder.create<emu::TargetGetIccNOp>(loc(), builder.getI1Type()), "icc_n_load"},
      {builder.create<emu::TargetGetIccVOp>(loc(), builder.getI1Type()), "icc_v_load"},
      {builder.create<emu::TargetGetIccZOp>(loc(), builder.getI1Type()), "icc_z_load"},
      {builder.create<emu::TargetGetIccNZOp>(loc(), builder.getIntegerType(8)), "icc_nz_load"},
  };
  for (const Case &c : cases) {
    // Names the operation in a failure message, since the checks below run on the same lines for
    // each table entry.
    SCOPED_TRACE(c.op->getName().getStringRef().str());
    auto impl = dyn_cast<emu::FuncImplOpInterface>(c.op);
    // ASSERT rather than EXPECT: dyn_cast gives a null interface on a mismatch, and the next line
    // calls through it.
    ASSERT_TRUE(impl);
    EXPECT_EQ(impl.getFuncImplName(), c.name);
  }
  // The counterpart of the first table entry with FPR in place of GPR does not implement the
  // interface, so a caller has to use dyn_cast and handle null.
  EXPECT_FALSE(isa<emu::FuncImplOpInterface>(
      builder.create<emu::LoadFPROp>(loc(), i32, a).getOperation()));
}

TEST_F(EmuDialectTest, BuilderFormsOfASameTypeOperation) {
  NamedAttribute tag = builder.getNamedAttr("tag", builder.getI64IntegerAttr(1));
  // Five calls that must yield the same operands and an i32 result. The first three name the
  // result type; the last two leave it to be inferred from the operands.
  std::vector<emu::AddOp> adds = {
      builder.create<emu::AddOp>(loc(), i32, a, b),                    // 1
      builder.create<emu::AddOp>(loc(), TypeRange{i32}, a, b),         // 2
      builder.create<emu::AddOp>(loc(), TypeRange{i32}, ValueRange{a, b},
                                 ArrayRef<NamedAttribute>{tag}),       // 4
      builder.create<emu::AddOp>(loc(), a, b),                         // 5
      builder.create<emu::AddOp>(loc(), ValueRange{a, b},
                                 ArrayRef<NamedAttribute>{tag}),       // 5
  };
  for (emu::AddOp add : adds) {
    EXPECT_EQ(add.lhs(), a);
    EXPECT_EQ(add.rhs(), b);
    EXPECT_EQ(add.res().getType(), i32);
    EXPECT_EQ(verifyMessage(add), "");
  }
  // Positions 2 and 4 are the two calls that passed an attribute list, so the indices depend on
  // the order of the vector above.
  EXPECT_TRUE(adds[2]->hasAttr("tag"));
  EXPECT_TRUE(adds[4]->hasAttr("tag"));
  // The result type comes from lhs, not from rhs.
  auto mixed = builder.create<emu::AddOp>(loc(), wide, a);
  // wide is i64 and a is i32, so an i64 result can only come from the first operand. The operation
  // is not verified, because this check is about inference alone.
  EXPECT_EQ(mixed.res().getType(), i64);
}

// Whether Op has a builder that takes the operands alone.
template <typename Op, typename = void>
struct BuildsFromOperands : std::false_type {};
// Chosen when Op::build accepts a builder, a state and two values. The call returns void, so
// decltype gives void and matches the default second parameter; without such an overload,
// substitution fails quietly and the false_type primary template remains. The call is never
// evaluated, so no operation is built.
template <typename Op>
struct BuildsFromOperands<
    Op, decltype(Op::build(std::declval<OpBuilder &>(),
                           std::declval<OperationState &>(), Value(), Value()))>
    : std::true_type {};

// Only the operations whose operands and result share a type take the
// result type from an operand.
static_assert(BuildsFromOperands<emu::SDivOp>::value, "");
// These are checked at compile time: adding or losing a builder stops the build of this test
// instead of failing a run.
static_assert(BuildsFromOperands<emu::SMaxOp>::value, "");
static_assert(BuildsFromOperands<emu::FAddOp>::value, "");
// For these the caller has to name the result type, so code that builds them from operands alone
// must not compile.
static_assert(!BuildsFromOperands<emu::SDivHOp>::value, "");
static_assert(!BuildsFromOperands<emu::SMulHOp>::value, "");
static_assert(!BuildsFromOperands<emu::FSMulDOp>::value, "");
static_assert(!BuildsFromOperands<emu::AtomicRmwAddOp>::value, "");

TEST_F(EmuDialectTest, ResultTypeFromTheFirstOperand) {
  // Covers binary and unary operations together. The i64 operand distinguishes an inferred type
  // from a fixed i32 one, and the floating-point operations are expected to verify on it too.
  Operation *ops[] = {
      builder.create<emu::SDivOp>(loc(), wide, wide),
      builder.create<emu::SMaxOp>(loc(), wide, wide),
      builder.create<emu::FAddOp>(loc(), wide, wide),
      builder.create<emu::ShlOp>(loc(), wide, wide),
      builder.create<emu::BitSetOp>(loc(), wide),
      builder.create<emu::FSqrtOp>(loc(), wide),
      builder.create<emu::NotOp>(loc(), wide),
  };
  for (Operation *op : ops) {
    SCOPED_TRACE(op->getName().getStringRef().str());
    EXPECT_EQ(op->getResult(0).getType(), i64);
    EXPECT_EQ(verifyMessage(op), "");
  }
}

TEST_F(EmuDialectTest, BuilderFormsWithPlainAttributeValues) {
  // No result type is passed, so it comes from a and is i32. The flag is given as an attribute
  // here and as a plain bool in the next call.
  auto field = builder.create<emu::InstFieldOp>(
      loc(), a, builder.getI64ArrayAttr({14}), builder.getI64ArrayAttr({0x1f}),
      builder.getBoolAttr(false));
  EXPECT_EQ(field.res().getType(), i32);
  EXPECT_FALSE(field.isSigned());
  auto plain = builder.create<emu::InstFieldOp>(
      loc(), i32, a, builder.getI64ArrayAttr({0}),
      builder.getI64ArrayAttr({0x1fff}), true);
  EXPECT_TRUE(plain.isSigned());
  // For an array attribute the plain accessor returns the attribute itself, unlike isSigned(),
  // which unwraps a bool.
  EXPECT_EQ(plain.shift(), plain.shiftAttr());
  EXPECT_EQ(verifyMessage(plain), "");

  auto br = builder.create<emu::TargetBrOp>(loc(), a, true);
  EXPECT_TRUE(br.annul());
  // The setter replaces the attribute on the existing operation, so the plain accessor must see
  // the new value at once.
  br.annulAttr(builder.getBoolAttr(false));
  EXPECT_FALSE(br.annul());
}

TEST_F(EmuDialectTest, ConstantValueIsTheBitPattern) {
  // The attribute is 64 bits wide although the result is i8.
  auto minusOne = builder.create<emu::ConstantOp>(
      loc(), builder.getIntegerType(8), builder.getI64IntegerAttr(-1));
  // value() returns the stored 64 bits as unsigned and does not cut them to the result's width: -1
  // reads as UINT64_MAX, not 255. A consumer that needs the narrow value has to truncate it
  // itself.
  EXPECT_EQ(minusOne.value(), UINT64_MAX);
  EXPECT_EQ(verifyMessage(minusOne), "");
  auto plain = builder.create<emu::ConstantOp>(loc(), i32, uint64_t(42));
  // The builder taking a plain integer wraps 42 in an i64 attribute, independent of the i32
  // result.
  EXPECT_EQ(plain.valueAttr().getType(), i64);
  EXPECT_EQ(verifyMessage(plain), "");
  auto narrow = builder.create<emu::ConstantOp>(loc(), i32,
                                                builder.getI32IntegerAttr(1));
  // The attribute's width is checked on its own, not against the result: a 32-bit attribute is
  // rejected even on an i32 constant. Building it succeeds; only the verifier objects.
  EXPECT_EQ(verifyMessage(narrow),
            "'emu.constant' op attribute 'value' failed to satisfy "
            "constraint: 64-bit signless integer attribute");
}

TEST_F(EmuDialectTest, ConditionalBranchSegments) {
  // Both blocks are handed to the function's region below, which then owns them.
  Block *trueDest = new Block(), *falseDest = new Block();
  Region *region = builder.getBlock()->getParent();
  region->push_back(trueDest);
  region->push_back(falseDest);
  // Turns the iterator to the region's first block into the Block pointer the builder wants, so
  // the branch goes at the end of the entry block.
  builder.setInsertionPointToEnd(region->begin().operator->());
  // The operands are stored flat, as a, b, then a, b for the true side, then a, b, wide for the
  // false side: seven in all, in groups of 1, 1, 2 and 3.
  auto br = builder.create<emu::BrCondOp>(loc(), emu::ConditionEnum::Slt, a, b,
                                          ValueRange{a, b}, ValueRange{a, b, wide},
                                          trueDest, falseDest);
  // A group starts at the sum of the lengths before it; group 3, for instance, starts at 1 + 1 + 2
  // = 4.
  struct Group {
    unsigned index, start, length;
  } groups[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {3, 4, 3}};
  for (const Group &g : groups) {
    SCOPED_TRACE(g.index);
    EXPECT_EQ(br.getODSOperandIndexAndLength(g.index),
              std::make_pair(g.start, g.length));
  }
  EXPECT_EQ(br.trueDest(), trueDest);
  EXPECT_EQ(br.falseDest(), falseDest);
  EXPECT_EQ(br.falseDestOperands().size(), 3u);

  // Removes a from the true side. The recorded segment sizes have to shrink with it, or the false
  // side would be read one operand too late.
  br.trueDestOperandsMutable().erase(0);
  auto sizes = br->getAttrOfType<DenseIntElementsAttr>("operand_segment_sizes");
  std::vector<int32_t> counts;
  for (const APInt &count : sizes.getValues<APInt>())
    counts.push_back(int32_t(count.getZExtValue()));
  // Only the third size changes, from 2 to 1. The false group now starts at 3 instead of 4, and
  // its first operand is still a.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 1, 3}));
  EXPECT_EQ(br.trueDestOperands().size(), 1u);
  EXPECT_EQ(br.trueDestOperands()[0], b);
  EXPECT_EQ(br.falseDestOperands()[0], a);
}

TEST_F(EmuDialectTest, ContainersAndReturns) {
  // Leaves the fixture's function: the two containers below are created directly in the module.
  builder.setInsertionPointToEnd(module.getBody());
  auto instr = builder.create<emu::InstrOp>(loc(), "add");
  EXPECT_EQ(instr.sym_name(), "add");
  // The builder was given only a name, so this type is its default.
  EXPECT_EQ(instr->getAttrOfType<TypeAttr>("type").getValue(),
            builder.getFunctionType({i32}, {builder.getNoneType()}));
  // The counts do not follow the type attribute: it lists one input, yet two arguments are
  // reported, and its none result counts as zero results. Code sizing an argument list must use
  // these accessors.
  EXPECT_EQ(instr.getNumFuncArguments(), 2u);
  EXPECT_EQ(instr.getNumFuncResults(), 0u);
  // The region exists but holds no block yet, and the operation verifies in that state.
  EXPECT_EQ(instr->getNumRegions(), 1u);
  EXPECT_EQ(verifyMessage(instr), "");

  auto func = builder.create<emu::FuncOp>(
      loc(), "sub", builder.getFunctionType({i32, i64}, {i32}));
  // For emu.func the counts do match the type: two inputs and one result.
  EXPECT_EQ(func.getNumFuncArguments(), 2u);
  EXPECT_EQ(func.getNumFuncResults(), 1u);
  EXPECT_EQ(func.type(), builder.getFunctionType({i32, i64}, {i32}));

  Block *entry = new Block();
  instr.semantics().push_back(entry);
  // Two arguments, in line with the count reported above and not with the single input in the
  // type.
  entry->addArguments({i32, i32});
  builder.setInsertionPointToEnd(entry);
  auto bare = builder.create<emu::ReturnOp>(loc());
  EXPECT_EQ(bare->getNumOperands(), 0u);
  EXPECT_FALSE(bare.res());
  // A null Value means no operand at all, so callers can pass an optional result through without a
  // branch of their own.
  auto nullValue = builder.create<emu::ReturnOp>(loc(), Value());
  EXPECT_EQ(nullValue->getNumOperands(), 0u);
  auto valued = builder.create<emu::ReturnOp>(loc(), entry->getArgument(0));
  EXPECT_EQ(valued.res(), entry->getArgument(0));
}

TEST_F(EmuDialectTest, CallsAddAResultOnlyForAType) {
  // A null Type asks for a call without a result; res() is then a null value that must be tested
  // before use.
  auto none = builder.create<emu::DirectCallOp>(loc(), Type(), "f", ValueRange{a});
  EXPECT_EQ(none->getNumResults(), 0u);
  EXPECT_FALSE(none.res());
  EXPECT_EQ(none.func(), "f");
  auto one = builder.create<emu::DirectCallOp>(loc(), i32, "f", ValueRange{a, b});
  EXPECT_EQ(one->getNumResults(), 1u);
  EXPECT_EQ(one.arguments().size(), 2u);
  // No symbol "f" exists in the module, so the verifier does not resolve the callee.
  EXPECT_EQ(verifyMessage(one), "");
  // The builder accepts any result type, so an unsupported width such as i128 shows up only in
  // verification.
  auto wrong = builder.create<emu::DirectCallOp>(
      loc(), builder.getIntegerType(128), "f", ValueRange{});
  EXPECT_EQ(verifyMessage(wrong),
            "'emu.directcall' op result #0 must be 1/8/16/32/64-bit integer, "
            "but got 'i128'");
  auto indirect = builder.create<emu::IndirectCallOp>(loc(), Type(), wide,
                                                      ValueRange{a});
  // The callee is an operand here, not a name, and arguments() leaves it out, so index 0 is a.
  EXPECT_EQ(indirect.func(), wide);
  EXPECT_EQ(indirect.arguments()[0], a);
}

TEST_F(EmuDialectTest, ConditionEnumeration) {
  EXPECT_EQ(emu::stringifyConditionEnum(emu::ConditionEnum::Sle), "Sle");
  // A number outside the enumeration gives an empty string instead of an assertion, so an empty
  // result has to be read as "no such condition".
  EXPECT_EQ(emu::stringifyConditionEnum(static_cast<emu::ConditionEnum>(10)), "");
  // Names must match in full and in case: neither a lowercase spelling nor extra letters are
  // accepted.
  EXPECT_FALSE(emu::symbolizeConditionEnum("eq").hasValue());
  EXPECT_FALSE(emu::symbolizeConditionEnum("Eqq").hasValue());
  EXPECT_EQ(emu::symbolizeConditionEnum("Ugt").getValue(), emu::ConditionEnum::Ugt);
  // The numeric lookup accepts 9, which is Sle, and rejects 10, so a new condition would move this
  // boundary and the cases below.
  EXPECT_EQ(emu::symbolizeConditionEnum(9u).getValue(), emu::ConditionEnum::Sle);
  EXPECT_FALSE(emu::symbolizeConditionEnum(10u).hasValue());

  auto attr = emu::ConditionEnumAttr::get(&context, emu::ConditionEnum::Sge);
  EXPECT_EQ(attr.getValue(), emu::ConditionEnum::Sge);
  EXPECT_EQ(attr.getType(), i32);
  // A condition attribute is a signless 32-bit integer from 0 to 9. The value 3 would be in range,
  // but fails here as a 64-bit and as an unsigned integer, because width and signedness count too.
  struct Case {
    Attribute attr;
    bool isCondition;
  } cases[] = {
      {builder.getI32IntegerAttr(0), true},
      {builder.getI32IntegerAttr(9), true},
      {builder.getI32IntegerAttr(10), false},
      {builder.getI64IntegerAttr(3), false},
      {builder.getIntegerAttr(builder.getIntegerType(32, false), 3), false},
      {builder.getStringAttr("Eq"), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(emu::ConditionEnumAttr::classof(c.attr), c.isCondition);
}

TEST_F(EmuDialectTest, CarryFlagMarksOnlyAddcAndSubc) {
  Operation *addc = builder.create<emu::AddCOp>(loc(), a, b);
  Operation *subc = builder.create<emu::SubCOp>(loc(), a, b);
  Operation *add = builder.create<emu::AddOp>(loc(), a, b);
  // The trait is queried on the generic Operation, so a pass can ask it without knowing the
  // concrete class.
  EXPECT_TRUE(addc->hasTrait<emu::NeedsCFlagTrait>());
  EXPECT_TRUE(subc->hasTrait<emu::NeedsCFlagTrait>());
  EXPECT_FALSE(add->hasTrait<emu::NeedsCFlagTrait>());
}

TEST_F(EmuDialectTest, DeclaredOnlyOperationsBuildEmpty) {
  // Three builder forms with no operands or result types; the verifier must accept the empty
  // operations.
  auto ctlz = builder.create<emu::CtlzOp>(loc());
  auto fence = builder.create<emu::FenceOp>(loc(), TypeRange{});
  auto sync = builder.create<emu::FSyncE>(loc(), TypeRange{}, ValueRange{},
                                          ArrayRef<NamedAttribute>{});
  for (Operation *op : {ctlz.getOperation(), fence.getOperation(),
                        sync.getOperation()}) {
    EXPECT_EQ(op->getNumOperands(), 0u);
    EXPECT_EQ(op->getNumResults(), 0u);
    EXPECT_EQ(verifyMessage(op), "");
  }
  // The class name and the registered name differ, so text and C++ code refer to this operation by
  // different words.
  EXPECT_EQ(emu::FExp10Op::getOperationName(), "emu.flog");
}

TEST_F(EmuDialectTest, LogarithmParsesToTheClassNamedForThePowerOfTen) {
  // Uses the generic quoted form, which depends on no custom parser. The parsed module is separate
  // from the fixture's, and its owning reference erases it at the end of the test.
  OwningModuleRef parsed = parseSourceString(
      "emu.func \"f\"() {type = () -> ()} {\n"
      "  \"emu.flog\"() : () -> ()\n"
      "  \"emu.return\"() : () -> ()\n"
      "}\n",
      &context);
  ASSERT_TRUE(parsed);
  auto func = cast<emu::FuncOp>(parsed->getBody()->front());
  EXPECT_TRUE(isa<emu::FExp10Op>(func.body().front().front()));
}

// Expands the class list into one vector of names, keeping the order of the template arguments.
template <typename... Ops> std::vector<StringRef> operationNames() {
  return {Ops::getOperationName()...};
}

// The 209 operations, by class in the byte order of the class names, with
// the name each registers.
TEST_F(EmuDialectTest, RegisteredOperations) {
  // With GET_OP_LIST defined, the generated file expands to a comma-separated list of classes,
  // which becomes the template argument list here.
  std::vector<StringRef> registered = operationNames<
#define GET_OP_LIST
#include "Dialect/EmuOps/EmuOps.cpp.inc"
      >();
  // The comparison depends on position. Classes set the order, so names can look out of place:
  // "emu.flog" stands before "emu.fexp2" because its class is FExp10Op. A new operation needs its
  // entry at the right place and a new count below.
  std::vector<StringRef> expected = {
      "emu.ashr", "emu.abs", "emu.addc", "emu.add", "emu.and",
      "emu.atomic_cmpxchg", "emu.atomic_rmw_add", "emu.atomic_rmw_and",
      "emu.atomic_rmw_fadd", "emu.atomic_rmw_fsub", "emu.atomic_rmw_nand",
      "emu.atomic_rmw_or", "emu.atomic_rmw_smax", "emu.atomic_rmw_smin",
      "emu.atomic_rmw_sub", "emu.atomic_rmw_umax", "emu.atomic_rmw_umin",
      "emu.atomic_rmw_xchg", "emu.atomic_rmw_xor", "emu.bitset", "emu.bitcast",
      "emu.bitreverse", "emu.blockaddr", "emu.brcond", "emu.brindirect",
      "emu.brjt", "emu.br", "emu.bswap", "emu.build", "emu.build_trunc",
      "emu.bzero", "emu.concat", "emu.constant", "emu.cpuload", "emu.cpuptr",
      "emu.cpustore", "emu.ctlz", "emu.ctpop", "emu.cttz", "emu.directcall",
      "emu.epar", "emu.extract", "emu.fabs", "emu.fadd", "emu.fceil",
      "emu.fcmpe", "emu.fcmp", "emu.fconstant", "emu.fcopysign", "emu.fcos",
      "emu.fdtoi32", "emu.fdtos", "emu.fdiv", "emu.flog", "emu.fexp2",
      "emu.fexp", "emu.ffloor", "emu.fi32tod", "emu.fi32tos", "emu.flog10",
      "emu.flog2", "emu.fma", "emu.fmad", "emu.fmax", "emu.fmin", "emu.fmul",
      "emu.fnearbyint", "emu.fneg", "emu.fpow", "emu.frint", "emu.frem",
      "emu.fsmuld", "emu.fstod", "emu.fstoi32", "emu.fsin", "emu.fsqrt",
      "emu.fsub", "emu.fsync", "emu.fsynce", "emu.fence", "emu.fpext",
      "emu.fptosi", "emu.fptoui", "emu.fptrunc", "emu.func", "emu.icmp",
      "emu.indexed_load", "emu.indexed_sextload", "emu.indexed_store",
      "emu.indexed_zextload", "emu.indirectcall", "emu.insert",
      "emu.instfield", "emu.instr", "emu.intrinsic", "emu.inttoptr",
      "emu.jump_table", "emu.kill", "emu.lshr", "emu.loadfpr", "emu.loadgpr",
      "emu.loadmem", "emu.loadnpc", "emu.load", "emu.loadpc", "emu.loadfield",
      "emu.loadspr", "emu.loady", "emu.locking_loadmem", "emu.memcpy",
      "emu.memmove", "emu.memset", "emu.merge", "emu.mul", "emu.neg",
      "emu.not", "emu.opar", "emu.or", "emu.probe_mem", "emu.ptrtoint",
      "emu.raisetrap", "emu.readflags", "emu.reduce_add", "emu.reduce_and",
      "emu.reduce_fadd", "emu.reduce_fmul", "emu.reduce_mul", "emu.reduce_or",
      "emu.reduce_smax", "emu.reduce_smin", "emu.reduce_umax",
      "emu.reduce_umin", "emu.reduce_xor", "emu.restoreflags", "emu.return",
      "emu.rotl", "emu.rotr", "emu.sadde", "emu.saddo", "emu.saddsat",
      "emu.sdivh", "emu.sdiv", "emu.sdivrem", "emu.sext", "emu.smax",
      "emu.smin", "emu.smulh", "emu.smulo", "emu.srem", "emu.ssube",
      "emu.ssubo", "emu.ssubsat", "emu.saveflags", "emu.select",
      "emu.sextload", "emu.shl", "emu.shuffle", "emu.sitofp", "emu.stackalloc",
      "emu.storefpr", "emu.storegpr", "emu.storemem", "emu.storenpc",
      "emu.store", "emu.storepc", "emu.storefield", "emu.storespr",
      "emu.storey", "emu.subc", "emu.sub", "emu.target_br_off_page",
      "emu.target_br_on_page", "emu.target_br", "emu.target_fallthrough",
      "emu.target_get_icc_c", "emu.target_get_icc_n", "emu.target_get_icc_nz",
      "emu.target_get_icc_v", "emu.target_get_icc_z",
      "emu.target_jmp_off_page", "emu.target_jmp_on_page", "emu.target_jump",
      "emu.target_set_icc_c", "emu.target_set_icc_n", "emu.target_set_icc_v",
      "emu.target_set_icc_z", "emu.test", "emu.trunc", "emu.uadde",
      "emu.uaddo", "emu.uaddsat", "emu.udivh", "emu.udiv", "emu.udivrem",
      "emu.umax", "emu.umin", "emu.umulh", "emu.umulo", "emu.urem",
      "emu.usube", "emu.usubo", "emu.usubsat", "emu.uitofp",
      "emu.unlocking_storemem", "emu.unmerge", "emu.writeflags", "emu.xor",
      "emu.zext", "emu.zextload"};
  EXPECT_EQ(registered, expected);
  // The context also holds operations of other dialects, so only the emu namespace is counted.
  // With the lookups below, this shows that nothing is registered beyond the list.
  unsigned inDialect = 0;
  for (AbstractOperation *op : context.getRegisteredOperations())
    if (op->dialect.getNamespace() == "emu")
      ++inDialect;
  EXPECT_EQ(inDialect, 209u);
  for (StringRef name : expected)
    EXPECT_TRUE(AbstractOperation::lookup(name, &context)) << name.str();
  // The name one would expect from the class FExp10Op does not exist in the dialect.
  EXPECT_FALSE(AbstractOperation::lookup("emu.fexp10", &context));
}

} // namespace
