//===- OutStream.cpp - Console, file and string output streams ------------===//
//
// The formatting members of OutStream, its three sinks and the two console
// streams. Every item is converted in a local buffer and reaches the sink in
// as few write() calls as possible: a decimal integer without padding is one
// call, which keeps formatting-heavy reports and traces cheap.
//
// The console streams are built in static storage on first use and never
// destroyed, only flushed at exit, so static initialisers and destructors of
// any file may print through them whatever order the files start and stop.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/CommandLine/SupportOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <unistd.h>

namespace vorn {

const char *const PrefixNames[30] = {
    "",   "",   "y",  "z",  "a",  "f",  "p",  "n",  "\xCE\xBC", "m",
    "c",  "d",  "da", "h",  "k",  "M",  "G",  "T",  "P",        "E",
    "Z",  "Y",  "Ki", "Mi", "Gi", "Ti", "Pi", "Ei", "Zi",       "Yi"};

const char *const BasePrefix[4] = {"0b", "0o", "", "0x"};

namespace {

const char *const ColorSequences[8] = {"\33[30m", "\33[31m", "\33[32m",
                                       "\33[34m", "\33[33m", "\33[35m",
                                       "\33[36m", "\33[37m"};
const char BoldSequence[] = "\33[1m";
const char ResetSequence[] = "\33[0m";

// Indexed by Prefix from None to Yotta.
const double MetricPowers[] = {1.0,   1.0,   1e-24, 1e-21, 1e-18, 1e-15,
                               1e-12, 1e-9,  1e-6,  1e-3,  1e-2,  1e-1,
                               1e1,   1e2,   1e3,   1e6,   1e9,   1e12,
                               1e15,  1e18,  1e21,  1e24};
// Indexed by Prefix from Deca to Yotta.
const unsigned DecimalWeights[] = {1, 2, 3, 6, 9, 12, 15, 18, 21, 24};

const char DigitPairs[] = "00010203040506070809"
                          "10111213141516171819"
                          "20212223242526272829"
                          "30313233343536373839"
                          "40414243444546474849"
                          "50515253545556575859"
                          "60616263646566676869"
                          "70717273747576777879"
                          "80818283848586878889"
                          "90919293949596979899";

/// Writes the digits of value in base 2^bits backwards, ending at end.
char *formatPowerOfTwo(unsigned long value, unsigned bits, char *end) {
  static const char Digits[] = "0123456789abcdef";
  unsigned long mask = (1UL << bits) - 1;
  do {
    *--end = Digits[value & mask];
    value >>= bits;
  } while (value);
  return end;
}

char *formatDecimal(unsigned long value, char *end) {
  while (value >= 100) {
    unsigned pair = unsigned(value % 100) * 2;
    value /= 100;
    *--end = DigitPairs[pair + 1];
    *--end = DigitPairs[pair];
  }
  if (value >= 10) {
    unsigned pair = unsigned(value) * 2;
    *--end = DigitPairs[pair + 1];
    *--end = DigitPairs[pair];
  } else {
    *--end = char('0' + value);
  }
  return end;
}

} // namespace

//===----------------------------------------------------------------------===//
// Prefix functions
//===----------------------------------------------------------------------===//

double getMetricPower(OutStream::Prefix p) {
  if (p >= OutStream::None && p <= OutStream::Yotta)
    return MetricPowers[p];
  return 0.0;
}

unsigned getDecimalWeight(OutStream::Prefix p) {
  if (p >= OutStream::Deca && p <= OutStream::Yotta)
    return DecimalWeights[p - OutStream::Deca];
  return 0;
}

bool isDecimalPrefix(OutStream::Prefix p) {
  return p >= OutStream::Yocto && p <= OutStream::Yotta;
}

bool isBinaryPrefix(OutStream::Prefix p) {
  return p >= OutStream::Kibi && p <= OutStream::Zebi;
}

unsigned getBinaryWeight(OutStream::Prefix p) {
  if (isBinaryPrefix(p))
    return 10 * unsigned(p - OutStream::Kibi + 1);
  return 0;
}

OutStream::Prefix getPrefix(unsigned long value, OutStream::Prefix p) {
  if (p == OutStream::AutoBinary) {
    if (value < 1024)
      return OutStream::Unit;
    unsigned log2 = 63 - unsigned(__builtin_clzl(value));
    unsigned step = log2 / 10; // 1 for Kibi ... 6 for Exbi
    return OutStream::Prefix(OutStream::Kibi + step - 1);
  }
  if (p == OutStream::AutoDecimal) {
    static const unsigned long Limits[] = {
        10UL,         100UL,           1000UL,
        1000000UL,    1000000000UL,    1000000000000UL,
        1000000000000000UL, 1000000000000000000UL};
    static const OutStream::Prefix Below[] = {
        OutStream::Unit, OutStream::Deca, OutStream::Hecto,
        OutStream::Kilo, OutStream::Mega, OutStream::Giga,
        OutStream::Tera, OutStream::Peta};
    for (unsigned i = 0; i < sizeof(Limits) / sizeof(Limits[0]); ++i)
      if (value < Limits[i])
        return Below[i];
    return OutStream::Exa;
  }
  return p;
}

OutStream::Prefix getPrefix(double value, OutStream::Prefix p) {
  if (p != OutStream::AutoDecimal)
    return p;
  double m = std::fabs(value);
  if (std::isnan(m))
    return OutStream::None;
  if (m < 1.0) {
    for (int q = OutStream::Deci; q >= OutStream::Zepto; --q)
      if (MetricPowers[q] <= m)
        return OutStream::Prefix(q);
    return OutStream::Yocto;
  }
  if (m < 10.0)
    return OutStream::None;
  for (int q = OutStream::Yotta; q > OutStream::Deca; --q)
    if (MetricPowers[q] <= m)
      return OutStream::Prefix(q);
  return OutStream::Deca;
}

//===----------------------------------------------------------------------===//
// OutStream
//===----------------------------------------------------------------------===//

OutStream::~OutStream() = default;

bool OutStream::colorsEnabled() const {
  return colorCapable && !static_cast<bool &>(NoColor);
}

void OutStream::pad(size_t n) {
  if (width <= 0 || n >= size_t(width))
    return;
  char fills[32];
  std::memset(fills, fill, sizeof fills);
  for (size_t left = size_t(width) - n; left;) {
    size_t chunk = left < sizeof fills ? left : sizeof fills;
    write(fills, chunk);
    left -= chunk;
  }
}

void OutStream::writePadded(const char *text, size_t length) {
  pad(length);
  write(text, length);
  resetPadding();
}

OutStream &OutStream::operator<<(const char *text) {
  if (text)
    writePadded(text, std::strlen(text));
  return *this;
}

OutStream &OutStream::operator<<(const std::string &text) {
  writePadded(text.data(), text.size());
  return *this;
}

OutStream &OutStream::operator<<(const std::string &&text) {
  writePadded(text.data(), text.size());
  return *this;
}

void OutStream::writeInt(long value, bool isSigned) {
  if (!isSigned || value >= 0) {
    writeUInt((unsigned long)value);
    return;
  }
  write("-", 1);
  // Negating in unsigned arithmetic gives 2^63 for the most negative value.
  writeUInt(0UL - (unsigned long)value);
}

void OutStream::writeUInt(unsigned long value) {
  Prefix p = prefix;
  if (p != None)
    prefix = None;
  p = getPrefix(value, p);

  // Digits are made backwards ending at DigitsEnd; the point and the unit
  // symbol are then appended behind them in the same buffer.
  char buffer[128];
  char *const digitsEnd = buffer + 96;
  char *first = digitsEnd;
  char *last = digitsEnd;
  bool validBase = true;

  switch (base) {
  case Binary:
    first = formatPowerOfTwo(value, 1, digitsEnd);
    break;
  case Octal:
    first = formatPowerOfTwo(value, 3, digitsEnd);
    break;
  case Hexadecimal:
    first = formatPowerOfTwo(value, 4, digitsEnd);
    break;
  case Decimal:
    if (isBinaryPrefix(p)) {
      unsigned shift = getBinaryWeight(p);
      value = shift < 64 ? value >> shift : 0;
    }
    first = formatDecimal(value, digitsEnd);
    break;
  default:
    validBase = false;
    break;
  }

  if (base == Decimal && isDecimalPrefix(p)) {
    // An explicit prefix may be larger than the number (5 under Kilo):
    // leading zeros keep the point in the right place, giving 0.005 k.
    size_t weight = getDecimalWeight(p);
    while (size_t(last - first) <= weight && weight)
      *--first = '0';
    char *point = last - weight;
    std::memmove(first - 1, first, size_t(point - first));
    --first;
    point[-1] = '.';
  }
  // The point is not counted for padding.
  size_t digitCount =
      size_t(last - first) - (base == Decimal && isDecimalPrefix(p) ? 1 : 0);

  if (p > None && p <= Zebi) {
    *last++ = ' ';
    const char *symbol = PrefixNames[p];
    size_t symbolLength = std::strlen(symbol);
    std::memcpy(last, symbol, symbolLength);
    last += symbolLength;
  }

  if (!hideBasePrefix && validBase && base != Decimal)
    write(BasePrefix[base], 2);
  pad(digitCount);
  write(first, size_t(last - first));

  hideBasePrefix = 0;
  base = Decimal;
  resetPadding();
}

void OutStream::writeDouble(double value) {
  if (std::isnan(value)) {
    write("nan", 3);
    return;
  }
  if (std::isinf(value)) {
    if (value < 0)
      write("-INF", 4);
    else
      write("INF", 3);
    return;
  }
  if (value == 0.0) {
    if (std::signbit(value))
      write("-0.0", 4);
    else
      write("0.0", 3);
    return;
  }

  char conversion[32];
  bool scientific = notation == Scientific;
  int digits = precision > 0 ? precision : (scientific ? 6 : 2);
  std::snprintf(conversion, sizeof conversion,
                scientific ? "%%.%de" : "%%.%df", digits);

  Prefix p = getPrefix(value, prefix);
  prefix = None;
  double quotient = value;
  if (isDecimalPrefix(p))
    quotient = value / getMetricPower(p);
  else if (isBinaryPrefix(p))
    quotient = std::ldexp(value, -int(getBinaryWeight(p)));
  else if (p != Unit)
    p = None; // AutoBinary and unknown values: the plain number

  char text[32];
  int length = std::snprintf(text, sizeof text, conversion, quotient);
  if (length > 0)
    write(text, size_t(length) < sizeof text ? size_t(length)
                                             : sizeof text - 1);
  if (p != None) {
    write(" ", 1);
    write(PrefixNames[p], std::strlen(PrefixNames[p]));
  }
}

OutStream &OutStream::changeColor(Color newColor, bool bold) {
  if (!colorsEnabled())
    return *this;
  if (bold)
    writePadded(BoldSequence, 4);
  if (newColor >= Black && newColor <= White)
    writePadded(ColorSequences[newColor], 5);
  return *this;
}

OutStream &OutStream::changeStyle(Style style) {
  if (!colorsEnabled())
    return *this;
  switch (style) {
  case Normal:
  case Reset:
    writePadded(ResetSequence, 4);
    break;
  case Bold:
    writePadded(BoldSequence, 4);
    break;
  default:
    break;
  }
  return *this;
}

OutStream &OutStream::resetColor() {
  if (colorsEnabled())
    writePadded(ResetSequence, 4);
  return *this;
}

void OutStream::writeTag(Color tagColor, const char *sequence,
                         const char *tag) {
  color = tagColor;
  if (colorsEnabled()) {
    writePadded(sequence, 5);
    write(tag, std::strlen(tag));
    write(ResetSequence, 4);
  } else {
    writePadded(tag, std::strlen(tag));
  }
  write(": ", 2);
}

OutStream &OutStream::error() {
  writeTag(Red, ColorSequences[Red], "error");
  return *this;
}

OutStream &OutStream::warn() {
  writeTag(Yellow, ColorSequences[Yellow], "warning");
  return *this;
}

OutStream &OutStream::info() {
  writeTag(Green, ColorSequences[Green], "info");
  return *this;
}

OutStream &OutStream::notice() {
  writeTag(Blue, ColorSequences[Blue], "notice");
  return *this;
}

//===----------------------------------------------------------------------===//
// Sinks
//===----------------------------------------------------------------------===//

OSStream::~OSStream() {
  if (stream)
    stream->flush();
}

void OSStream::write(const char *data, size_t length) {
  if (stream)
    stream->write(data, std::streamsize(length));
}

void OSStream::flush() {
  if (stream)
    stream->flush();
}

/// A buffer over a file descriptor it owns; a failed write is kept with
/// its reason and drops what follows.
class FStream::FileBuffer : public std::streambuf {
public:
  FileBuffer(int fd, std::string path) : Fd(fd), Path(std::move(path)) {
    setp(Space, Space + sizeof(Space));
  }
  ~FileBuffer() override { close(); }

  /// Writes what is pending and closes the descriptor; false when any write
  /// or the close failed.
  bool close() {
    if (Fd < 0)
      return Failure.empty();
    drain();
    if (::close(Fd) != 0 && Failure.empty())
      Failure = "'" + Path + "': " + std::strerror(errno);
    Fd = -1;
    return Failure.empty();
  }

  const std::string &failure() const { return Failure; }

protected:
  int overflow(int c) override {
    if (!drain())
      return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = char(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

private:
  bool drain() {
    size_t pending = size_t(pptr() - pbase());
    setp(Space, Space + sizeof(Space));
    if (!Failure.empty() || Fd < 0)
      return false;
    if (pending && !fs::writeAll(Fd, Space, pending)) {
      Failure = "'" + Path + "': " + std::strerror(errno);
      return false;
    }
    return true;
  }

  int Fd;
  std::string Path;
  std::string Failure;
  char Space[8192];
};

FStream::FStream(const std::string &path) : FStream(path.c_str()) {}

FStream::FStream(const char *path) {
  int fd = fs::openForWriting(path ? path : "", false, &Failure);
  if (fd >= 0) {
    Buffer = std::make_unique<FileBuffer>(fd, path);
    File = std::make_unique<std::ostream>(Buffer.get());
  }
  stream = File.get();
}

bool FStream::close() {
  if (!Buffer)
    return false;
  File->flush();
  bool ok = Buffer->close();
  if (!ok)
    Failure = Buffer->failure();
  return ok;
}

FStream::~FStream() {
  close();
  // The base destructor must not reach the closed member.
  stream = nullptr;
}

SStream::SStream() : Text(std::ios::in | std::ios::out) { stream = &Text; }

SStream::~SStream() { stream = nullptr; }

//===----------------------------------------------------------------------===//
// Console streams
//===----------------------------------------------------------------------===//

namespace {

alignas(OSStream) unsigned char StdOutStorage[sizeof(OSStream)];
alignas(OSStream) unsigned char StdErrStorage[sizeof(OSStream)];

/// Makes both console streams when the library is loaded and flushes them
/// when it is unloaded; the streams themselves stay usable after that.
struct ConsoleStreams {
  ConsoleStreams() {
    outs();
    errs();
  }
  ~ConsoleStreams() {
    outs().flush();
    errs().flush();
  }
} TheConsoleStreams;

} // namespace

OutStream &outs() {
  static OSStream &StdOut = *new (StdOutStorage) OSStream(std::cout, true);
  return StdOut;
}

OutStream &errs() {
  static OSStream &StdErr = *new (StdErrStorage) OSStream(std::cerr, true);
  return StdErr;
}

} // namespace vorn
