//===- ModelInspector.h - A model's optional interfaces ---------*- C++ -*-===//
//
// Prints on standard output a model's name and description and which of
// dynamic invocation, persistence, aggregation and composition it
// implements, with its references and containers and their components.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_UTILITIES_MODELINSPECTOR_H
#define VORN_SMP2RUNTIME_UTILITIES_MODELINSPECTOR_H

#include "Smp/IContainer.h"
#include "Smp/IModel.h"
#include "Smp/IReference.h"

namespace Smp {
namespace Utilities {

class SMP2_API ModelInspector {
public:
  static void InspectModel(IModel *model, String8 typeName);
  static void ShowObject(IObject *object, String8 label, Int32 indent);
  static void TestDIncovation(IModel *model);
  static void TestPersistence(IModel *model);
  static void TestAggregation(IModel *model);
  static void TestComposition(IModel *model);
  static void ShowReference(IReference *reference, Int32 indent);
  static void ShowContainer(IContainer *container, Int32 indent);
};

} // namespace Utilities
} // namespace Smp

#endif
