//===- FieldLink.h - Link between an output and an input field --*- C++ -*-===//
//
// A field link carries one model's output field to another model's input
// field under a key; a traced link reports its transfers.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SUPPORT_FIELDLINK_H
#define VORN_SMP2RUNTIME_SUPPORT_FIELDLINK_H

#include "Smp/IModel.h"

#include <string>

namespace vorn {
namespace smp2 {
class Simulator;
namespace helper {

class FieldLink {
public:
  FieldLink(Simulator *simulator, std::string key, Smp::IModel *inModel,
            std::string inField, Smp::IModel *outModel, std::string outField)
      : simulator(simulator), key(std::move(key)), inModel(inModel),
        inField(std::move(inField)), outModel(outModel),
        outField(std::move(outField)) {}

  Simulator *simulator;
  std::string key;
  Smp::IModel *inModel;
  std::string inField;
  Smp::IModel *outModel;
  std::string outField;
  bool trace = false;
};

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
