//===- ValueCheckLibrary.cpp - A model library that uses the value classes
//-===//
//
// Initialise copies a value and prints a Uuid through the runtime's exported
// code and reports success only when both give this runtime's results: a
// library whose calls bound to another runtime's same-named classes fails
// to load.
//
//===----------------------------------------------------------------------===//

#include "Smp/AnySimple.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Uuid.h"

#include <sstream>

extern "C" __attribute__((visibility("default"))) bool
Initialise(Smp::ISimulator *simulator, Smp::Publication::ITypeRegistry *) {
  Smp::AnySimple value;
  value.SetValue(Smp::PrimitiveTypeKind::PTK_Int32, Smp::Int32(42));
  Smp::AnySimple copy(value);
  Smp::AnySimple moved(std::move(copy));
  std::ostringstream text;
  text << Smp::Uuid(1, 2, 3, 0x1234, 0, 1, 2, 3, 4, 5) << ' ' << moved;
  bool right = text.str() == "00000001-0002-0003-1234-000102030405 42" &&
               moved.GetType() == Smp::PrimitiveTypeKind::PTK_Int32 &&
               copy.GetType() == Smp::PrimitiveTypeKind::PTK_None;
  simulator->GetLogger()->Log(simulator, text.str().c_str(),
                              Smp::Services::ILogger::LMK_Warning);
  return right;
}

extern "C" __attribute__((visibility("default"))) bool
Finalise(Smp::ISimulator *) {
  return true;
}
