//===- FieldLink.h - Link between an output and an input field --*- C++ -*-===//
//
// A field link copies the bytes of one model's output slice into another
// model's input slice on each transfer. Both paths are resolved once, at
// construction; a link whose sides do not both resolve to slices of one
// size is not resolved and transfers nothing. A traced link prints each
// transfer.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_FIELDLINK_H
#define VORN_SMP2RUNTIME_FIELDLINK_H

#include "Smp/IModel.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace vorn {
namespace smp2 {
class Simulator;
namespace helper {

class SMP2_API FieldLink {
public:
  FieldLink(Simulator *simulator, std::string name, Smp::IModel *inModel,
            std::string inField, Smp::IModel *outModel, std::string outField);

  /// Copies size bytes from the output slice to the input slice.
  void transfer() {
    if (trace)
      printTransfer();
    std::memcpy(inputFieldPointer, outputFieldPointer, size_t(size));
  }
  /// Both sides found, of one size; why not is in refusal otherwise.
  bool isResolved() const { return refusal.empty(); }

  std::string name;
  Smp::IModel *inModel;
  std::string inField;
  unsigned char *inputFieldPointer = nullptr;
  Smp::IModel *outModel;
  std::string outField;
  unsigned char *outputFieldPointer = nullptr;
  uint64_t size = 0;
  bool trace = false;
  std::string refusal;

private:
  void printTransfer() const;
};

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
