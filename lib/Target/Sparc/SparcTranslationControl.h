//===- SparcTranslationControl.h - The translator switch --------*- C++ -*-===//
//
// Every SPARC processor publishes the translation control record. The
// switch and the threshold live in the processor record; the operations
// that need the translation run time stay null until the processor has
// one, so callers test a slot before they use it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCTRANSLATIONCONTROL_H
#define VORN_TARGET_SPARC_SPARCTRANSLATIONCONTROL_H

#include "vorn/BinaryTranslationIface.h"

namespace vorn {
namespace sparc {

/// The record shared by every processor of the plug-in.
vorn_BinaryTranslationControlIface &translationControlIface();

} // namespace sparc
} // namespace vorn

#endif
