//===- TIDevices.h - Registration of the TI peripheral classes ---*- C++ -*-===//
//
// The real-time interrupt timer, the vectored interrupt manager and the
// SCI/LIN serial interface; the plug-in registers them in that order.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_TI_TIDEVICES_H
#define VORN_MODELS_TI_TIDEVICES_H

namespace vorn {
namespace ti {

void registerRTIClass();
void registerVIMClass();
void registerSCILINClass();

} // namespace ti
} // namespace vorn

#endif
