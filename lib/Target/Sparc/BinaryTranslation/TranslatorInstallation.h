//===- TranslatorInstallation.h - The translator behind SPARC processors --===//
//
// The processor model reaches its run time through one record of
// operations; installing the translator fills it with the Runtime of this
// library, so that every processor made afterwards owns one.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_TRANSLATORINSTALLATION_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_TRANSLATORINSTALLATION_H

namespace emugen {

/// Installs the translator unless some run time already is.
void installTranslator();

} // namespace emugen

#endif
