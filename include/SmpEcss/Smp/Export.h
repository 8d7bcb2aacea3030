//===- Export.h - What the runtime library exports --------------*- C++ -*-===//
//
// The tree builds with hidden symbols; the model layer's classes and the
// runtime's classes for model code are marked to be exported.
//
//===----------------------------------------------------------------------===//

#ifndef SMPECSS_SMP_EXPORT_H
#define SMPECSS_SMP_EXPORT_H

#define SMP_EXPORT __attribute__((visibility("default")))

#endif
