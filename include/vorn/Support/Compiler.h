//===- Compiler.h - Export and language helpers of the plug-in interface --===//
//
// Everything is built with hidden visibility; what plug-ins and programs may
// call is marked VORN_API. The plain-function interface is C linkage.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMPILER_H
#define VORN_SUPPORT_COMPILER_H

#define VORN_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define VORN_EXTERN_C_BEGIN extern "C" {
#define VORN_EXTERN_C_END }
#else
#define VORN_EXTERN_C_BEGIN
#define VORN_EXTERN_C_END
#endif

#define VORN_NORETURN __attribute__((noreturn))
#define VORN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

#endif
