//===- FieldLink.cpp - Link between an output and an input field ----------===//

#include "Smp2Runtime/FieldLink.h"

#include "Smp2Runtime/FieldPath.h"
#include "Smp2Runtime/Simulator.h"

#include "vorn/Support/OutStream.h"

#include <cstring>

namespace vorn {
namespace smp2 {
namespace helper {

namespace {

// Address and size of one side; null with the reason set when it does not
// resolve.
unsigned char *resolveSide(Simulator *simulator, Smp::IModel *model,
                           const std::string &path, uint64_t &size,
                           std::string &refusal) {
  if (!model) {
    refusal = "no model for " + path;
    return nullptr;
  }
  PublishedModel *receiver = simulator->getModelPublisher(model);
  if (!receiver) {
    refusal = std::string("no publication receiver for ") + model->GetName();
    return nullptr;
  }
  FieldPathTree expression = parseFieldPath(path);
  size_t sliceSize = 0;
  void *address = expression ? getFieldPtr(receiver, model, expression.get(),
                                           path, sliceSize)
                             : nullptr;
  if (!address) {
    refusal = std::string("can not resolve ") + model->GetName() + "." + path;
    return nullptr;
  }
  size = sliceSize;
  return static_cast<unsigned char *>(address);
}

} // namespace

FieldLink::FieldLink(Simulator *simulator, std::string name,
                     Smp::IModel *inModel, std::string inField,
                     Smp::IModel *outModel, std::string outField)
    : name(std::move(name)), inModel(inModel), inField(std::move(inField)),
      outModel(outModel), outField(std::move(outField)) {
  uint64_t outSize = 0, inSize = 0;
  unsigned char *out =
      resolveSide(simulator, outModel, this->outField, outSize, refusal);
  if (!out)
    return;
  unsigned char *in =
      resolveSide(simulator, inModel, this->inField, inSize, refusal);
  if (!in)
    return;
  if (inSize != outSize) {
    refusal = "sizes differ: " + std::to_string(outSize) + " and " +
              std::to_string(inSize) + " bytes";
    return;
  }
  outputFieldPointer = out;
  inputFieldPointer = in;
  size = inSize;
}

void FieldLink::printTransfer() const {
  // The output slice as a double; a shorter slice is widened with zero
  // bytes, never read beyond its end.
  double value = 0;
  unsigned char bytes[sizeof value] = {};
  std::memcpy(bytes, outputFieldPointer,
              size < sizeof value ? size_t(size) : sizeof value);
  std::memcpy(&value, bytes, sizeof value);
  vorn::outs() << "transfer: " << name << " from " << outModel->GetName() << "."
               << outField << " to " << inModel->GetName() << "." << inField
               << " value: " << value << "\n";
}

} // namespace helper
} // namespace smp2
} // namespace vorn
