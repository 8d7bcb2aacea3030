//===- Compiler.h - Export and language helpers of the plug-in interface --===//
//
// Everything is built with hidden visibility; what plug-ins and programs may
// call is marked VORN_API. The plain-function interface is C linkage.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_COMPILER_H
#define VORN_COMPILER_H

#define VORN_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define VORN_EXTERN_C_BEGIN extern "C" {
#define VORN_EXTERN_C_END }
#else
#define VORN_EXTERN_C_BEGIN
#define VORN_EXTERN_C_END
#endif

/// Opens an enumeration of codes that cross the plug-in interface. C++ gives
/// it the type C gives it (unsigned int: no code is negative), so that any
/// code a C caller passes is a value of the enumeration.
#ifdef __cplusplus
#define VORN_CODES(Name) enum Name : unsigned int
#else
#define VORN_CODES(Name) enum Name
#endif

#define VORN_NORETURN __attribute__((noreturn))
#define VORN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

#endif
