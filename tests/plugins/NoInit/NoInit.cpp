//===- NoInit.cpp - A library without the plug-in entry point -------------===//
//
// Exports a function, but not vorn_pluginInit: the loader must refuse it,
// close it again and stop searching.
//
//===----------------------------------------------------------------------===//

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN
VORN_API int vorn_testNoInitAnswer(void);
VORN_EXTERN_C_END

int vorn_testNoInitAnswer(void) { return 42; }
