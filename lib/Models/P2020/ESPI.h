//===- ESPI.h - The eSPI controller ------------------------------*- C++ -*-===//

#ifndef VORN_MODELS_P2020_ESPI_H
#define VORN_MODELS_P2020_ESPI_H

namespace vorn {
namespace p2020 {
namespace espi {

/// Registers the eSPI class.
void init();

} // namespace espi
} // namespace p2020
} // namespace vorn

#endif
