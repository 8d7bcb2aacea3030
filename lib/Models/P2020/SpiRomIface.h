//===- SpiRomIface.h - A ROM the boot sequencer reads ------------*- C++ -*-===//

#ifndef VORN_MODELS_P2020_SPIROMIFACE_H
#define VORN_MODELS_P2020_SPIROMIFACE_H

#include <cstdint>

namespace vorn {

/// "vorn::SpiRomIface": the ROM's size and contents, valid during a call.
struct SpiRomIface {
  void (*getRomData)(void *Rom, int Index, uint64_t *Size,
                     const uint8_t **Data);
};

} // namespace vorn

#endif
