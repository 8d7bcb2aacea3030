//===- TranslatorInstallation.h - The translator behind SPARC processors --===//
//
// The processor model reaches its run time through one record of
// operations; installing the translator fills it with the Runtime of this
// library, so that every processor made afterwards owns one.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_TRANSLATORINSTALLATION_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_TRANSLATORINSTALLATION_H

#include <cstdint>

namespace emugen {

struct InstructionInfo;

/// Installs the translator unless some run time already is.
void installTranslator();

/// Makes the run time \p rt of a processor (its RT) decode the words it
/// translates with \p decoder (Decoder.h) instead of decode.
void useDecoder(void *rt, const InstructionInfo *(*decoder)(uint64_t pc,
                                                            uint32_t word));

} // namespace emugen

#endif
