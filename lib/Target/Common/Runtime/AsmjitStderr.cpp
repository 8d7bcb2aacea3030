//===- AsmjitStderr.cpp - The error stream of the assembler library -------===//
//
// The assembler library's debug output names this variable instead of the C
// library's stderr (the build renames the reference), so that the library
// links into position-independent shared objects. It is hidden: each
// shared object that links the library has its own.
//
//===----------------------------------------------------------------------===//

#include <cstdio>

extern "C" __attribute__((visibility("hidden"))) FILE *vornAsmjitStderr;
FILE *vornAsmjitStderr = stderr;
