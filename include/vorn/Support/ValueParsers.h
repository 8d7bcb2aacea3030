//===- ValueParsers.h - Numbers, symbols and unit suffixes ------*- C++ -*-===//
//
// Commands and plug-ins turn user text into values with these functions.
// Every one returns a success flag and writes its result through a
// reference; none throws, prints or keeps state, so they may be called from
// any thread. On failure the output is left alone, with one exception:
// parseDouble stores the number it read when other characters follow it, so
// a caller can still see what stood before the junk.
//
// The unit parsers take the suffix alone; splitting "4KiB" into "4" and
// "KiB" is the caller's business. Suffixes are compared exactly, case
// included: "kB" is 1000 bytes, "KiB" 1024, and "KB" is nothing.
//
// Each function also takes a C string so that a null pointer from a plug-in
// is a plain failure rather than a crash in the std::string constructor.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_VALUEPARSERS_H
#define VORN_SUPPORT_VALUEPARSERS_H

#include "vorn/Compiler.h"

#include <string>

namespace vorn {

/// True when \p text is a symbol name: an ASCII letter or "_" first, then
/// letters, digits, "_" or "-". The empty text is not a symbol.
VORN_API bool parseSymbol(const std::string &text);
VORN_API bool parseSymbol(const char *text);

/// Reads an integer: leading blanks, an optional sign, an optional radix
/// prefix ("0b", "0o", "0x" in either case, or a bare leading "0" for
/// octal) and digits with "_" allowed between and after them. Nothing may
/// follow the digits. A number needing more than 64 bits fails; one that
/// fits in 64 bits but not in a signed long keeps its bit pattern, so
/// "0xffffffffffffffff" is -1.
VORN_API bool parseInt(const std::string &text, long &value);
VORN_API bool parseInt(const char *text, long &value);

/// The value of a hexadecimal digit, or -1 for any other character.
VORN_API int hexDigitValue(char c);

/// Reads a real number as strtod does and succeeds only when the number
/// spans the whole text. An out-of-range number fails without touching
/// \p value; a number followed by other characters is stored and fails.
VORN_API bool parseDouble(const std::string &text, double &value);
VORN_API bool parseDouble(const char *text, double &value);

/// Factor in bytes of a byte-size suffix ("", "B", "kB", "KiB", "Mo",
/// "Gioctets" ...).
VORN_API bool parseByteUnit(const std::string &suffix, unsigned long &factor);
VORN_API bool parseByteUnit(const char *suffix, unsigned long &factor);

/// Factor in seconds of a time suffix ("", "s", "ms", "us", "min", "h",
/// "days", "weeks" ...).
VORN_API bool parseTimeUnit(const std::string &suffix, double &factor);
VORN_API bool parseTimeUnit(const char *suffix, double &factor);

/// Factor in bits of a bit-size suffix ("", "b", "bit", "nibble", "byte",
/// "kbit" ...).
VORN_API bool parseBitUnit(const std::string &suffix, unsigned long &factor);
VORN_API bool parseBitUnit(const char *suffix, unsigned long &factor);

/// Factor in bits per second of a bit-rate suffix ("", "b/s", "bit/s",
/// "kb/s", "Mbit/s" ...).
VORN_API bool parseBitRateUnit(const std::string &suffix, double &factor);
VORN_API bool parseBitRateUnit(const char *suffix, double &factor);

} // namespace vorn

#endif
