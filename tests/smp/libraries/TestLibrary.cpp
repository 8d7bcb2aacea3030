//===- TestLibrary.cpp - Model libraries that the loader tests open -------===//
//
// Built several times: LIBRARY_NAME names the copy in its log messages,
// WITHOUT_FINALISE leaves Finalise out and INITIALISE_FAILS makes
// Initialise report failure. Initialise and Finalise log through the
// simulator's logger, "<name> initialised" and "<name> finalised", at the
// warning level.
//
//===----------------------------------------------------------------------===//

#include "Smp/ISimulator.h"
#include "Smp/Services/ILogger.h"

#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
void note(Smp::ISimulator *simulator, const char *what) {
  std::string text = std::string(LIBRARY_NAME) + " " + what;
  simulator->GetLogger()->Log(simulator, text.c_str(),
                              Smp::Services::ILogger::LMK_Warning);
}
} // namespace

EXPORT bool Initialise(Smp::ISimulator *simulator,
                       Smp::Publication::ITypeRegistry *) {
  note(simulator, "initialised");
#ifdef INITIALISE_FAILS
  return false;
#else
  return true;
#endif
}

#ifndef WITHOUT_FINALISE
EXPORT bool Finalise(Smp::ISimulator *simulator) {
  note(simulator, "finalised");
  return true;
}
#endif
