//===- Assert.h - Contract checks of the plug-in interface ------*- C++ -*-===//
//
// Misuse of the plug-in interface by a model (a wrong kind, a null record
// where one is required) must stop the process in every build, release
// builds included, so these checks are independent of NDEBUG. The report
// names the condition, the message, the function, the file and the line, so
// that the author of the model can find the faulty call from the text alone.
//
// The header is plain C as well as C++: inline helpers of public headers and
// models written in C use the same checks.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_ASSERT_H
#define VORN_ASSERT_H

#include "vorn/Compiler.h"

VORN_EXTERN_C_BEGIN

/// Writes "Assertion failed: <Expr> && "<Msg>", function <Func>, file <File>,
/// line <Line>." to standard error, flushes it and aborts. A null or empty
/// message leaves out the ` && "..."` part. The build tree's own directory is
/// cut from the front of File so that the report shows lib/Support/X.cpp.
VORN_API VORN_NORETURN void vorn_assertionFailed(const char *Expr,
                                                 const char *Msg,
                                                 const char *Func,
                                                 const char *File,
                                                 unsigned Line);

VORN_EXTERN_C_END

/// Stops the process with a report unless \p cond holds. \p msg is a text
/// (normally a string literal); pass "" for a check without a message.
#define VORN_ASSERT(cond, msg)                                                 \
  ((cond) ? (void)0                                                            \
          : vorn_assertionFailed(#cond, (msg), __PRETTY_FUNCTION__, __FILE__,  \
                                 __LINE__))

/// Compile-time check usable in headers included from both C11 and C++.
#if defined(__cplusplus)
#define VORN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VORN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define VORN_STATIC_ASSERT(cond, msg)
#endif

#endif
