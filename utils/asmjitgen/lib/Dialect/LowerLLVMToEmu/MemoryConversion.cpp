//===- MemoryConversion.cpp - Address computation, loads and stores -------===//
//
// A getelementptr into the processor state (a pointer to "struct.cpu_t")
// becomes a byte offset from emu.cpuptr whose constant part follows the
// host data layout; loads and stores through it become emu.cpuload and
// emu.cpustore. Every other address is an i64 and its arithmetic is
// integer arithmetic with the generator's packed storage sizes.
//
//===----------------------------------------------------------------------===//

#include "LoweringPatterns.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;

namespace emu {
namespace lowering {

static constexpr llvm::StringLiteral processorStateName = "struct.cpu_t";

llvm::Optional<uint64_t> determineStorageSize(Type type) {
  if (auto integer = type.dyn_cast<IntegerType>())
    return integer.getWidth() == 1 ? 1 : integer.getWidth() / 8;
  if (type.isa<LLVM::LLVMPointerType>())
    return 8;
  if (auto structure = type.dyn_cast<LLVM::LLVMStructType>()) {
    if (!structure.isOpaque() && !structure.getBody().empty()) {
      unsigned last = structure.getBody().size() - 1;
      llvm::Optional<uint64_t> offset = determineOffsetInStruct(structure, last);
      llvm::Optional<uint64_t> size =
          offset ? determineStorageSize(structure.getBody()[last]) : llvm::None;
      if (size)
        return *offset + *size;
      return llvm::None;
    }
  } else if (auto array = type.dyn_cast<LLVM::LLVMArrayType>()) {
    if (llvm::Optional<uint64_t> size =
            determineStorageSize(array.getElementType()))
      return *size * array.getNumElements();
    return llvm::None;
  }
  llvm::errs() << type << "\n";
  return llvm::None;
}

llvm::Optional<uint64_t> determineOffsetInStruct(LLVM::LLVMStructType type,
                                                 unsigned index) {
  if (type.isOpaque() || index > type.getBody().size())
    return llvm::None;
  uint64_t offset = 0;
  for (Type field : type.getBody().take_front(index)) {
    llvm::Optional<uint64_t> size = determineStorageSize(field);
    if (!size)
      return llvm::None;
    offset += *size;
  }
  return offset;
}

namespace {

/// The offset a processor-state getelementptr selects: a constant and, for
/// an array index that is not constant, that index times an element size.
struct StaticOffset {
  uint64_t constant = 0;
  unsigned indexOperand = 0; // 0: no index that is not constant
  uint64_t elementSize = 0;
};

/// One step of an ordinary getelementptr after its first index: a constant
/// field offset, or an index operand scaled by an element size.
struct GepStep {
  bool scaled;
  uint64_t bytes;
  unsigned operand;
};

} // namespace

static bool isProcessorState(Type pointer) {
  auto type = pointer.dyn_cast<LLVM::LLVMPointerType>();
  if (!type)
    return false;
  auto structure = type.getElementType().dyn_cast<LLVM::LLVMStructType>();
  return structure && structure.isIdentified() &&
         structure.getName() == processorStateName;
}

/// The host layout's stride of an array element: its size in whole bytes,
/// rounded up to its ABI alignment.
static uint64_t hostStride(llvm::Type *element, const llvm::DataLayout &layout) {
  uint64_t bytes = llvm::divideCeil(layout.getTypeSizeInBits(element), 8);
  return llvm::alignTo(bytes, layout.getABITypeAlign(element));
}

static llvm::Optional<StaticOffset>
planStaticOffset(LLVM::GEPOp gep, LLVM::TypeToLLVMIRTranslator &translator,
                 const llvm::DataLayout &layout) {
  Type type =
      gep.base().getType().cast<LLVM::LLVMPointerType>().getElementType();
  StaticOffset offset;
  auto indices = gep.indices();
  for (unsigned k = 1, e = indices.size(); k != e; ++k) {
    llvm::Optional<uint64_t> constant = unsignedConstant(indices[k]);
    if (!constant) {
      auto array = type.dyn_cast<LLVM::LLVMArrayType>();
      if (k + 1 != e || !array) {
        report("processor-state getelementptr with an index that is not "
                "constant outside its last array step");
        return llvm::None;
      }
      llvm::Optional<uint64_t> size =
          determineStorageSize(array.getElementType());
      if (!size)
        return llvm::None;
      offset.indexOperand = k + 1;
      offset.elementSize = *size;
      break;
    }
    if (auto structure = type.dyn_cast<LLVM::LLVMStructType>()) {
      auto *host = llvm::dyn_cast_or_null<llvm::StructType>(
          translator.translateType(structure));
      if (structure.isOpaque() || *constant >= structure.getBody().size() ||
          !host || !host->isSized()) {
        report("processor-state getelementptr with field " +
                llvm::Twine(*constant) + " of a struct that has no such field");
        return llvm::None;
      }
      offset.constant += layout.getStructLayout(host)->getElementOffset(
          static_cast<unsigned>(*constant));
      type = structure.getBody()[*constant];
    } else if (auto array = type.dyn_cast<LLVM::LLVMArrayType>()) {
      llvm::Type *element = translator.translateType(array.getElementType());
      if (!element || !element->isSized()) {
        report("processor-state getelementptr over an array of unsized "
                "elements");
        return llvm::None;
      }
      offset.constant += *constant * hostStride(element, layout);
      type = array.getElementType();
    }
  }
  return offset;
}

/// Builds the offset plan describes; remapped gives the converted operand
/// of the getelementptr with a number.
template <typename Remapped>
static Value emitStaticOffset(ConversionPatternRewriter &rewriter, Location loc,
                              const StaticOffset &plan, Remapped remapped) {
  Type i64 = rewriter.getI64Type();
  if (!plan.indexOperand)
    return rewriter.create<ConstantOp>(loc, i64, plan.constant);
  Value index = remapped(plan.indexOperand);
  Value c = rewriter.create<ConstantOp>(loc, i64, plan.constant);
  Value z = rewriter.create<ConstantOp>(loc, i64, plan.elementSize);
  Value m = rewriter.create<MulOp>(loc, index.getType(), index, z);
  return rewriter.create<AddOp>(loc, i64, c, m);
}

/// The processor-state offset of gep built again at the rewriter's point.
static Value determineStaticGEPOffset(ConversionPatternRewriter &rewriter,
                                      LLVM::GEPOp gep, const StaticOffset &plan) {
  return emitStaticOffset(rewriter, gep.getLoc(), plan, [&](unsigned operand) {
    return rewriter.getRemappedValue(gep->getOperand(operand));
  });
}

/// The steps of indices 1 onwards of an ordinary getelementptr over type.
static llvm::Optional<llvm::SmallVector<GepStep, 4>>
planGepSteps(LLVM::GEPOp gep, Type type) {
  llvm::SmallVector<GepStep, 4> steps;
  auto indices = gep.indices();
  for (unsigned k = 1, e = indices.size(); k != e; ++k) {
    if (auto structure = type.dyn_cast<LLVM::LLVMStructType>()) {
      llvm::Optional<uint64_t> field = unsignedConstant(indices[k]);
      if (!field || structure.isOpaque() ||
          *field >= structure.getBody().size()) {
        llvm::errs() << "getelementptr with an index into " << type
                     << " that is not a constant field number\n";
        return llvm::None;
      }
      llvm::Optional<uint64_t> offset =
          determineOffsetInStruct(structure, static_cast<unsigned>(*field));
      if (!offset)
        return llvm::None;
      steps.push_back({false, *offset, 0});
      type = structure.getBody()[*field];
    } else if (auto array = type.dyn_cast<LLVM::LLVMArrayType>()) {
      llvm::Optional<uint64_t> size =
          determineStorageSize(array.getElementType());
      if (!size)
        return llvm::None;
      steps.push_back({true, *size, k + 1});
      type = array.getElementType();
    } else {
      llvm::errs() << "getelementptr with an index into " << type << "\n";
      return llvm::None;
    }
  }
  return steps;
}

/// The offset the steps from first onwards select; null without steps.
static Value emitGepCode(ConversionPatternRewriter &rewriter, Location loc,
                         ArrayRef<GepStep> steps, ArrayRef<Value> operands) {
  if (steps.empty())
    return {};
  Type i64 = rewriter.getI64Type();
  const GepStep &step = steps.front();
  Value here = rewriter.create<ConstantOp>(loc, i64, step.bytes);
  if (step.scaled)
    here = rewriter.create<MulOp>(loc, i64, here, operands[step.operand]);
  Value rest = emitGepCode(rewriter, loc, steps.drop_front(), operands);
  return rest ? rewriter.create<AddOp>(loc, i64, here, rest) : here;
}

LogicalResult
GepConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                      ConversionPatternRewriter &rewriter) const {
  auto gep = dyn_cast<LLVM::GEPOp>(op);
  auto pointer = gep ? gep.base().getType().dyn_cast<LLVM::LLVMPointerType>()
                     : LLVM::LLVMPointerType();
  if (!pointer || gep.indices().empty() ||
      operands.size() != op->getNumOperands())
    return decline("getelementptr without a pointer base and an index");
  Location loc = gep.getLoc();
  Type i64 = rewriter.getI64Type();

  if (isProcessorState(pointer)) {
    llvm::Optional<StaticOffset> plan =
        planStaticOffset(gep, translator, dataLayout);
    if (!plan)
      return failure();
    Value offset = emitStaticOffset(rewriter, loc, *plan, [&](unsigned i) {
      return operands[i];
    });
    Value state = rewriter.create<CpuPtrOp>(loc, i64);
    rewriter.replaceOpWithNewOp<AddOp>(op, i64, state, offset);
    return success();
  }

  Type element = pointer.getElementType();
  llvm::Optional<llvm::SmallVector<GepStep, 4>> steps =
      planGepSteps(gep, element);
  if (!steps)
    return failure();
  llvm::Optional<uint64_t> size = determineStorageSize(element);
  if (!size)
    return failure();
  Value rest = emitGepCode(rewriter, loc, *steps, operands);
  Value s = rewriter.create<ConstantOp>(loc, i64, *size);
  Value offset = rewriter.create<MulOp>(loc, i64, s, operands[1]);
  if (rest)
    offset = rewriter.create<AddOp>(loc, i64, offset, rest);
  rewriter.replaceOpWithNewOp<AddOp>(op, i64, operands[0], offset);
  return success();
}

/// The getelementptr into the processor state that produces address.
static LLVM::GEPOp processorStateGep(Value address) {
  auto gep = dyn_cast_or_null<LLVM::GEPOp>(address.getDefiningOp());
  return gep && isProcessorState(gep.base().getType()) ? gep : LLVM::GEPOp();
}

LogicalResult
StoreConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                        ConversionPatternRewriter &rewriter) const {
  auto store = dyn_cast<LLVM::StoreOp>(op);
  if (!store || operands.size() != 2)
    return decline("store without a value and an address");
  if (LLVM::GEPOp gep = processorStateGep(store.addr())) {
    llvm::Optional<StaticOffset> plan =
        planStaticOffset(gep, translator, dataLayout);
    if (!plan)
      return failure();
    Value offset = determineStaticGEPOffset(rewriter, gep, *plan);
    rewriter.create<CpuStoreOp>(store.getLoc(), offset, operands[0]);
  } else {
    rewriter.create<StoreOp>(store.getLoc(), operands[1], operands[0]);
  }
  rewriter.eraseOp(op);
  return success();
}

LogicalResult
LoadConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                       ConversionPatternRewriter &rewriter) const {
  auto load = dyn_cast<LLVM::LoadOp>(op);
  if (!load || operands.size() != 1)
    return decline("load without an address");
  Type type = getTypeConverter()->convertType(load.res().getType());
  if (!type)
    return decline("load of a type without conversion");
  if (LLVM::GEPOp gep = processorStateGep(load.addr())) {
    llvm::Optional<StaticOffset> plan =
        planStaticOffset(gep, translator, dataLayout);
    if (!plan)
      return failure();
    Value offset = determineStaticGEPOffset(rewriter, gep, *plan);
    rewriter.replaceOpWithNewOp<CpuLoadOp>(op, type, offset);
  } else {
    rewriter.replaceOpWithNewOp<LoadOp>(op, type, operands[0]);
  }
  return success();
}

} // namespace lowering
} // namespace emu
