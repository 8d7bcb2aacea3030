//===- Platform.h - Export marker of the SMP2 interface layer ---*- C++ -*-===//
//
// Model libraries and the runtime meet through these classes: their type
// information and virtual tables must be one across shared objects, so
// every class of the layer is exported whatever the build's default.
//
//===----------------------------------------------------------------------===//

#ifndef SMP2_SMP_PLATFORM_H
#define SMP2_SMP_PLATFORM_H

#define SMP2_API __attribute__((visibility("default")))

#endif
